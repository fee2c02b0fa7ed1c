// The server's loop built for Windows alone: serves GET /ping and an event
// stream of three counts, GET /count, on 127.0.0.1 (the port given, or any
// free one), prints the port, and stops cleanly on Ctrl-C. win32_compile.sh
// builds it and runs it under Wine.
#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "host/serve/http_server.h"

namespace {

class PingRoutes : public vindrel::host::HttpRoutes {
public:
    vindrel::host::RouteFound find(std::string_view method, std::string_view path) const override
    {
        if (path != "/ping" && path != "/count")
            return {404, "no such page", ""};
        if (method != "GET")
            return {405, "/ping takes GET", "GET, HEAD"};
        return {};
    }
    void handle(const vindrel::host::HttpRequest& request, std::shared_ptr<vindrel::host::HttpReply> reply) override
    {
        if (request.path == "/ping")
            return reply->answer(vindrel::host::HttpAnswer::text(200, "pong"));
        // A count at each wake, three in all, then the stream ends.
        auto sent = std::make_shared<int>(0);
        reply->stream({[sent](std::string& out) {
                           if (*sent == 3)
                               return vindrel::host::StreamStep::ended;
                           out = "data: " + std::to_string(++*sent) + "\n\n";
                           return vindrel::host::StreamStep::message;
                       },
                       [] {}});
    }
};

}  // namespace

int main(int argc, char** argv)
{
    PingRoutes routes;
    std::string error;
    const auto server =
        vindrel::host::HttpServer::listen("127.0.0.1", argc > 1 ? std::stoi(argv[1]) : 0, routes, error);
    if (server == nullptr) {
        std::cerr << "smoke: " << error << std::endl;
        return 1;
    }
    std::cout << "smoke: listening on port " << server->port() << std::endl;
    std::atomic<bool> running{true};
    std::thread waker([&] {
        while (running) {
            server->wake_streams();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    server->run();
    running = false;
    waker.join();
    std::cout << "smoke: stopped" << std::endl;
    return 0;
}
