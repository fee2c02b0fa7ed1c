// What the fuzz targets share: a text's line count, for problems that must
// name a line of it, and a stop that says which invariant broke.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vindrel::fuzz {

inline int line_count(std::string_view text)
{
    int lines = 1;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

}  // namespace vindrel::fuzz
