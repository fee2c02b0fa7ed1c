/*
 * Hands the variable arguments to wvsprintfA and returns the length that it reports.
 */
#include "module/platform.h"

#include <cstdarg>

namespace vindrel {

int print_integers(char* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = wvsprintfA(out, format, args);
    va_end(args);
    return length;
}

}  // namespace vindrel
