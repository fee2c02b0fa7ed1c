/*
 * Copies a format string into a bounded buffer, replacing a conversion by the value's text.
 * read_conversion parses the flag, width and precision, put_number builds and pads the number, and
 * both it and the plain characters go through one Writer. The Writer holds back a byte for the
 * terminator, which is written last.
 */
#include "common/fixed_format.h"

#include <cmath>

#include "common/exact_decimal.h"

namespace vindrel {

namespace {

// The defaults are printf's: six decimals, no minimum width.
struct Conversion {
    bool zero_pad = false;
    int width = 0;
    int precision = 6;
};

// Reads the conversion after '%'; returns the character past the 'f'.
const char* read_conversion(const char* f, Conversion& conversion)
{
    // Only the first zero is the flag; later digits are width. "%05.0f" gives zero padding, width
    // 5, precision 0.
    if (*f == '0') {
        conversion.zero_pad = true;
        ++f;
    }
    while (*f >= '0' && *f <= '9')
        conversion.width = conversion.width * 10 + (*f++ - '0');
    if (*f == '.') {
        ++f;
        conversion.precision = 0;
        while (*f >= '0' && *f <= '9')
            conversion.precision = conversion.precision * 10 + (*f++ - '0');
    }
    // Any character other than 'f' is left to be copied as text.
    return *f == 'f' ? f + 1 : f;
}

class Writer {
public:
    Writer(char* out, std::size_t capacity) : out_(out), room_(capacity == 0 ? 0 : capacity - 1) {}

    void put(char c)
    {
        // Characters past the room are dropped silently, so end() always has space for the
        // terminator.
        if (room_ > 0) {
            *out_++ = c;
            --room_;
        }
    }
    void put(const char* first, const char* last)
    {
        while (first != last)
            put(*first++);
    }
    void repeat(char c, int count)
    {
        for (; count > 0; --count)
            put(c);
    }
    char* end() const { return out_; }

private:
    char* out_;
    std::size_t room_;
};

void put_number(Writer& writer, const Conversion& conversion, double value)
{
    // A sign, then the digits, or the words printf uses for the values that have none.
    char digits[1 + fixed_digits_capacity];
    const char* first = digits;
    char* last = digits;
    // signbit also catches -0.0 and a negative NaN, which a comparison with 0 would miss.
    if (std::signbit(value))
        *last++ = '-';
    if (std::isnan(value) || std::isinf(value)) {
        for (const char* c = std::isnan(value) ? "nan" : "inf"; *c != '\0'; ++c)
            *last++ = *c;
    } else {
        char fixed[fixed_digits_capacity];
        const std::size_t length = write_fixed_digits(value, conversion.precision, fixed);
        for (std::size_t i = 0; i < length; ++i)
            *last++ = fixed[i];
    }
    const int length = static_cast<int>(last - first);
    const int padding = conversion.width > length ? conversion.width - length : 0;
    // Words are padded with spaces even under the zero flag. -2.5 in "%06.1f" has four characters,
    // so two zeros follow the sign: "-002.5".
    if (conversion.zero_pad && std::isfinite(value)) {
        // Zeros go between the sign and the digits.
        if (*first == '-')
            writer.put(*first++);
        writer.repeat('0', padding);
    } else {
        writer.repeat(' ', padding);
    }
    writer.put(first, last);
}

}  // namespace

void print_fixed(char* out, std::size_t capacity, const char* format, double value)
{
    // Without this, the terminator would be written into a buffer of no bytes.
    if (capacity == 0)
        return;
    Writer writer(out, capacity);
    for (const char* f = format; *f != '\0';) {
        if (*f == '%') {
            Conversion conversion;
            f = read_conversion(f + 1, conversion);
            put_number(writer, conversion, value);
        } else {
            writer.put(*f++);
        }
    }
    *writer.end() = '\0';
}

}  // namespace vindrel
