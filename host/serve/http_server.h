// The HTTP/1.1 server under `vindrel-host serve`: one thread runs one event
// loop for every connection, so a connection that waits for bytes holds
// nothing but its socket and a small buffer, and no number of slow or idle
// clients can keep the others waiting. Every phase of a connection has a
// bound: the whole head of a request must come within a deadline, an idle
// kept-alive connection is closed after a while (soon when many are open),
// and an answer or a stream's message the client does not take is dropped.
// This header keeps Boost out of its includers; http_server.cpp holds it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/parse/query.h"

namespace vindrel::host {

// What a connection may send and how long it may take.
// The request line and every header together: 431 past it (414 when the
// request line alone does not fit).
inline constexpr std::size_t max_request_head_bytes = 16 * 1024;
// No request of the page carries a body bigger than a few parameters: 413 past it.
inline constexpr std::size_t max_request_body_bytes = 4096;
// From a request's first byte to its last.
inline constexpr auto request_deadline = std::chrono::seconds(2);
// A kept-alive connection waiting for its next request, and a new one for its first.
inline constexpr auto idle_timeout = std::chrono::seconds(5);
// The same while more than crowded_connections are open.
inline constexpr auto crowded_idle_timeout = std::chrono::seconds(1);
inline constexpr std::size_t crowded_connections = 64;
// Past this many, a new connection takes the place of the one idle longest,
// or is closed at once when none is idle.
inline constexpr std::size_t max_connections = 512;
// An answer or one message of a stream the client does not read within this
// is given up, and its connection closed.
inline constexpr auto write_deadline = std::chrono::seconds(5);
// A stream's socket buffers at most this much of what its client has not
// read, so a client that stops reading is found out by write_deadline soon.
inline constexpr int stream_send_buffer_bytes = 32 * 1024;

struct HttpRequest {
    std::string method;                 // as sent: "GET"; a HEAD is answered as its GET, without the body
    std::string path;                   // decoded
    std::vector<QueryParameter> query;  // the target's, decoded
    std::string content_type;
    std::string body;  // empty for a request with none
};

struct HttpAnswer {
    int status = 200;
    std::string content_type = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const std::string> body;

    static HttpAnswer text(int status, std::string_view message);  // the message and a line end
    static HttpAnswer bytes(std::string content_type, std::shared_ptr<const std::string> body);
};

// What a stream has for its client now.
enum class StreamStep {
    message,  // `out` holds it
    nothing,  // ask again at the next wake_streams()
    ended,
};

// Server-Sent Events: after the 200 and its head, each message `next` gives,
// for as long as the client stays and reads. `closed` is called once,
// however the stream ends (the client gone, too slow to read, the server stopping).
struct EventSource {
    std::function<StreamStep(std::string& out)> next;
    std::function<void()> closed;
};

// One request's way back. A handler calls answer() once, at once or later from
// any thread, or stream() at once, from the handler.
class HttpReply {
public:
    virtual ~HttpReply() = default;
    virtual void answer(HttpAnswer answer) = 0;
    virtual void stream(EventSource source) = 0;
};

// Where a request goes, judged from its head alone so that a request for
// nothing is answered before any body: `status` 0 for a route, else the
// refusal (with `allow` for a 405).
struct RouteFound {
    int status = 0;
    std::string why;
    std::string allow;
};

class HttpRoutes {
public:
    virtual ~HttpRoutes() = default;
    virtual RouteFound find(std::string_view method, std::string_view path) const = 0;
    // On the loop's thread, with the body read.
    virtual void handle(const HttpRequest& request, std::shared_ptr<HttpReply> reply) = 0;
};

class HttpServer {
public:
    // Binds and listens (port 0: any free one). Null with `error` set, in a
    // user's words, when it cannot: a port in use is never shared.
    static std::unique_ptr<HttpServer> listen(const std::string& address, int port, HttpRoutes& routes,
                                              std::string& error);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer();

    int port() const;
    // Serves until SIGINT (Ctrl-C) or SIGTERM, or stop(); then closes every
    // connection, each stream's `closed` called, and returns.
    void run();
    // From any thread.
    void stop();
    // From any thread: every stream asks its source for what is new.
    void wake_streams();

private:
    struct Impl;
    explicit HttpServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vindrel::host
