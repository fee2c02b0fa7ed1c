// vindrel-host serve: the radio stack live in a browser. One page, its
// frames, the mouse map, the click sounds and the state, over HTTP on
// loopback unless told otherwise.
#pragma once

#include <ostream>
#include <string>

namespace vindrel::host {

inline constexpr const char* default_serve_address = "127.0.0.1";
inline constexpr int default_serve_port = 8018;

struct ServeOptions {
    std::string module_path;
    std::string resource_dir;
    std::string address = default_serve_address;
    int port = default_serve_port;  // 0: any free port, printed when bound
    // A panel.cfg whose windows are served instead of the stack, watched for changes.
    std::string panel_file;
};

// Serves until SIGINT or SIGTERM; returns the process exit status.
int serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vindrel::host
