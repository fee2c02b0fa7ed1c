// `vindrel-host` run as a panel maker runs it, in a folder of the test's
// choice: its exit status and what it printed on each stream.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/host/panel_cfg/scratch.h"

namespace vindrel::test {

struct HostRun {
    int status = -1;
    std::string out, err;
};

inline std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string shell_quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The host in `folder` with these arguments (each a shell word as written).
inline HostRun run_host(const std::string& arguments, const std::string& folder = VINDREL_SOURCE_DIR)
{
    const ScratchFolder scratch("host_run");
    const std::filesystem::path& work = scratch.path();
    const std::string command = "cd " + shell_quoted(folder) + " && " + shell_quoted(VINDREL_HOST_PATH) + " " +
                                arguments + " >" + shell_quoted((work / "out").string()) + " 2>" +
                                shell_quoted((work / "err").string());
    const int raw = std::system(command.c_str());
    HostRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(work / "out");
    run.err = slurp(work / "err");
    return run;
}

}  // namespace vindrel::test
