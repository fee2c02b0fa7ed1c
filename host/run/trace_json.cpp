/*
 * Turns one trace entry into a JSON object on a single line, without a line end. The entry's held
 * type picks the Writer overload, and the keys tell a reader which kind it was.
 */
#include "host/run/trace_json.h"

#include <charconv>

namespace vindrel::host {

std::string hex(std::uint32_t value)
{
    // A 32-bit value has at most eight hex digits, so to_chars cannot run out of room; it writes
    // no terminator, hence the loop to `end`.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    std::string text = "0x";
    for (const char* c = digits; c != end; ++c)
        text += static_cast<char>(*c >= 'a' ? *c - 'a' + 'A' : *c);
    return text;
}

std::string to_json_line(const TraceEntry& entry)
{
    struct Writer {
        // Only a gauge placed more than once names its instance.
        static std::string instance(int number)
        {
            // The comma comes with the field, so zero leaves no gap: 2 gives `, "instance": 2`.
            return number == 0 ? std::string() : ", \"instance\": " + std::to_string(number);
        }
        std::string operator()(const EventSent& e) const
        {
            // Quoted because JSON has no hex numbers.
            return "{\"event\": \"" + hex(e.event) + "\", \"value\": " + std::to_string(e.value) + "}";
        }
        std::string operator()(const SoundStarted& s) const
        {
            return "{\"sound\": " + json_string(s.sound) + ", \"flags\": \"" + hex(s.flags) + "\"}";
        }
        std::string operator()(const PictureDrawn& p) const
        {
            return "{\"gauge\": " + json_string(p.gauge) + instance(p.instance) +
                   ", \"element\": " + std::to_string(p.element) + ", \"picture\": " + json_number(p.picture) + "}";
        }
        std::string operator()(const TextDrawn& t) const
        {
            return "{\"gauge\": " + json_string(t.gauge) + instance(t.instance) +
                   ", \"element\": " + std::to_string(t.element) + ", \"text\": " + json_string(t.text) + "}";
        }
    };
    return std::visit(Writer{}, entry);
}

}  // namespace vindrel::host
