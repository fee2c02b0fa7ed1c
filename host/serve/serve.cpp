#include "host/serve/serve.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "host/parse/numbers.h"
#include "host/serve/click_sounds.h"
#include "host/serve/live_panel.h"
#include "host/serve/web_assets.h"

namespace vindrel::host {

namespace {

// No request of the page carries a body; anything larger is refused.
constexpr std::size_t max_body_bytes = 4096;
constexpr std::size_t max_path_bytes = 256;
constexpr int default_frame_scale = 2;
constexpr std::size_t request_workers = 24;
constexpr auto cycle_period = std::chrono::microseconds(1000000 / ticks_per_second);
// A panel file's changes are looked for this often, so an edit shows within
// a second.
constexpr auto panel_file_watch_period = std::chrono::milliseconds(250);

const char* status_message(int status)
{
    switch (status) {
    case 400:
        return "bad request";
    case 404:
        return "no such page";
    case 405:
        return "method not allowed";
    case 413:
        return "request too large";
    case 414:
        return "request path too long";
    case 431:
        return "request headers too large";
    case 500:
        return "internal error";
    default:
        return status >= 400 && status < 500 ? "request refused" : "error";
    }
}

void refuse(httplib::Response& res, int status, const std::string& why)
{
    res.status = status;
    res.set_content(why + "\n", "text/plain; charset=utf-8");
}

void send_json(httplib::Response& res, const std::string& json)
{
    res.set_header("Cache-Control", "no-store");
    res.set_content(json, "application/json");
}

// Only the page's own names: no dot-dot, no backslash, no NUL, no empty segment.
bool path_stays_inside(const std::string& path)
{
    if (path.empty() || path.front() != '/' || path.size() > max_path_bytes)
        return false;
    if (path.find("..") != std::string::npos || path.find("//") != std::string::npos)
        return false;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || u < 0x20 || u >= 0x7F)
            return false;
    }
    return true;
}

// Blocks SIGINT and SIGTERM in every thread but the one that waits for them.
class StopSignals {
public:
    StopSignals()
    {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    }
    ~StopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    const sigset_t& set() const { return set_; }

private:
    sigset_t set_{}, previous_{};
};

// ---------------------------------------------------------------------------
// The routes
//
// Every request the page makes is a row: its method, its path, the
// parameters it may carry and a handler. The loop in add_routes checks what
// every row shares before the handler runs: only the row's parameters, each
// at most once, each within its limits, and those a row needs all there.
// A handler does only its own job, with the values already read.

enum class Method { get, post };

// What a parameter holds, and so how it is read and what its message says.
enum class ParameterKind {
    integer,  // a whole number from low to high: "scale takes 1 to 3"
    count,    // any whole number from 0, which only defeats caches: "n takes a count"
    decimal,  // a number in `unit` from low to high: "oat takes degrees Celsius from -60 to 60"
    choice,   // one of two words: "power takes on or off"
    name,     // any text, judged by the handler (a gauge's name)
};

struct Parameter {
    const char* name;
    ParameterKind kind;
    double low = 0, high = 0;
    const char* unit = "";                        // decimal
    const char* choices[2] = {nullptr, nullptr};  // choice
};

// The page's cache-defeating count may be any whole number a double holds exactly.
constexpr long long largest_count = 1ll << 53;
// A press point well past every gauge's edge.
constexpr int press_reach = 10000;

constexpr Parameter scale_parameter{"scale", ParameterKind::integer, frame_scale_low, frame_scale_high};
constexpr Parameter count_parameter{"n", ParameterKind::count, 0, largest_count};
constexpr Parameter gauge_parameter{"gauge", ParameterKind::name};
constexpr Parameter x_parameter{"x", ParameterKind::integer, -press_reach, press_reach};
constexpr Parameter y_parameter{"y", ParameterKind::integer, -press_reach, press_reach};
constexpr Parameter power_parameter{"power", ParameterKind::choice, 0, 0, "", {"on", "off"}};
constexpr Parameter oat_parameter{"oat", ParameterKind::decimal, outside_air_low_celsius, outside_air_high_celsius,
                                  "degrees Celsius"};
constexpr Parameter speed_parameter{"speed", ParameterKind::decimal, 0, ground_speed_high_kt, "knots"};
constexpr Parameter distance_parameter{"distance", ParameterKind::decimal, 0, distance_high_nm, "nautical miles"};
constexpr Parameter clock_parameter{"clock", ParameterKind::choice, 0, 0, "", {"run", "pause"}};
constexpr Parameter steps_parameter{"count", ParameterKind::integer, 1, max_steps_at_once};
constexpr Parameter page_parameter{"page", ParameterKind::count, 0, largest_count};

// Which of a row's parameters a request must give.
enum class Needs {
    any,           // none, some or all
    all,           // every one: "press takes gauge, x and y"
    one_at_least,  // at least one: "control takes power, oat, speed, distance or clock"
};

// The parameters of a request as read: numbers and words by name.
class Values {
public:
    bool has(std::string_view name) const { return find(name) != nullptr; }
    double number(std::string_view name, double otherwise) const
    {
        const Value* value = find(name);
        return value != nullptr ? value->number : otherwise;
    }
    std::string text(std::string_view name) const
    {
        const Value* value = find(name);
        return value != nullptr ? value->text : std::string();
    }
    void add(const char* name, double number, const std::string& text) { values_.push_back({name, number, text}); }

private:
    struct Value {
        const char* name;
        double number;
        std::string text;
    };
    const Value* find(std::string_view name) const
    {
        for (const Value& value : values_) {
            if (name == value.name)
                return &value;
        }
        return nullptr;
    }
    std::vector<Value> values_;
};

struct Route;
using Handler = void (*)(const Route& route, LivePanel& live, const Values& values, const httplib::Request& req,
                         httplib::Response& res);

struct Route {
    Method method;
    const char* path;  // a fixed path, or a pattern of cpp-httplib's
    std::vector<const Parameter*> parameters;
    Needs needs;
    Handler handler;
    const char* name = "";                        // the action in a message: "press", "control"
    const char* asset = "";                       // a page's file
    std::vector<const Parameter*> optional = {};  // beyond what `needs` asks for: each may be left out
};

// "gauge, x and y", "power, oat, speed, distance or clock".
std::string listed(const std::vector<const Parameter*>& parameters, const char* last_joint)
{
    std::string text;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0)
            text += i + 1 == parameters.size() ? last_joint : ", ";
        text += parameters[i]->name;
    }
    return text;
}

std::string limit(double value)
{
    return std::to_string(static_cast<long long>(value));
}

// What a parameter takes, from its own limits: "scale takes 1 to 3".
std::string takes(const Parameter& parameter)
{
    std::string text = std::string(parameter.name) + " takes ";
    switch (parameter.kind) {
    case ParameterKind::integer:
        return text + limit(parameter.low) + " to " + limit(parameter.high);
    case ParameterKind::count:
        return text + "a count";
    case ParameterKind::decimal:
        return text + parameter.unit + " from " + limit(parameter.low) + " to " + limit(parameter.high);
    case ParameterKind::choice:
        return text + parameter.choices[0] + " or " + parameter.choices[1];
    case ParameterKind::name:
        break;
    }
    return text + "a name";
}

// Reads one parameter's text by its kind; false where it lies outside its limits.
bool read_value(const Parameter& parameter, const std::string& text, Values& values)
{
    switch (parameter.kind) {
    case ParameterKind::integer:
    case ParameterKind::count: {
        const auto value =
            parse_integer(text, static_cast<long long>(parameter.low), static_cast<long long>(parameter.high));
        if (value)
            values.add(parameter.name, static_cast<double>(*value), text);
        return value.has_value();
    }
    case ParameterKind::decimal: {
        const auto value = parse_decimal(text, parameter.low, parameter.high);
        if (value)
            values.add(parameter.name, *value, text);
        return value.has_value();
    }
    case ParameterKind::choice:
        if (text != parameter.choices[0] && text != parameter.choices[1])
            return false;
        values.add(parameter.name, 0, text);
        return true;
    case ParameterKind::name:
        values.add(parameter.name, 0, text);
        return true;
    }
    return false;
}

// What every row shares, checked before its handler and before anything
// changes: nothing but its parameters, each once and within its limits, and
// those the row needs.
bool read_values(const Route& route, const httplib::Params& params, Values& values, std::string& why)
{
    for (const auto& [name, value] : params) {
        bool known = false;
        for (const Parameter* parameter : route.parameters)
            known = known || name == parameter->name;
        for (const Parameter* parameter : route.optional)
            known = known || name == parameter->name;
        if (!known) {
            why = "unknown parameter " + name;
            return false;
        }
        if (params.count(name) > 1) {
            why = "parameter " + name + " given twice";
            return false;
        }
    }
    const std::string needed =
        std::string(route.name) + " takes " + listed(route.parameters, route.needs == Needs::all ? " and " : " or ");
    if (route.needs == Needs::one_at_least && params.empty()) {
        why = needed;
        return false;
    }
    for (const Parameter* parameter : route.parameters) {
        const auto given = params.find(parameter->name);
        if (given == params.end()) {
            if (route.needs != Needs::all)
                continue;
            why = needed;
            return false;
        }
        if (!read_value(*parameter, given->second, values)) {
            why = route.needs == Needs::all ? needed : takes(*parameter);
            return false;
        }
    }
    for (const Parameter* parameter : route.optional) {
        const auto given = params.find(parameter->name);
        if (given != params.end() && !read_value(*parameter, given->second, values)) {
            why = takes(*parameter);
            return false;
        }
    }
    return true;
}

// A POST's parameters: the query's, and a form body's if it has one. A POST
// with no body at all (no length, not chunked, as `curl -X POST` sends it)
// has only its query's; the body is read here, within the size limit, so
// that the connection stays in step for the next request.
bool post_parameters(const httplib::Request& req, const httplib::ContentReader& reader, httplib::Params& params,
                     int& status, std::string& why)
{
    params = req.params;
    if (!req.has_header("Content-Length") &&
        req.get_header_value("Transfer-Encoding").find("chunked") == std::string::npos)
        return true;
    std::string body;
    const bool read = reader([&body](const char* data, std::size_t length) {
        if (body.size() + length > max_body_bytes)
            return false;
        body.append(data, length);
        return true;
    });
    if (!read) {
        status = 413;
        why = "request too large";
        return false;
    }
    if (!body.empty() && req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
        httplib::detail::parse_query_text(body, params);
    return true;
}

const WebAsset* find_asset(const char* name)
{
    for (std::size_t i = 0; i < web_asset_count; ++i) {
        if (std::string_view(web_assets[i].name) == name)
            return &web_assets[i];
    }
    return nullptr;
}

void page(const Route& route, LivePanel&, const Values&, const httplib::Request&, httplib::Response& res)
{
    const WebAsset* asset = find_asset(route.asset);
    if (asset == nullptr)
        return refuse(res, 404, "no such page");
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(asset->body), asset->content_type);
}

void frame(const Route&, LivePanel& live, const Values& values, const httplib::Request&, httplib::Response& res)
{
    std::vector<std::uint8_t> png;
    std::string why;
    if (!live.frame_png(static_cast<int>(values.number("scale", default_frame_scale)), png, why))
        return refuse(res, 500, why);
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(png.begin(), png.end()), "image/png");
}

void state(const Route&, LivePanel& live, const Values&, const httplib::Request&, httplib::Response& res)
{
    send_json(res, live.state_json());
}

void mouse_map(const Route&, LivePanel& live, const Values&, const httplib::Request&, httplib::Response& res)
{
    send_json(res, live.map_json());
}

void sound(const Route&, LivePanel&, const Values&, const httplib::Request& req, httplib::Response& res)
{
    const std::vector<std::uint8_t> wav = click_wav(req.matches[1].str());
    if (wav.empty())
        return refuse(res, 404, "no such sound");
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(std::string(wav.begin(), wav.end()), "audio/wav");
}

PageId page_of(const Values& values)
{
    return static_cast<PageId>(values.number("page", 0));
}

void press(const Route&, LivePanel& live, const Values& values, const httplib::Request&, httplib::Response& res)
{
    std::string why;
    const int x = static_cast<int>(values.number("x", 0)), y = static_cast<int>(values.number("y", 0));
    if (!live.press(values.text("gauge"), x, y, why, page_of(values)))
        return refuse(res, 400, why);
    send_json(res, live.state_json());
}

void release(const Route&, LivePanel& live, const Values& values, const httplib::Request&, httplib::Response& res)
{
    live.release(page_of(values));
    send_json(res, live.state_json());
}

// The page renews its hold while the button is down: a short answer, since
// it comes several times a second.
void hold(const Route&, LivePanel& live, const Values& values, const httplib::Request&, httplib::Response& res)
{
    send_json(res, live.renew(page_of(values)) ? "{\"held\": true}" : "{\"held\": false}");
}

// Server-Sent Events to one page: a hello with its page number, then an
// update whenever a cycle changed what it shows, and a heartbeat otherwise.
// The stream keeps its worker thread while the page is open; when it ends,
// however it ends, the page's hold ends with it.
void events(const Route&, LivePanel& live, const Values& values, const httplib::Request&, httplib::Response& res)
{
    const int scale = static_cast<int>(values.number("scale", default_frame_scale));
    const PageId page = live.open_page(scale);
    if (page == 0)
        return refuse(res, 503, "too many pages open (at most " + std::to_string(max_pages) + ")");
    auto view = std::make_shared<PageView>();
    view->page = page;
    view->scale = scale;
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [&live, view](std::size_t, httplib::DataSink& sink) {
            std::string message;
            if (!live.next_push(*view, message))
                return false;
            return sink.write(message.data(), message.size());
        },
        [&live, page](bool) { live.close_page(page); });
}

void control(const Route&, LivePanel& live, const Values& values, const httplib::Request&, httplib::Response& res)
{
    if (values.has("power"))
        live.set_avionics_power(values.text("power") == "on");
    if (values.has("oat"))
        live.set_outside_air(values.number("oat", 0));
    if (values.has("speed"))
        live.set_ground_speed(values.number("speed", 0));
    if (values.has("distance"))
        live.set_distance(values.number("distance", 0));
    if (values.has("clock"))
        live.set_paused(values.text("clock") == "pause");
    send_json(res, live.state_json());
}

void step(const Route&, LivePanel& live, const Values& values, const httplib::Request&, httplib::Response& res)
{
    live.step(static_cast<int>(values.number("count", 1)));
    send_json(res, live.state_json());
}

void reset(const Route&, LivePanel& live, const Values&, const httplib::Request&, httplib::Response& res)
{
    std::string why;
    if (!live.reset(why))
        return refuse(res, 500, why);
    send_json(res, live.state_json());
}

const std::vector<const Parameter*> no_parameters;
const std::vector<const Parameter*> page_parameters = {&scale_parameter};
const std::vector<const Parameter*> frame_parameters = {&scale_parameter, &count_parameter};
const std::vector<const Parameter*> events_parameters = {&scale_parameter};
const std::vector<const Parameter*> state_parameters = {&count_parameter};
const std::vector<const Parameter*> press_parameters = {&gauge_parameter, &x_parameter, &y_parameter};
const std::vector<const Parameter*> release_parameters = {&page_parameter};
const std::vector<const Parameter*> control_parameters = {&power_parameter, &oat_parameter, &speed_parameter,
                                                          &distance_parameter, &clock_parameter};
const std::vector<const Parameter*> step_parameters = {&steps_parameter};

constexpr const char* sound_path = R"(/sound/([A-Za-z0-9]{1,16}\.(wav|WAV)))";

// Every request the server answers; anything else is a 404 or a 405. The
// page's scale is read by the page itself from its own address.
// clang-format off
const Route routes[] = {
    // method        path            parameters          needs                handler    name       asset
    {Method::get,  "/",             page_parameters,    Needs::any,          page,      "",        "index.html"},
    {Method::get,  "/index.html",   page_parameters,    Needs::any,          page,      "",        "index.html"},
    {Method::get,  "/app.js",       no_parameters,      Needs::any,          page,      "",        "app.js"},
    {Method::get,  "/style.css",    no_parameters,      Needs::any,          page,      "",        "style.css"},
    {Method::get,  "/favicon.ico",  no_parameters,      Needs::any,          page,      "",        "favicon.svg"},
    {Method::get,  "/favicon.svg",  no_parameters,      Needs::any,          page,      "",        "favicon.svg"},
    {Method::get,  "/events",       events_parameters,  Needs::any,          events},
    {Method::get,  "/frame.png",    frame_parameters,   Needs::any,          frame},
    {Method::get,  "/state",        state_parameters,   Needs::any,          state},
    {Method::get,  "/map.json",     no_parameters,      Needs::any,          mouse_map},
    {Method::get,  sound_path,      no_parameters,      Needs::any,          sound},
    {Method::post, "/press",        press_parameters,   Needs::all,          press,     "press",   "", release_parameters},
    {Method::post, "/release",      release_parameters, Needs::any,          release},
    {Method::post, "/hold",         release_parameters, Needs::all,          hold,      "hold"},
    {Method::post, "/control",      control_parameters, Needs::one_at_least, control,   "control"},
    {Method::post, "/step",         step_parameters,    Needs::any,          step},
    {Method::post, "/reset",        no_parameters,      Needs::any,          reset},
};
// clang-format on

void add_routes(httplib::Server& server, LivePanel& live)
{
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!path_stays_inside(req.path)) {
            refuse(res, 400, "path leaves the served files");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.body.size() > max_body_bytes) {
            refuse(res, 413, "request too large");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(std::string(status_message(res.status)) + "\n", "text/plain; charset=utf-8");
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        refuse(res, 500, "internal error");
    });
    for (const Route& route : routes) {
        auto answer = [&route, &live](const httplib::Request& req, httplib::Response& res,
                                      const httplib::Params& params) {
            Values values;
            std::string why;
            if (!read_values(route, params, values, why))
                return refuse(res, 400, why);
            route.handler(route, live, values, req, res);
        };
        if (route.method == Method::get) {
            server.Get(route.path,
                       [answer](const httplib::Request& req, httplib::Response& res) { answer(req, res, req.params); });
        } else {
            server.Post(route.path, [answer](const httplib::Request& req, httplib::Response& res,
                                             const httplib::ContentReader& reader) {
                httplib::Params params;
                int status = 400;
                std::string why;
                if (!post_parameters(req, reader, params, status, why))
                    return refuse(res, status, why);
                answer(req, res, params);
            });
        }
    }
}

}  // namespace

namespace {

// A call made at a steady rate on a thread of its own, until stopped: the
// panel's cycle at 18 Hz, and the look at its panel file, which reads files
// and so must never hold up the cycle.
class Ticker {
public:
    Ticker(std::chrono::microseconds period, std::function<void()> tick)
        : period_(period), tick_(std::move(tick)), thread_([this] { run(); })
    {
    }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;
    ~Ticker() { stop(); }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void run()
    {
        auto next = std::chrono::steady_clock::now();
        std::unique_lock lock(mutex_);
        while (running_) {
            lock.unlock();
            tick_();
            lock.lock();
            next += period_;
            // After a stall (a suspended process) keep the rate instead of catching up.
            if (next < std::chrono::steady_clock::now())
                next = std::chrono::steady_clock::now();
            wake_.wait_until(lock, next, [this] { return !running_; });
        }
    }

    const std::chrono::microseconds period_;
    const std::function<void()> tick_;
    bool running_ = true;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;  // last: it runs as soon as it is made
};

// Binds the address and port and listens with the system's largest backlog;
// the port bound (the one asked for, or any free one for 0), or -1.
int listen_on(httplib::Server& server, const ServeOptions& options)
{
    // cpp-httplib listens with a backlog of 5. A burst of connections (a page
    // opening, several tabs) overflows it, and the kernel drops the connections
    // that do not fit; their clients retry only after 1, 2, 4 s. The socket
    // options hook is handed the listening socket, and a second listen() on
    // it, once bound, raises the backlog.
    int listening_socket = -1;
    server.set_socket_options([&listening_socket](socket_t sock) {
        httplib::default_socket_options(sock);
        listening_socket = sock;
    });
    const int port = options.port == 0 ? server.bind_to_any_port(options.address)
                                       : (server.bind_to_port(options.address, options.port) ? options.port : -1);
    if (port <= 0 || listening_socket < 0 || ::listen(listening_socket, SOMAXCONN) != 0)
        return -1;
    return port;
}

}  // namespace

int serve(const ServeOptions& options, std::ostream& out, std::ostream& err)
{
    std::string error;
    auto live = LivePanel::open(options.module_path, options.resource_dir, error, options.panel_file);
    if (live == nullptr) {
        err << "vindrel-host: " << error << "\n";
        return 1;
    }
    // Every thread started from here on inherits the blocked signals.
    StopSignals signals;
    httplib::Server server;
    // Without it a second request on a kept-alive connection waits out the
    // peer's delayed acknowledgement, some 40 ms, behind our small writes.
    server.set_tcp_nodelay(true);
    // Each open page's event stream keeps a worker; the rest answer presses,
    // controls and pictures, and kept-alive connections that hold a worker
    // until their timeout.
    server.new_task_queue = [] { return new httplib::ThreadPool(max_pages + request_workers); };
    server.set_payload_max_length(max_body_bytes);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_timeout(5);
    add_routes(server, *live);
    const int port = listen_on(server, options);
    if (port < 0) {
        err << "vindrel-host: cannot listen on " << options.address << ":" << options.port << "\n";
        return 1;
    }
    const bool ipv6 = options.address.find(':') != std::string::npos;
    if (!options.panel_file.empty())
        out << "vindrel-host: the windows of " << options.panel_file << ", read again whenever it or its bitmaps change"
            << std::endl;
    out << "vindrel-host: serving the radio stack at http://" << (ipv6 ? "[" : "") << options.address
        << (ipv6 ? "]" : "") << ":" << port << "/" << std::endl;

    Ticker cycler(cycle_period, [&] { live->cycle(); });
    Ticker watcher(panel_file_watch_period, [&] { live->watch_panel_file(); });
    std::atomic<bool> signalled{false};
    std::thread stopper([&] {
        int received = 0;
        sigwait(&signals.set(), &received);
        signalled = true;
        live->close();  // the event streams end, so their workers can be joined
        server.stop();
    });
    const bool served = server.listen_after_bind();
    live->close();
    cycler.stop();
    watcher.stop();
    // When the server ended by itself the stopper is still waiting: wake it.
    if (!signalled)
        pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    out << "vindrel-host: stopped" << std::endl;
    return served || signalled ? 0 : 1;
}

}  // namespace vindrel::host
