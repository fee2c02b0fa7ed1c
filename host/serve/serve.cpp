#include "host/serve/serve.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "host/parse/numbers.h"
#include "host/parse/query.h"
#include "host/serve/click_sounds.h"
#include "host/serve/http_server.h"
#include "host/serve/live_panel.h"
#include "host/serve/web_assets.h"

namespace vindrel::host {

namespace {

constexpr std::size_t max_path_bytes = 256;
constexpr int default_frame_scale = 2;
constexpr auto cycle_period = std::chrono::microseconds(1000000 / ticks_per_second);
// A panel file's changes are looked for this often, so an edit shows within
// a second.
constexpr auto panel_file_watch_period = std::chrono::milliseconds(250);

using Reply = std::shared_ptr<HttpReply>;

void refuse(const Reply& reply, int status, const std::string& why)
{
    reply->answer(HttpAnswer::text(status, why));
}

void send_json(const Reply& reply, std::string json)
{
    HttpAnswer answer = HttpAnswer::bytes("application/json", std::make_shared<const std::string>(std::move(json)));
    answer.headers.emplace_back("Cache-Control", "no-store");
    reply->answer(std::move(answer));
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

// ---------------------------------------------------------------------------
// The routes
//
// Every request the page makes is a row: its method, its path, the
// parameters it may carry and a handler. The loop in add_routes checks what
// every row shares before the handler runs: only the row's parameters, each
// at most once, each within its limits, and those a row needs all there.
// A handler does only its own job, with the values already read. A path
// the table knows asked with another method is a 405 naming the methods it
// has; a path it does not know, a 404; both before any body is read.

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
constexpr Parameter page_parameter{"page", ParameterKind::name};  // an open page's token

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
using Handler = void (*)(const Route& route, LivePanel& live, const Values& values, const HttpRequest& request,
                         const Reply& reply);

struct Route {
    Method method;
    const char* path;  // a fixed path, or a folder and "*": any one name in it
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
using Params = std::vector<QueryParameter>;

const QueryParameter* find_parameter(const Params& params, std::string_view name)
{
    for (const QueryParameter& given : params) {
        if (given.name == name)
            return &given;
    }
    return nullptr;
}

bool read_values(const Route& route, const Params& params, Values& values, std::string& why)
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
        if (std::count_if(params.begin(), params.end(), [&](const QueryParameter& p) { return p.name == name; }) > 1) {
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
        const QueryParameter* given = find_parameter(params, parameter->name);
        if (given == nullptr) {
            if (route.needs != Needs::all)
                continue;
            why = needed;
            return false;
        }
        if (!read_value(*parameter, given->value, values)) {
            why = route.needs == Needs::all ? needed : takes(*parameter);
            return false;
        }
    }
    for (const Parameter* parameter : route.optional) {
        const QueryParameter* given = find_parameter(params, parameter->name);
        if (given != nullptr && !read_value(*parameter, given->value, values)) {
            why = takes(*parameter);
            return false;
        }
    }
    return true;
}

// A POST's parameters: the query's, and a form body's if it has one. A POST
// with no body at all (`curl -X POST URL`) has only its query's.
bool post_parameters(const HttpRequest& request, Params& params, std::string& why)
{
    params = request.query;
    if (request.body.empty() || !request.content_type.starts_with("application/x-www-form-urlencoded"))
        return true;
    if (read_query(request.body, params))
        return true;
    why = "malformed escape in the form body";
    return false;
}

const WebAsset* find_asset(const char* name)
{
    for (std::size_t i = 0; i < web_asset_count; ++i) {
        if (std::string_view(web_assets[i].name) == name)
            return &web_assets[i];
    }
    return nullptr;
}

void page(const Route& route, LivePanel&, const Values&, const HttpRequest&, const Reply& reply)
{
    const WebAsset* asset = find_asset(route.asset);
    if (asset == nullptr)
        return refuse(reply, 404, "no such page");
    HttpAnswer answer = HttpAnswer::bytes(asset->content_type, std::make_shared<const std::string>(asset->body));
    answer.headers.emplace_back("Cache-Control", "no-store");
    reply->answer(std::move(answer));
}

HttpAnswer frame_answer(const RenderResult& frame)
{
    if (frame.bytes == nullptr)
        return HttpAnswer::text(500, frame.error);
    HttpAnswer answer = HttpAnswer::bytes("image/png", frame.bytes);
    answer.headers.emplace_back("Cache-Control", "no-store");
    return answer;
}

// Drawn off the lock, and shared with every other asker at the scale.
void frame(const Route&, LivePanel& live, const Values& values, const HttpRequest&, const Reply& reply)
{
    const int scale = static_cast<int>(values.number("scale", default_frame_scale));
    const std::optional<RenderResult> now =
        live.frame_png(scale, [reply](const RenderResult& frame) { reply->answer(frame_answer(frame)); });
    if (now)
        reply->answer(frame_answer(*now));
}

void state(const Route&, LivePanel& live, const Values&, const HttpRequest&, const Reply& reply)
{
    send_json(reply, live.state_json());
}

void mouse_map(const Route&, LivePanel& live, const Values&, const HttpRequest&, const Reply& reply)
{
    send_json(reply, live.map_json());
}

// The name after "/sound/", which path_stays_inside kept to the page's own characters.
void sound(const Route& route, LivePanel&, const Values&, const HttpRequest& request, const Reply& reply)
{
    const std::string_view folder(route.path, std::string_view(route.path).size() - 1);
    const std::vector<std::uint8_t> wav = click_wav(request.path.substr(folder.size()));
    if (wav.empty())
        return refuse(reply, 404, "no such sound");
    HttpAnswer answer = HttpAnswer::bytes("audio/wav", std::make_shared<const std::string>(wav.begin(), wav.end()));
    answer.headers.emplace_back("Cache-Control", "max-age=3600");
    reply->answer(std::move(answer));
}

// Whose request it is: the open page whose token it gives, or with none, a
// script (page 0). A token no open page has takes nothing.
std::optional<PageId> page_of(LivePanel& live, const Values& values, const Reply& reply)
{
    if (!values.has("page"))
        return PageId{0};
    const std::optional<PageId> page = live.page_of_token(values.text("page"));
    if (!page)
        refuse(reply, 403, "page takes the token of an open page's stream");
    return page;
}

void press(const Route&, LivePanel& live, const Values& values, const HttpRequest&, const Reply& reply)
{
    const std::optional<PageId> page = page_of(live, values, reply);
    if (!page)
        return;
    std::string why;
    const int x = static_cast<int>(values.number("x", 0)), y = static_cast<int>(values.number("y", 0));
    if (!live.press(values.text("gauge"), x, y, why, *page))
        return refuse(reply, 400, why);
    send_json(reply, live.state_json());
}

void release(const Route&, LivePanel& live, const Values& values, const HttpRequest&, const Reply& reply)
{
    const std::optional<PageId> page = page_of(live, values, reply);
    if (!page)
        return;
    live.release(*page);
    send_json(reply, live.state_json());
}

// The page renews its hold while the button is down: a short answer, since
// it comes several times a second.
void hold(const Route&, LivePanel& live, const Values& values, const HttpRequest&, const Reply& reply)
{
    const std::optional<PageId> page = page_of(live, values, reply);
    if (!page)
        return;
    send_json(reply, live.renew(*page) ? "{\"held\": true}" : "{\"held\": false}");
}

// Server-Sent Events to one page: a hello with its page number and token,
// then an update whenever a cycle changed what it shows, and a heartbeat
// otherwise. When it ends, however it ends, the page's hold ends with it.
void events(const Route&, LivePanel& live, const Values& values, const HttpRequest&, const Reply& reply)
{
    const int scale = static_cast<int>(values.number("scale", default_frame_scale));
    const PageId page = live.open_page(scale);
    if (page == 0)
        return refuse(reply, 503, "too many pages open (at most " + std::to_string(max_pages) + ")");
    auto view = std::make_shared<PageView>();
    view->page = page;
    view->scale = scale;
    reply->stream({[&live, view](std::string& out) {
                       switch (live.take_push(*view, out)) {
                       case Push::message:
                           return StreamStep::message;
                       case Push::nothing:
                           return StreamStep::nothing;
                       case Push::ended:
                           break;
                       }
                       return StreamStep::ended;
                   },
                   [&live, page] { live.close_page(page); }});
}

void control(const Route&, LivePanel& live, const Values& values, const HttpRequest&, const Reply& reply)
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
    send_json(reply, live.state_json());
}

void step(const Route&, LivePanel& live, const Values& values, const HttpRequest&, const Reply& reply)
{
    live.step(static_cast<int>(values.number("count", 1)));
    send_json(reply, live.state_json());
}

void reset(const Route&, LivePanel& live, const Values&, const HttpRequest&, const Reply& reply)
{
    std::string why;
    if (!live.reset(why))
        return refuse(reply, 500, why);
    send_json(reply, live.state_json());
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

constexpr const char* sound_path = "/sound/*";

// Every request the server answers; anything else is a 404 or a 405. The
// page's scale is read by the page itself from its own address. A GET row
// answers HEAD too.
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
    {Method::post, "/hold",         release_parameters, Needs::any,          hold},
    {Method::post, "/control",      control_parameters, Needs::one_at_least, control,   "control"},
    {Method::post, "/step",         step_parameters,    Needs::any,          step},
    {Method::post, "/reset",        no_parameters,      Needs::any,          reset},
};
// clang-format on

const char* method_name(Method method)
{
    return method == Method::get ? "GET" : "POST";
}

// Whether `path` is the row's: its fixed path, or a name in its folder.
bool path_matches(const Route& route, std::string_view path)
{
    const std::string_view pattern(route.path);
    if (!pattern.ends_with("/*"))
        return path == pattern;
    const std::string_view folder = pattern.substr(0, pattern.size() - 1);
    return path.size() > folder.size() && path.starts_with(folder) && path.find('/', folder.size()) == path.npos;
}

class Routes : public HttpRoutes {
public:
    explicit Routes(LivePanel& live) : live_(live) {}

    RouteFound find(std::string_view method, std::string_view path) const override
    {
        if (!path_stays_inside(std::string(path)))
            return {400, "path leaves the served files", ""};
        std::string allow;
        for (const Route& route : routes) {
            if (!path_matches(route, path))
                continue;
            if (method == method_name(route.method))
                return {};
            if (allow.find(method_name(route.method)) == std::string::npos)
                allow += std::string(allow.empty() ? "" : ", ") + method_name(route.method) +
                         (route.method == Method::get ? ", HEAD" : "");
        }
        if (allow.empty())
            return {404, "no such page", ""};
        return {405, std::string(path) + " takes " + allow, allow};
    }

    void handle(const HttpRequest& request, std::shared_ptr<HttpReply> reply) override
    {
        const std::string_view method =
            request.method == "HEAD" ? std::string_view("GET") : std::string_view(request.method);
        for (const Route& route : routes) {
            if (!path_matches(route, request.path) || method != method_name(route.method))
                continue;
            Params params;
            std::string why;
            if (route.method == Method::post && !post_parameters(request, params, why))
                return refuse(reply, 400, why);
            if (route.method == Method::get)
                params = request.query;
            Values values;
            if (!read_values(route, params, values, why))
                return refuse(reply, 400, why);
            return route.handler(route, live_, values, request, reply);
        }
        refuse(reply, 404, "no such page");
    }

private:
    LivePanel& live_;
};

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

}  // namespace

int serve(const ServeOptions& options, std::ostream& out, std::ostream& err)
{
    std::string error;
    auto live = LivePanel::open(options.module_path, options.resource_dir, error, options.panel_file);
    if (live == nullptr) {
        err << "vindrel-host: " << error << "\n";
        return 1;
    }
    Routes routes(*live);
    const auto server = HttpServer::listen(options.address, options.port, routes, error);
    if (server == nullptr) {
        err << "vindrel-host: " << error << "\n";
        return 1;
    }
    const bool ipv6 = options.address.find(':') != std::string::npos;
    if (!options.panel_file.empty())
        out << "vindrel-host: the windows of " << options.panel_file << ", read again whenever it or its bitmaps change"
            << std::endl;
    out << "vindrel-host: serving the radio stack at http://" << (ipv6 ? "[" : "") << options.address
        << (ipv6 ? "]" : "") << ":" << server->port() << "/" << std::endl;

    live->on_publish([&server] { server->wake_streams(); });
    // The cycle and the panel file's watch each on a thread of their own:
    // reading a file, however slow, never holds up a cycle.
    Ticker cycler(cycle_period, [&] { live->cycle(); });
    Ticker watcher(panel_file_watch_period, [&] { live->watch_panel_file(); });
    server->run();
    live->on_publish(nullptr);
    live->close();
    cycler.stop();
    watcher.stop();
    out << "vindrel-host: stopped" << std::endl;
    return 0;
}

}  // namespace vindrel::host
