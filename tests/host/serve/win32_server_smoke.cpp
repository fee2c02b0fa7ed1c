// The server's loop built for Windows alone: serves GET /ping on 127.0.0.1
// (the port given, or any free one), prints the port, and stops cleanly on
// Ctrl-C. win32_compile.sh builds it and runs it under Wine.
#include <iostream>
#include <string>

#include "host/serve/http_server.h"

namespace {

class PingRoutes : public vindrel::host::HttpRoutes {
public:
    vindrel::host::RouteFound find(std::string_view method, std::string_view path) const override
    {
        if (path != "/ping")
            return {404, "no such page", ""};
        if (method != "GET")
            return {405, "/ping takes GET", "GET, HEAD"};
        return {};
    }
    void handle(const vindrel::host::HttpRequest&, std::shared_ptr<vindrel::host::HttpReply> reply) override
    {
        reply->answer(vindrel::host::HttpAnswer::text(200, "pong"));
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
    server->run();
    std::cout << "smoke: stopped" << std::endl;
    return 0;
}
