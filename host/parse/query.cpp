/*
 * Splits a query at '&' and each piece at its first '=', then decodes names and values. Splitting
 * comes before decoding, so an escaped %26 or %3D stays inside its name or value. Parameters are
 * appended in order, repeated names included; on a bad escape read_query stops with false, and
 * those already appended stay.
 */
#include "host/parse/query.h"

namespace vindrel::host {

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plus_is_space) {
            decoded.push_back(' ');
        } else if (c != '%') {
            decoded.push_back(c);
        } else {
            // A missing or non-hex digit gives -1, so a cut "%4" is refused. "%41" gives 4 * 16 +
            // 1 = 65, an 'A'.
            const int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
    }
    return decoded;
}

bool read_query(std::string_view query, std::vector<QueryParameter>& parameters)
{
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view piece = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        // "a=1&&b" gives a with "1" and b with an empty value.
        if (piece.empty())
            continue;
        const std::size_t equals = piece.find('=');
        auto name = percent_decode(piece.substr(0, equals), true);
        auto value =
            percent_decode(equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1), true);
        if (!name || !value)
            return false;
        parameters.push_back({std::move(*name), std::move(*value)});
    }
    return true;
}

}  // namespace vindrel::host
