#include "host/serve/http_server.h"

// Boost 1.74's Asio under g++ 12 in C++20 needs <utility> before it.
#include <utility>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <csignal>
#include <list>
#include <mutex>
#include <optional>

#include "host/serve/socket_options.h"

namespace vindrel::host {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

HttpAnswer HttpAnswer::text(int status, std::string_view message)
{
    HttpAnswer answer;
    answer.status = status;
    answer.body = std::make_shared<const std::string>(std::string(message) + "\n");
    return answer;
}

HttpAnswer HttpAnswer::bytes(std::string content_type, std::shared_ptr<const std::string> body)
{
    HttpAnswer answer;
    answer.content_type = std::move(content_type);
    answer.body = std::move(body);
    return answer;
}

namespace {

// How often the bounds are looked at; each bound is kept to within this.
constexpr auto sweep_every = std::chrono::milliseconds(100);
// After an answer that ends a connection, what the client still sends is
// read and dropped, up to linger_bytes, and then left unread until the
// client closes or linger_limit passes: a close with unread bytes resets the
// connection, and a reset can cost the client the answer it has not read yet.
constexpr auto linger_limit = std::chrono::seconds(1);
constexpr std::size_t linger_bytes = 64 * 1024;
// A handler answers at once but for a frame, which waits for its render.
constexpr auto handling_limit = std::chrono::seconds(30);
constexpr std::size_t first_read_bytes = 1024;
constexpr auto accept_retry = std::chrono::milliseconds(50);

// The phases of a connection, each with its own bound.
enum class Phase {
    idle,            // waiting for a request's first byte: idle_timeout
    request,         // its head and body: request_deadline from its first byte
    handling,        // the handler's answer: handling_limit
    writing,         // the answer: write_deadline
    lingering,       // after the last answer: linger_limit
    streaming,       // an event stream between messages: no bound
    stream_writing,  // one of its messages: write_deadline
    closed,
};

class Connection;

// A thread's way onto the loop, which outlives the loop itself: an answer
// that comes after the server is gone is dropped.
struct LoopHandle {
    std::mutex mutex;
    asio::io_context* io = nullptr;

    template <class Work>
    void post(Work work)
    {
        std::lock_guard lock(mutex);
        if (io != nullptr)
            asio::post(*io, std::move(work));
    }
};

// The listening socket, every connection, and the loop they run on.
struct ServerCore {
    explicit ServerCore(HttpRoutes& r) : routes(r) {}

    HttpRoutes& routes;
    // Before the loop: a connection a pending handler owns unregisters itself
    // when the loop's destructor drops that handler.
    std::list<Connection*> connections;  // in the order they opened
    asio::io_context io{1};
    std::shared_ptr<LoopHandle> handle = std::make_shared<LoopHandle>();
    tcp::acceptor acceptor{io};
    asio::signal_set signals{io};
    asio::steady_timer sweeper{io};
    asio::steady_timer retry{io};
    std::atomic<bool> wake_posted{false};
    bool stopping = false;
    bool sweeping = false;  // only while a connection is open: an idle server sleeps

    bool crowded() const { return connections.size() > crowded_connections; }
    void accept();
    void admit(tcp::socket socket);
    void sweep();
    void stop_now();
    void wake();
};

std::string head_line(int status)
{
    const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason.data(), reason.size()) + "\r\n";
}

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(ServerCore& core, tcp::socket socket) : core_(core), socket_(std::move(socket))
    {
        self_ = core_.connections.insert(core_.connections.end(), this);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { core_.connections.erase(self_); }

    void start()
    {
        sockets::answer_at_once(socket_);
        wait_for_request();
    }

    // Closes at once, whatever it was doing; a stream's source is told.
    void close()
    {
        if (phase_ == Phase::closed)
            return;
        phase_ = Phase::closed;
        ErrorCode ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        if (source_.closed) {
            const auto closed = std::move(source_.closed);
            source_ = {};
            closed();
        }
        // Let go from the loop, never in the middle of a walk over the connections.
        if (handling_self_ != nullptr)
            asio::post(core_.io, [keep = std::move(handling_self_)] {});
    }

    bool idle() const { return phase_ == Phase::idle; }
    Clock::time_point since() const { return since_; }

    // Whether its phase has lasted longer than that phase may.
    bool overdue(Clock::time_point now, bool crowded) const
    {
        switch (phase_) {
        case Phase::idle:
            return now - since_ > (crowded ? crowded_idle_timeout : idle_timeout);
        case Phase::request:
            return now - since_ > request_deadline;
        case Phase::handling:
            return now - since_ > handling_limit;
        case Phase::writing:
        case Phase::stream_writing:
            return now - since_ > write_deadline;
        case Phase::lingering:
            return now - since_ > linger_limit;
        case Phase::streaming:
        case Phase::closed:
            break;
        }
        return false;
    }

    // An event stream asks its source for what is new, unless a message is on its way.
    void pump()
    {
        if (phase_ != Phase::streaming)
            return;
        const StreamStep step = source_.next(message_);
        if (step == StreamStep::ended) {
            // The last chunk, so the client sees the stream end rather than break off.
            out_head_ = "0\r\n\r\n";
            message_.clear();
            stream_ended_ = true;
            return write_stream();
        }
        if (step == StreamStep::nothing)
            return;
        // A chunk: its size in hex, the message, a line end.
        char size[20];
        const auto end = std::to_chars(size, size + sizeof size, message_.size(), 16).ptr;
        out_head_.assign(size, end).append("\r\n");
        message_ += "\r\n";
        write_stream();
    }

    // From the loop's thread: the answer to request `serial`, unless the
    // connection has moved on (closed, or timed out).
    void answered(std::uint64_t serial, HttpAnswer answer)
    {
        if (phase_ != Phase::handling || serial != serial_)
            return;
        handling_self_ = nullptr;  // the caller holds it meanwhile
        send(std::move(answer), !keep_alive_);
    }

    void start_stream(std::uint64_t serial, EventSource source)
    {
        if (phase_ == Phase::handling && serial == serial_)
            handling_self_ = nullptr;  // the caller holds it meanwhile; its reads hold it from here
        if (phase_ != Phase::handling || serial != serial_ || head_only_) {
            if (source.closed)
                source.closed();
            if (head_only_ && phase_ == Phase::handling)
                send(HttpAnswer::bytes("text/event-stream", nullptr), true);
            return;
        }
        source_ = std::move(source);
        sockets::buffer_at_most(socket_, stream_send_buffer_bytes);
        out_head_ = head_line(200) +
                    "Content-Type: text/event-stream\r\nCache-Control: no-store\r\nTransfer-Encoding: chunked\r\n\r\n";
        message_.clear();
        watch_stream();
        write_stream();
    }

    std::uint64_t serial() const { return serial_; }

private:
    void wait_for_request()
    {
        ++serial_;
        head_only_ = false;
        parser_.emplace();
        parser_->header_limit(max_request_head_bytes);
        parser_->body_limit(max_request_body_bytes);
        since_ = Clock::now();
        if (buffer_.size() > 0) {  // the next request, sent before this answer
            phase_ = Phase::request;
            return read_head();
        }
        phase_ = Phase::idle;
        socket_.async_read_some(buffer_.prepare(first_read_bytes),
                                [self = shared_from_this()](ErrorCode error, std::size_t bytes) {
                                    if (self->phase_ != Phase::idle)
                                        return;
                                    if (error)
                                        return self->close();
                                    self->buffer_.commit(bytes);
                                    self->phase_ = Phase::request;
                                    self->since_ = Clock::now();
                                    self->read_head();
                                });
    }

    void read_head()
    {
        http::async_read_header(socket_, buffer_, *parser_,
                                [self = shared_from_this()](ErrorCode error, std::size_t) { self->on_head(error); });
    }

    // A refusal of what the request is, before or instead of its body. A
    // connection whose request was malformed, or whose body is left unread,
    // closes after it: the rest of what it sent cannot be read as requests.
    void refuse(int status, std::string_view why, std::string allow = "", bool close_after = true)
    {
        HttpAnswer answer = HttpAnswer::text(status, why);
        if (!allow.empty())
            answer.headers.emplace_back("Allow", std::move(allow));
        send(std::move(answer), close_after);
    }

    bool read_failed(const ErrorCode& error)
    {
        if (!error)
            return false;
        if (phase_ != Phase::request)
            return true;  // closed meanwhile, or timed out
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
            // A request line with no end within the limit is a path too long.
            const auto* data = static_cast<const char*>(buffer_.data().data());
            const bool line_ended = std::string_view(data, buffer_.size()).find('\n') != std::string_view::npos;
            if (line_ended)
                refuse(431, "request headers too large (at most " + std::to_string(max_request_head_bytes) +
                                " bytes in all)");
            else
                refuse(414, "request path too long");
        } else if (error == http::error::body_limit) {
            refuse(413, "request too large");
        } else if (error.category() == ErrorCode(http::error::header_limit).category() &&
                   error != http::error::end_of_stream && error != http::error::partial_message) {
            refuse(400, "bad request");
        } else {
            close();
        }
        return true;
    }

    void on_head(const ErrorCode& error)
    {
        if (read_failed(error))
            return;
        const auto& head = parser_->get();
        keep_alive_ = head.keep_alive();
        const std::string_view target(head.target().data(), head.target().size());
        const std::string_view method(head.method_string().data(), head.method_string().size());
        const bool has_body = !parser_->is_done();
        if (target.empty() || target.front() != '/')
            return refuse(400, "bad request target");
        const std::size_t mark = target.find('?');
        auto path = percent_decode(target.substr(0, mark), false);
        if (!path)
            return refuse(400, "malformed escape in the path");
        request_ = {};
        request_.method = std::string(method);
        request_.path = std::move(*path);
        if (mark != std::string_view::npos && !read_query(target.substr(mark + 1), request_.query))
            return refuse(400, "malformed escape in the query");
        head_only_ = method == "HEAD";
        const RouteFound found = core_.routes.find(head_only_ ? "GET" : method, request_.path);
        if (found.status != 0)
            return refuse(found.status, found.why, found.allow, has_body || !keep_alive_);
        if (const auto type = head.find(http::field::content_type); type != head.end())
            request_.content_type = std::string(type->value());
        if (!has_body)
            return dispatch();
        const auto expect = head.find(http::field::expect);
        if (expect != head.end() && boost::beast::iequals(expect->value(), "100-continue")) {
            out_head_ = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(socket_, asio::buffer(out_head_), [self = shared_from_this()](ErrorCode e, std::size_t) {
                if (e)
                    return self->close();
                self->read_body();
            });
            return;
        }
        read_body();
    }

    void read_body()
    {
        http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](ErrorCode error, std::size_t) {
            if (self->read_failed(error))
                return;
            self->request_.body = std::move(self->parser_->get().body());
            self->dispatch();
        });
    }

    void dispatch();

    void send(HttpAnswer answer, bool close_after)
    {
        close_after = close_after || core_.stopping;
        const std::size_t length = answer.body != nullptr ? answer.body->size() : 0;
        out_head_ = head_line(answer.status) + "Content-Type: " + answer.content_type + "\r\n";
        for (const auto& [name, value] : answer.headers)
            out_head_ += name + ": " + value + "\r\n";
        out_head_ += "Content-Length: " + std::to_string(length) + "\r\n";
        if (close_after)
            out_head_ += "Connection: close\r\n";
        out_head_ += "\r\n";
        out_body_ = head_only_ ? nullptr : std::move(answer.body);
        phase_ = Phase::writing;
        since_ = Clock::now();
        const std::array<asio::const_buffer, 2> buffers = {
            asio::buffer(out_head_), out_body_ != nullptr ? asio::buffer(*out_body_) : asio::const_buffer()};
        asio::async_write(socket_, buffers, [self = shared_from_this(), close_after](ErrorCode error, std::size_t) {
            if (self->phase_ != Phase::writing)
                return;
            self->out_body_ = nullptr;
            if (error)
                return self->close();
            if (close_after)
                return self->linger();
            self->wait_for_request();
        });
    }

    // The answer is out; what the client still sends is dropped until it
    // closes, for linger_limit at most; past linger_bytes it is no longer read.
    // A stream's own read, pending still, drains as soon as the phase is lingering.
    void linger(bool read_pending = false)
    {
        ErrorCode ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        phase_ = Phase::lingering;
        since_ = Clock::now();
        lingered_ = 0;
        if (!read_pending)
            drain();
    }

    void drain()
    {
        socket_.async_read_some(
            asio::buffer(scratch_),
            [self = shared_from_this()](ErrorCode error, std::size_t bytes) { self->drained(error, bytes); });
    }

    void drained(const ErrorCode& error, std::size_t bytes)
    {
        if (phase_ != Phase::lingering)
            return;
        lingered_ += bytes;
        if (error)
            return close();
        if (lingered_ <= linger_bytes)
            drain();
        else  // no read holds it now: kept until the sweep ends it
            handling_self_ = shared_from_this();
    }

    // After the last chunk: the source is told, and the connection closes as after any last answer.
    void end_stream()
    {
        if (source_.closed) {
            const auto closed = std::move(source_.closed);
            source_ = {};
            closed();
        }
        linger(true);
    }

    // A pending read on a stream notices its client leaving at once; what the
    // client sends on it is dropped.
    void watch_stream()
    {
        socket_.async_read_some(asio::buffer(scratch_),
                                [self = shared_from_this()](ErrorCode error, std::size_t bytes) {
                                    if (self->phase_ == Phase::lingering)
                                        return self->drained(error, bytes);
                                    if (self->phase_ != Phase::streaming && self->phase_ != Phase::stream_writing)
                                        return;
                                    if (error)
                                        return self->close();
                                    self->watch_stream();
                                });
    }

    void write_stream()
    {
        phase_ = Phase::stream_writing;
        since_ = Clock::now();
        const std::array<asio::const_buffer, 2> buffers = {asio::buffer(out_head_), asio::buffer(message_)};
        asio::async_write(socket_, buffers, [self = shared_from_this()](ErrorCode error, std::size_t) {
            if (self->phase_ != Phase::stream_writing)
                return;
            if (error)
                return self->close();
            if (self->stream_ended_)
                return self->end_stream();
            self->phase_ = Phase::streaming;
            self->since_ = Clock::now();
            self->pump();  // whatever was published while this message went out
        });
    }

    ServerCore& core_;
    tcp::socket socket_;
    std::list<Connection*>::iterator self_;
    boost::beast::flat_buffer buffer_{max_request_head_bytes + max_request_body_bytes + first_read_bytes};
    std::optional<http::request_parser<http::string_body>> parser_;
    HttpRequest request_;
    Phase phase_ = Phase::idle;
    Clock::time_point since_ = Clock::now();
    std::uint64_t serial_ = 0;  // of the request being answered
    bool keep_alive_ = false;
    bool head_only_ = false;
    std::string out_head_;
    std::shared_ptr<const std::string> out_body_;
    EventSource source_;
    std::string message_;
    std::array<char, 512> scratch_{};
    std::size_t lingered_ = 0;
    bool stream_ended_ = false;
    // While a handler has the request (the reply holds only a weak pointer,
    // so that a reply kept past the server's end, a frame waiting for its
    // render, keeps nothing of it alive), and while it lingers unread.
    std::shared_ptr<Connection> handling_self_;
};

// One request's way back to its connection, from any thread.
class Reply : public HttpReply {
public:
    Reply(const std::shared_ptr<Connection>& connection, std::shared_ptr<LoopHandle> loop)
        : connection_(connection), serial_(connection->serial()), loop_(std::move(loop))
    {
    }
    void answer(HttpAnswer answer) override
    {
        loop_->post([connection = connection_, serial = serial_, answer = std::move(answer)]() mutable {
            if (const auto open = connection.lock())
                open->answered(serial, std::move(answer));
        });
    }
    void stream(EventSource source) override
    {
        if (const auto open = connection_.lock())
            open->start_stream(serial_, std::move(source));
        else if (source.closed)
            source.closed();
    }

private:
    std::weak_ptr<Connection> connection_;
    std::uint64_t serial_;
    std::shared_ptr<LoopHandle> loop_;
};

void Connection::dispatch()
{
    phase_ = Phase::handling;
    since_ = Clock::now();
    handling_self_ = shared_from_this();
    core_.routes.handle(request_, std::make_shared<Reply>(handling_self_, core_.handle));
}

void ServerCore::accept()
{
    acceptor.async_accept([this](ErrorCode error, tcp::socket socket) {
        if (stopping || error == asio::error::operation_aborted)
            return;
        if (error) {
            // Out of descriptors, most likely: try again shortly rather than spin.
            retry.expires_after(accept_retry);
            retry.async_wait([this](ErrorCode e) {
                if (!e && !stopping)
                    accept();
            });
            return;
        }
        admit(std::move(socket));
        accept();
    });
}

void ServerCore::admit(tcp::socket socket)
{
    if (connections.size() >= max_connections) {
        Connection* longest = nullptr;
        for (Connection* connection : connections) {
            if (connection->idle() && (longest == nullptr || connection->since() < longest->since()))
                longest = connection;
        }
        if (longest == nullptr)
            return;  // every one busy: this one is closed as it goes
        longest->close();
    }
    std::make_shared<Connection>(*this, std::move(socket))->start();
    if (!sweeping)
        sweep();
}

void ServerCore::sweep()
{
    sweeping = true;
    sweeper.expires_after(sweep_every);
    sweeper.async_wait([this](ErrorCode error) {
        if (error || stopping)
            return;
        const auto now = Clock::now();
        const bool crowd = crowded();
        std::vector<Connection*> overdue;
        for (Connection* connection : connections) {
            if (connection->overdue(now, crowd))
                overdue.push_back(connection);
        }
        for (Connection* connection : overdue)
            connection->close();
        if (connections.empty())
            sweeping = false;
        else
            sweep();
    });
}

void ServerCore::wake()
{
    if (wake_posted.exchange(true))
        return;
    handle->post([this] {
        wake_posted = false;
        for (Connection* connection : connections)
            connection->pump();
    });
}

void ServerCore::stop_now()
{
    if (stopping)
        return;
    stopping = true;
    ErrorCode ignored;
    acceptor.close(ignored);
    sweeper.cancel();
    retry.cancel();
    signals.cancel(ignored);
    for (Connection* connection : std::list<Connection*>(connections))
        connection->close();
    io.stop();
}

}  // namespace

struct HttpServer::Impl {
    explicit Impl(HttpRoutes& routes) : core(routes) {}
    ServerCore core;
};

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer()
{
    std::lock_guard lock(impl_->core.handle->mutex);
    impl_->core.handle->io = nullptr;
}

std::unique_ptr<HttpServer> HttpServer::listen(const std::string& address, int port, HttpRoutes& routes,
                                               std::string& error)
{
    auto impl = std::make_unique<Impl>(routes);
    ServerCore& core = impl->core;
    ErrorCode failed;
    const asio::ip::address ip = asio::ip::make_address(address, failed);
    const std::string where = address + " port " + std::to_string(port);
    if (failed) {
        error = "cannot listen on " + address + ": not an IP address (such as 127.0.0.1, 0.0.0.0 or ::1)";
        return nullptr;
    }
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    core.acceptor.open(endpoint.protocol(), failed);
    if (!failed)
        sockets::hold_port_alone(core.acceptor, failed);
    if (!failed)
        core.acceptor.bind(endpoint, failed);
    if (!failed)
        core.acceptor.listen(asio::socket_base::max_listen_connections, failed);
    if (failed == asio::error::address_in_use) {
        error = "cannot listen on " + where +
                ": the port is in use (another server, perhaps another vindrel-host serve, is listening there); "
                "stop it, or choose another port with --port (0 picks any free one)";
        return nullptr;
    }
    if (failed == boost::system::errc::address_not_available) {
        error = "cannot listen on " + where + ": not an address of this machine";
        return nullptr;
    }
    if (failed) {
        error = "cannot listen on " + where + ": " + failed.message();
        return nullptr;
    }
    // Taken now, so a Ctrl-C from here on stops the server cleanly even before it runs.
    core.signals.add(SIGINT, failed);
    core.signals.add(SIGTERM, failed);
    core.handle->io = &core.io;
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

int HttpServer::port() const
{
    ErrorCode ignored;
    return impl_->core.acceptor.local_endpoint(ignored).port();
}

void HttpServer::run()
{
    ServerCore& core = impl_->core;
    core.signals.async_wait([&core](ErrorCode error, int) {
        if (!error)
            core.stop_now();
    });
    core.accept();
    core.io.run();
}

void HttpServer::stop()
{
    ServerCore& core = impl_->core;
    core.handle->post([&core] { core.stop_now(); });
}

void HttpServer::wake_streams()
{
    impl_->core.wake();
}

}  // namespace vindrel::host
