/*
 * Copies outside text into a message one character at a time, keeping printable UTF-8 and spelling
 * every other byte as a hex escape. Both public functions run the same loop over printable_length
 * and differ only in how much input they let through and in the quotes around the result.
 */
#include "host/parse/terminal_text.h"

namespace vindrel::host {

namespace {

// The length of the printable UTF-8 character at the start of `text`, or 0
// where it is a control, or not a whole, shortest-form character.
std::size_t printable_length(std::string_view text)
{
    // Plain char may be signed, so without the cast a byte from 0x80 up could compare as negative.
    // The text must not be empty, which the calling loop ensures.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length, the least code that needs that many bytes: E0 80 80 decodes to 0, below
    // 0x800, so it is refused.
    constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool whole = code >= shortest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    const bool c1_control = code >= 0x80 && code <= 0x9F;
    return whole && !c1_control ? length : 0;
}

// Appends the printable form of text[at...] up to `limit` bytes of the
// original; returns where it stopped.
std::size_t append_printable(std::string& out, std::string_view text, std::size_t limit)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = printable_length(text.substr(at));
        // A bad byte is passed alone, so the next is judged afresh: E2 41 becomes \xE2 and then A.
        const std::size_t step = length == 0 ? 1 : length;
        if (at + step > limit)
            break;
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(text[at]);
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out.append(text.substr(at, length));
        }
        at += step;
    }
    return at;
}

}  // namespace

std::string printable_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    append_printable(out, text, text.size());
    return out;
}

std::string quoted_text(std::string_view text)
{
    std::string out = "\"";
    const std::size_t shown = append_printable(out, text, quoted_bytes_shown);
    out += '"';
    if (shown < text.size()) {
        out.insert(out.size() - 1, "...");
        out += " (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

}  // namespace vindrel::host
