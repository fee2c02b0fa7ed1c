/*
 * Turns the sound names a module uses into WAV bytes computed on the spot. A name such as
 * sound\click2.wav is first cut to its file part, which then selects a recipe, and the samples are
 * synthesized behind a 44-byte header. Both public functions return empty for a name they don't
 * list. Nothing is cached or shared between calls, so each call builds its own buffer.
 */
#include "host/serve/click_sounds.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "host/parse/ascii.h"

namespace vindrel::host {

namespace {

// Each click: a short tone with a burst of noise, both dying away fast.
struct ClickRecipe {
    const char* file;  // lower case
    double duration_ms;
    double tone_hz;
    double decay_ms;  // time for the level to fall to 1/e
    double noise_share;
};

// Each duration is about six decay times, so the level has fallen below 0.3% of its start when the
// samples stop, and the cut makes no pop of its own.
const ClickRecipe click_recipes[] = {
    {"click2.wav", 40, 2200, 6, 0.5},   // push buttons
    {"click4.wav", 25, 3400, 4, 0.35},  // rockers, S and digit buttons: lighter
    {"click3.wav", 70, 1100, 12, 0.6},  // the transponder's VFR: a duller thunk
};

constexpr double peak_level = 0.6;  // of full scale, so a click never clips
constexpr double pi = 3.14159265358979323846;

const ClickRecipe* find_recipe(std::string_view file_name)
{
    const std::string lower = ascii_lower(file_name);
    for (const ClickRecipe& recipe : click_recipes) {
        if (lower == recipe.file)
            return &recipe;
    }
    return nullptr;
}

// WAV numbers are little-endian, so the low byte goes first whatever the host's own order: 22050
// (0x5622) becomes 22 56.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

// The array holds four characters and the terminating zero, which is left out; a tag of another
// length doesn't compile.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5])
{
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::string click_file_name(std::string_view module_sound)
{
    static const std::string_view known[] = {"sound\\click2.wav", "sound\\CLICK2.WAV", "sound\\click3.wav",
                                             "sound\\click4.wav"};
    // The match is exact, case included, and the result keeps the spelling it was given.
    for (const std::string_view sound : known) {
        if (module_sound == sound)
            return std::string(sound.substr(sound.find('\\') + 1));
    }
    return {};
}

std::vector<std::uint8_t> click_wav(std::string_view file_name)
{
    // This check also guarantees that find_recipe returns a recipe, since the pointer is used
    // below without a null test. A new sound needs an entry here, in the recipes and in
    // click_file_name.
    if (file_name != "CLICK2.WAV" && file_name != "click2.wav" && file_name != "click3.wav" &&
        file_name != "click4.wav")
        return {};
    const ClickRecipe* recipe = find_recipe(file_name);
    // The fraction is dropped: 25 ms gives 551.25, so 551 samples.
    const auto samples = static_cast<std::uint32_t>(recipe->duration_ms * click_sample_rate_hz / 1000);
    constexpr std::uint32_t bytes_per_sample = 2;
    const std::uint32_t data_bytes = samples * bytes_per_sample;

    std::vector<std::uint8_t> wav;
    wav.reserve(44 + data_bytes);
    put_tag(wav, "RIFF");
    // Counts what follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data chunk's
    // header, then the samples. For click2, 882 samples make 1764 bytes, so 1800 here.
    put_u32(wav, 36 + data_bytes);
    put_tag(wav, "WAVE");
    put_tag(wav, "fmt ");
    put_u32(wav, 16);  // PCM format block
    put_u16(wav, 1);   // PCM
    put_u16(wav, 1);   // mono
    put_u32(wav, click_sample_rate_hz);
    put_u32(wav, click_sample_rate_hz * bytes_per_sample);
    put_u16(wav, bytes_per_sample);
    put_u16(wav, 16);
    put_tag(wav, "data");
    put_u32(wav, data_bytes);

    // A fixed-seed generator, so every run serves the same bytes.
    std::uint32_t noise_state = 0x1234567u;
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t_ms = 1000.0 * i / click_sample_rate_hz;
        noise_state = noise_state * 1664525u + 1013904223u;
        // The top 24 bits, scaled to -1 up to just under 1; the low bits of such a generator
        // repeat after short cycles.
        const double noise = static_cast<double>(noise_state >> 8) / (1u << 24) * 2.0 - 1.0;
        const double tone = std::sin(2 * pi * recipe->tone_hz * t_ms / 1000);
        const double envelope = std::exp(-t_ms / recipe->decay_ms);
        // The two shares add up to 1, so the mix stays within peak_level.
        const double level = peak_level * envelope * (recipe->noise_share * noise + (1 - recipe->noise_share) * tone);
        const auto sample = static_cast<std::int16_t>(std::lround(std::clamp(level, -1.0, 1.0) * 32767));
        put_u16(wav, static_cast<std::uint16_t>(sample));
    }
    return wav;
}

}  // namespace vindrel::host
