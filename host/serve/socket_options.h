// The socket options that differ between the systems the server runs on, in
// one place. Included by the server's one Asio source only.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace vindrel::host::sockets {

// Before bind: a port another server listens on must be refused, never shared.
// Windows lets a second socket bind a port taken with SO_REUSEADDR, so there
// the port is held with SO_EXCLUSIVEADDRUSE alone (both on one socket is
// WSAEINVAL). Linux refuses a second listener unless SO_REUSEPORT is set,
// which it never is here; SO_REUSEADDR only lets a restart bind while the
// last run's connections wait out TIME_WAIT.
inline void hold_port_alone(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& error)
{
#ifdef _WIN32
    const BOOL on = TRUE;
    if (::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                     sizeof on) != 0)
        error = boost::system::error_code(::WSAGetLastError(), boost::asio::error::get_system_category());
#else
    acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
#endif
}

// Every connection: our small answers go out at once, not after the peer's
// delayed acknowledgement of the last (some 40 ms on a kept-alive connection).
inline void answer_at_once(boost::asio::ip::tcp::socket& socket)
{
    boost::system::error_code ignored;
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
}

// An event stream's socket holds only `bytes` its client has not read.
inline void buffer_at_most(boost::asio::ip::tcp::socket& socket, int bytes)
{
    boost::system::error_code ignored;
    socket.set_option(boost::asio::socket_base::send_buffer_size(bytes), ignored);
}

}  // namespace vindrel::host::sockets
