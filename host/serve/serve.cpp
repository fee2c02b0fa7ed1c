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
#include <thread>

#include "host/serve/click_sounds.h"
#include "host/serve/live_panel.h"
#include "host/serve/web_assets.h"

namespace vindrel::host {

namespace {

// No request of the page carries a body; anything larger is refused.
constexpr std::size_t max_body_bytes = 4096;
constexpr std::size_t max_path_bytes = 256;
constexpr int default_frame_scale = 2;
constexpr auto cycle_period = std::chrono::microseconds(1000000 / ticks_per_second);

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

bool parse_int(const std::string& text, long long low, long long high, long long& out)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return !text.empty() && error == std::errc() && stop == end && out >= low && out <= high;
}

bool parse_number(const std::string& text, double low, double high, double& out)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return !text.empty() && error == std::errc() && stop == end && std::isfinite(out) && out >= low && out <= high;
}

// The request's parameters must all be among `allowed`, each at most once.
bool only_params(const httplib::Request& req, std::initializer_list<const char*> allowed, std::string& why)
{
    for (const auto& [name, value] : req.params) {
        bool known = false;
        for (const char* a : allowed)
            known = known || name == a;
        if (!known) {
            why = "unknown parameter " + name;
            return false;
        }
        if (req.params.count(name) > 1) {
            why = "parameter " + name + " given twice";
            return false;
        }
    }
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

    // The page's files, by fixed name only.
    const struct {
        const char* route;
        const char* asset;
    } pages[] = {
        {"/", "index.html"}, {"/index.html", "index.html"}, {"/app.js", "app.js"}, {"/style.css", "style.css"}};
    for (const auto& page : pages) {
        const WebAsset* asset = find_asset(page.asset);
        if (asset == nullptr)
            continue;
        server.Get(page.route, [asset](const httplib::Request& req, httplib::Response& res) {
            std::string why;
            if (!only_params(req, {}, why))
                return refuse(res, 400, why);
            res.set_header("Cache-Control", "no-store");
            res.set_content(std::string(asset->body), asset->content_type);
        });
    }

    server.Get("/frame.png", [&live](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        if (!only_params(req, {"scale", "n"}, why))
            return refuse(res, 400, why);
        long long scale = default_frame_scale, n = 0;
        if (req.has_param("scale") &&
            !parse_int(req.get_param_value("scale"), frame_scale_low, frame_scale_high, scale))
            return refuse(res, 400, "scale takes 1 to 3");
        // n only defeats caches; any count will do.
        if (req.has_param("n") && !parse_int(req.get_param_value("n"), 0, 1ll << 53, n))
            return refuse(res, 400, "n takes a count");
        std::vector<std::uint8_t> png;
        if (!live.frame_png(static_cast<int>(scale), png, why))
            return refuse(res, 500, why);
        res.set_header("Cache-Control", "no-store");
        res.set_content(std::string(png.begin(), png.end()), "image/png");
    });

    server.Get("/state", [&live](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        if (!only_params(req, {"n"}, why))
            return refuse(res, 400, why);
        send_json(res, live.state_json());
    });

    server.Get("/map.json", [&live](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        if (!only_params(req, {}, why))
            return refuse(res, 400, why);
        send_json(res, live.map_json());
    });

    server.Get(R"(/sound/([A-Za-z0-9]{1,16}\.(wav|WAV)))", [](const httplib::Request& req, httplib::Response& res) {
        const std::vector<std::uint8_t> wav = click_wav(req.matches[1].str());
        if (wav.empty())
            return refuse(res, 404, "no such sound");
        res.set_header("Cache-Control", "max-age=3600");
        res.set_content(std::string(wav.begin(), wav.end()), "audio/wav");
    });

    server.Post("/press", [&live](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        if (!only_params(req, {"gauge", "x", "y"}, why))
            return refuse(res, 400, why);
        long long x = 0, y = 0;
        constexpr long long far = 10000;  // well past every gauge's edge
        if (!req.has_param("gauge") || !parse_int(req.get_param_value("x"), -far, far, x) ||
            !parse_int(req.get_param_value("y"), -far, far, y))
            return refuse(res, 400, "press takes gauge, x and y");
        if (!live.press(req.get_param_value("gauge"), static_cast<int>(x), static_cast<int>(y), why))
            return refuse(res, 400, why);
        send_json(res, live.state_json());
    });

    server.Post("/release", [&live](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        if (!only_params(req, {}, why))
            return refuse(res, 400, why);
        live.release();
        send_json(res, live.state_json());
    });

    server.Post("/control", [&live](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        if (!only_params(req, {"power", "oat", "speed", "distance", "clock"}, why))
            return refuse(res, 400, why);
        if (req.params.empty())
            return refuse(res, 400, "control takes power, oat, speed, distance or clock");
        // Check everything before changing anything.
        const std::string power = req.get_param_value("power"), clock = req.get_param_value("clock");
        if (req.has_param("power") && power != "on" && power != "off")
            return refuse(res, 400, "power takes on or off");
        if (req.has_param("clock") && clock != "run" && clock != "pause")
            return refuse(res, 400, "clock takes run or pause");
        double oat = 0, speed = 0, distance = 0;
        if (req.has_param("oat") &&
            !parse_number(req.get_param_value("oat"), outside_air_low_celsius, outside_air_high_celsius, oat))
            return refuse(res, 400, "oat takes degrees Celsius from -60 to 60");
        if (req.has_param("speed") && !parse_number(req.get_param_value("speed"), 0, ground_speed_high_kt, speed))
            return refuse(res, 400, "speed takes knots from 0 to 400");
        if (req.has_param("distance") && !parse_number(req.get_param_value("distance"), 0, distance_high_nm, distance))
            return refuse(res, 400, "distance takes nautical miles from 0 to 200");
        if (req.has_param("power"))
            live.set_avionics_power(power == "on");
        if (req.has_param("oat"))
            live.set_outside_air(oat);
        if (req.has_param("speed"))
            live.set_ground_speed(speed);
        if (req.has_param("distance"))
            live.set_distance(distance);
        if (req.has_param("clock"))
            live.set_paused(clock == "pause");
        send_json(res, live.state_json());
    });

    server.Post("/step", [&live](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        if (!only_params(req, {"count"}, why))
            return refuse(res, 400, why);
        long long count = 1;
        if (req.has_param("count") && !parse_int(req.get_param_value("count"), 1, max_steps_at_once, count))
            return refuse(res, 400, "count takes 1 to 180");
        live.step(static_cast<int>(count));
        send_json(res, live.state_json());
    });

    server.Post("/reset", [&live](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        if (!only_params(req, {}, why))
            return refuse(res, 400, why);
        if (!live.reset(why))
            return refuse(res, 500, why);
        send_json(res, live.state_json());
    });
}

}  // namespace

int serve(const ServeOptions& options, std::ostream& out, std::ostream& err)
{
    std::string error;
    auto live = LivePanel::open(options.module_path, options.resource_dir, error);
    if (live == nullptr) {
        err << "vindrel-host: " << error << "\n";
        return 1;
    }
    // Every thread started from here on inherits the blocked signals.
    StopSignals signals;
    httplib::Server server;
    server.set_payload_max_length(max_body_bytes);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_timeout(5);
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
    add_routes(server, *live);

    const int port = options.port == 0 ? server.bind_to_any_port(options.address)
                                       : (server.bind_to_port(options.address, options.port) ? options.port : -1);
    if (port <= 0 || listening_socket < 0 || ::listen(listening_socket, SOMAXCONN) != 0) {
        err << "vindrel-host: cannot listen on " << options.address << ":" << options.port << "\n";
        return 1;
    }
    const bool ipv6 = options.address.find(':') != std::string::npos;
    out << "vindrel-host: serving the radio stack at http://" << (ipv6 ? "[" : "") << options.address
        << (ipv6 ? "]" : "") << ":" << port << "/" << std::endl;

    std::atomic<bool> running{true};
    std::mutex stop_mutex;
    std::condition_variable stop_wake;
    std::thread cycler([&] {
        auto next = std::chrono::steady_clock::now();
        std::unique_lock lock(stop_mutex);
        while (running) {
            live->cycle();
            next += cycle_period;
            // After a stall (a suspended process) keep the rate instead of catching up.
            if (next < std::chrono::steady_clock::now())
                next = std::chrono::steady_clock::now();
            stop_wake.wait_until(lock, next, [&] { return !running; });
        }
    });
    std::atomic<bool> signalled{false};
    std::thread stopper([&] {
        int received = 0;
        sigwait(&signals.set(), &received);
        signalled = true;
        server.stop();
    });

    const bool served = server.listen_after_bind();
    {
        std::lock_guard lock(stop_mutex);
        running = false;
    }
    stop_wake.notify_all();
    cycler.join();
    // When the server ended by itself the stopper is still waiting: wake it.
    if (!signalled)
        pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    out << "vindrel-host: stopped" << std::endl;
    return served || signalled ? 0 : 1;
}

}  // namespace vindrel::host
