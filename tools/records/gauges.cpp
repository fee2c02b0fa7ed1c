/*
 * Reduces a dump to one summary per gauge: its name, the bitmap of its background picture and the
 * click areas of its mouse map. It works from the labels and printed field text of the records,
 * not from addresses, so it depends on the wording the walker gives them: "gauge NAME", "NAME
 * element 1", "NAME mouse 0". gauge_summaries looks records up by label, turns the printed text
 * back into numbers, and gives up with an error at the first record it cannot use.
 */
#include <sstream>

#include "host/parse/numbers.h"
#include "module/host_contract.h"
#include "records.h"

namespace vindrel::records {

namespace {

// Labels are compared whole; if two records share one, the first in dump order is returned. The
// pointer is into the dump.
const Record* find_record(const Dump& dump, const std::string& label)
{
    for (const Record& record : dump.records) {
        if (record.label == label)
            return &record;
    }
    return nullptr;
}

const std::string* field_text(const Record& record, const char* name)
{
    for (const Field& field : record.fields) {
        if (field.name == name)
            return &field.value.text;
    }
    return nullptr;
}

// A field's leading number as the dump prints it (decimal, or 0x and hex).
std::optional<long long> field_number(const Record& record, const char* name)
{
    const std::string* text = field_text(record, name);
    if (text == nullptr)
        return std::nullopt;
    // A kind field prints its number, a space and a name, so only the part before the space is
    // parsed. With no space, find gives npos and the whole text is kept.
    const std::string first = text->substr(0, text->find(' '));
    // The range covers both signed and unsigned 32-bit fields.
    return host::parse_integer(first, INT32_MIN, UINT32_MAX, host::IntegerDigits::decimal_or_hex);
}

// A child's box, "X Y W H".
std::optional<ClickArea> area_of(const Record& rect)
{
    const std::string* box = field_text(rect, "box");
    const auto flags = field_number(rect, "mouse_flags");
    if (box == nullptr || !flags)
        return std::nullopt;
    ClickArea area;
    std::istringstream numbers(*box);
    if (!(numbers >> area.x >> area.y >> area.w >> area.h))
        return std::nullopt;
    area.repeats = (static_cast<std::uint32_t>(*flags) & mouse_repeat_while_held) != 0;
    return area;
}

}  // namespace

std::optional<std::vector<GaugeSummary>> gauge_summaries(const Dump& dump, std::string& error)
{
    std::vector<GaugeSummary> gauges;
    for (const Record& record : dump.records) {
        if (record.label.rfind("gauge ", 0) != 0)
            continue;
        GaugeSummary gauge;
        gauge.name = record.label.substr(6);
        const Record* background = find_record(dump, gauge.name + " element 1");
        const auto kind = background ? field_number(*background, "kind") : std::nullopt;
        const auto bitmap = background ? field_number(*background, "bitmap_id") : std::nullopt;
        if (!kind || *kind != static_cast<long long>(ElementKind::static_image) || !bitmap) {
            error = gauge.name + "'s first element is not its background picture";
            return std::nullopt;
        }
        gauge.background_bitmap = static_cast<std::uint32_t>(*bitmap);
        // Mouse labels count from 0, though element labels count from 1. The first number without
        // a record ends the map.
        for (int n = 0;; ++n) {
            const Record* rect = find_record(dump, gauge.name + " mouse " + std::to_string(n));
            if (rect == nullptr)
                break;
            // A kind that cannot be read compares unequal too, so that record is skipped, not
            // reported.
            if (field_number(*rect, "kind") != static_cast<long long>(MouseRectKind::child))
                continue;
            const std::optional<ClickArea> area = area_of(*rect);
            if (!area) {
                error = rect->label + " has no readable box and flags";
                return std::nullopt;
            }
            gauge.areas.push_back(*area);
        }
        gauges.push_back(gauge);
    }
    return gauges;
}

}  // namespace vindrel::records
