/*
 * Drives the module's readouts with a fixed list of inputs and folds the drawn texts into one
 * 64-bit hash per family. sweep_readouts makes a Sweep, whose run looks up six gauges, draws each
 * once and then runs the families one after another. A family sets tokens, updates the gauge where
 * its readout needs that, draws, and passes the texts to its own Fnv. Neither tokens nor gauges
 * are reset between families, so the order of the families belongs to the test as well.
 */
#include "host/run/readout_sweep.h"

#include <bit>
#include <cstdio>
#include <functional>
#include <string_view>

#include "host/model/sim_model.h"
#include "host/run/split_mix.h"

namespace vindrel::host {

namespace {

// The four NAV/COM 1 frequencies, in the order of its readouts.
constexpr std::uint32_t navcom1_frequency_tokens[] = {com1_active_token, com1_standby_token, nav1_active_token,
                                                      nav1_standby_token};

// Every token a float family sets to its value.
constexpr std::uint32_t float_readout_tokens[] = {
    ap_altitude_token, ap_vertical_speed_token, ground_speed_token, dme_distance_token,
    dme_speed_token,   dme_time_token,          outside_air_token,
};

// An odd stride changes the low mantissa bits from one pattern to the next; 4096 would leave the
// low 12 bits at zero. It makes 1049345 patterns.
constexpr std::uint32_t float_pattern_stride = 4093;
constexpr int random_doubles = 300000;
constexpr double random_range = 120000;  // spread over -120000 to 120000

class Fnv {
public:
    void add(std::string_view text)
    {
        for (const char c : text)
            step(static_cast<unsigned char>(c));
        // The terminator keeps the split between texts in the hash: without it "12" then "3" would
        // hash the same as "1" then "23".
        step('\n');
    }
    std::uint64_t value() const { return hash_; }

private:
    void step(unsigned char c)
    {
        hash_ ^= c;
        // Unsigned multiplication wraps modulo 2^64, and FNV-1a needs the XOR to come before it.
        hash_ *= 0x100000001B3u;
    }
    std::uint64_t hash_ = 0xCBF29CE484222325u;
};

void add_texts(Fnv& hash, const GaugeInstance& gauge)
{
    for (const ElementInstance& element : gauge.elements) {
        // An element without a text adds nothing, not even a newline.
        if (element.text != nullptr)
            hash.add(element.text.get());
    }
}

// Bits no readout may read, spread from the word.
std::uint32_t stray_high_bits(std::uint32_t word)
{
    // The product wraps modulo 2^32 and the mask keeps its upper half, so word 1 gives 0x9E370000.
    // Word 0 gives 0.
    return (word * 2654435761u) & 0xFFFF0000u;
}

// One step of a double's bit pattern, toward larger or smaller magnitudes.
double step_bits(double x, int steps)
{
    // A negative step converts to a huge unsigned number whose addition wraps, so -1 takes one off
    // the pattern.
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(steps));
}

// For a negative x a positive step goes further below zero. values_near steps both ways, so it
// covers both sides whatever the sign.
float next_float(float x, int steps)
{
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(steps));
}

// Where the formats' texts change: k + 0.5 units of the last printed digit,
// mapped back through the readout's arithmetic to a token value.
struct BoundarySet {
    const char* readout;
    // Both ends count: 10000 to 99999 in steps of 10 makes 9000 boundaries, the last at k = 99990.
    int first_k, last_k, k_step;
    double scale;  // token value = (k + 0.5) * scale + offset
    double offset;
};

// Each scale and offset inverts a readout's conversion. For Fahrenheit, k = 50 gives (50.5 - 32) /
// 460.8, about 0.0401; times 256 that is 10.28 degrees Celsius, which is 50.5 Fahrenheit.
constexpr BoundarySet boundary_sets[] = {
    {"AP references, whole feet", -9999, 9999, 1, 1, 0},
    {"AP altitude above 9999 ft", 10000, 99999, 10, 1, 0},
    {"DME distance, tenths", 0, 9989, 1, 0.1, 0},
    {"DME ground speed, whole knots", 0, 999, 1, 1 / 1.9438, 0},
    {"OAT Celsius", -300, 300, 1, 1.0 / 256, 0},
    {"OAT Fahrenheit", -500, 500, 1, 1 / (1.8 * 256), -32 / (1.8 * 256)},
};

// The values around one boundary: the float nearest it, two floats either
// side, and at each midpoint between neighbours the midpoint and the doubles
// one step either side of it.
void values_near(double boundary, const std::function<void(double)>& use)
{
    const float nearest = static_cast<float>(boundary);
    for (int i = -2; i <= 2; ++i) {
        const float f = next_float(nearest, i);
        use(f);
        if (i == 2)
            continue;
        // The sum of two neighbouring floats fits a double exactly, so this is the true tie
        // between them, and one double step either way settles the rounding. Five floats and four
        // midpoints with three doubles each make 17 values a boundary.
        const double midpoint = (static_cast<double>(f) + static_cast<double>(next_float(nearest, i + 1))) / 2;
        use(step_bits(midpoint, -1));
        use(midpoint);
        use(step_bits(midpoint, 1));
    }
}

class Sweep {
public:
    Sweep(Panel& panel, std::ostream& progress) : panel_(panel), progress_(progress) {}

    bool run(std::string& error)
    {
        navcom_ = panel_.find_gauge("NavCom1");
        xpndr_ = panel_.find_gauge("XPNR");
        adf_ = panel_.find_gauge("ADF");
        ap_ = panel_.find_gauge("AP");
        dme_ = panel_.find_gauge("DME");
        oat_ = panel_.find_gauge("OAT");
        // floats clicks the OAT's first rectangle as the unit button, so a gauge with none or
        // several is refused here.
        if (!navcom_ || !xpndr_ || !adf_ || !ap_ || !dme_ || !oat_ || oat_->rects.size() != 1) {
            error = "the module lacks a gauge the readout sweep needs (NavCom1, XPNR, ADF, AP, DME, OAT with its one "
                    "button)";
            return false;
        }
        panel_.record_draws(false);
        for (GaugeInstance* g : {navcom_, xpndr_, adf_, ap_, dme_, oat_})
            panel_.draw(*g);  // past each first draw, which sets the initial state
        words("navcom words", *navcom_, navcom1_frequency_tokens);
        const std::uint32_t xpndr_tokens[] = {xpndr_code_token};
        words("xpndr words", *xpndr_, xpndr_tokens);
        adf_pairs();
        floats("float patterns", [](const std::function<void(double)>& use) {
            // p is 64 bits wide because a 32-bit counter could never exceed 0xFFFFFFFF, and the
            // loop would not end.
            for (std::uint64_t p = 0; p <= 0xFFFFFFFFu; p += float_pattern_stride)
                use(std::bit_cast<float>(static_cast<std::uint32_t>(p)));
        });
        floats("near texts", [](const std::function<void(double)>& use) {
            for (const BoundarySet& set : boundary_sets) {
                for (int k = set.first_k; k <= set.last_k; k += set.k_step)
                    values_near((k + 0.5) * set.scale + set.offset, use);
            }
        });
        floats("random doubles", [](const std::function<void(double)>& use) {
            std::uint64_t state = 0x5EED;
            for (int i = 0; i < random_doubles; ++i) {
                use(std::bit_cast<double>(split_mix_next(state)));
                // The shift leaves 53 bits, which a double holds exactly; divided by 2^53 they
                // give 0 up to just below 1. A unit of 0.75 then becomes (1.5 - 1) * 120000 =
                // 60000.
                const double unit = static_cast<double>(split_mix_next(state) >> 11) / 9007199254740992.0;
                use((unit * 2 - 1) * random_range);
            }
        });
        return true;
    }

private:
    void report(const SweepFamily& family)
    {
        // Sixteen hex digits and the terminating null.
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(family.hash));
        progress_ << family.name << " " << family.inputs << " " << hash << std::endl;
    }

    template <std::size_t N>
    void words(const char* name, GaugeInstance& gauge, const std::uint32_t (&tokens)[N])
    {
        Fnv hash;
        long long inputs = 0;
        for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
            // Each 16-bit value is drawn plain and then with high bits added, which makes 131072
            // inputs in the family.
            for (const std::uint32_t word : {w, w | stray_high_bits(w)}) {
                for (const std::uint32_t token : tokens)
                    panel_.tokens().set_word(token, word);
                panel_.draw(gauge);
                add_texts(hash, gauge);
                ++inputs;
            }
        }
        report({name, inputs, hash.value()});
    }

    // Token 18 reaches the readout through a global record, refreshed by the
    // gauge's pre-update.
    void adf_pairs()
    {
        Fnv hash;
        long long inputs = 0;
        for (std::uint32_t high = 0; high < 256; ++high) {
            // The low four bits go to bits 0-3 and the high four to bits 8-11: 0xA5 is stored as
            // 0xA05.
            panel_.tokens().set_word(adf_ext_token, (high & 0xF) | ((high >> 4) << 8));
            // One update serves the 4096 draws below, since only adf_main_token changes between
            // them.
            panel_.update(*adf_);
            for (std::uint32_t s = 0; s <= 0xFFF; ++s) {
                panel_.tokens().set_word(adf_main_token, s);
                panel_.draw(*adf_);
                add_texts(hash, *adf_);
                ++inputs;
            }
        }
        report({"adf pairs", inputs, hash.value()});
    }

    // The DME's speed or time readout reads global records its pre-update refreshes.
    void floats(const char* name, const std::function<void(const std::function<void(double)>&)>& values)
    {
        Fnv hash;
        long long inputs = 0;
        const MouseRect& unit_button = *oat_->rects.front();
        values([&](double value) {
            for (const std::uint32_t token : float_readout_tokens)
                panel_.tokens().set_value(token, value);
            panel_.update(*dme_);
            for (GaugeInstance* g : {ap_, dme_, oat_}) {
                panel_.draw(*g);
                add_texts(hash, *g);
            }
            // The two clicks must stay a pair: the unit is state the gauge keeps, and the next
            // input expects Celsius at its first draw.
            panel_.click(*oat_, unit_button.box.x, unit_button.box.y);  // to Fahrenheit
            panel_.draw(*oat_);
            add_texts(hash, *oat_);
            panel_.click(*oat_, unit_button.box.x, unit_button.box.y);  // back to Celsius
            // The result is dropped on purpose, so that trace entries do not pile up over the
            // family's inputs.
            panel_.take_trace();
            ++inputs;
        });
        report({name, inputs, hash.value()});
    }

    Panel& panel_;
    std::ostream& progress_;
    GaugeInstance* navcom_ = nullptr;
    GaugeInstance* xpndr_ = nullptr;
    GaugeInstance* adf_ = nullptr;
    GaugeInstance* ap_ = nullptr;
    GaugeInstance* dme_ = nullptr;
    GaugeInstance* oat_ = nullptr;
};

}  // namespace

bool sweep_readouts(Panel& panel, std::ostream& progress, std::string& error)
{
    return Sweep(panel, progress).run(error);
}

}  // namespace vindrel::host
