/*
 * Expands the format in one pass: each %d takes the next int argument and is written as decimal,
 * and every other character is copied as it stands.
 */
#include "module/platform.h"

#include <cstdarg>

namespace vindrel {

namespace {

char* put_decimal(char* out, int value)
{
    // Unsigned magnitude so that the smallest int prints without overflow.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    if (value < 0)
        *out++ = '-';
    // Ten digits are enough for a 32-bit int. They come out lowest first, so 305 is stored as 5,
    // 0, 3 and then copied backwards.
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

}  // namespace

int print_integers(char* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char* const start = out;
    for (const char* f = format; *f != '\0'; ++f) {
        if (f[0] == '%' && f[1] == 'd') {
            out = put_decimal(out, va_arg(args, int));
            ++f;
        } else {
            *out++ = *f;
        }
    }
    *out = '\0';
    va_end(args);
    return static_cast<int>(out - start);
}

}  // namespace vindrel
