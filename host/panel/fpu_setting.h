// The x87 state a host may leave while the module runs. The simulator sets the
// unit as it likes (Direct3D leaves 24-bit precision, for one); the Windows
// host can impose any precision and rounding mode on every call into the
// module, to show that no result depends on it. Only the 32-bit Windows
// module has x87 code, so only the 32-bit host offers it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/panel/panel.h"

namespace vindrel::host {

struct FpuSetting {
    int precision_bits = 64;  // 24, 53 or 64
    std::string rounding;     // nearest, down, up or zero
};

// Whether this host can set the x87 control word for the module.
bool fpu_settings_supported();

// "PRECISION:ROUNDING", such as 24:nearest; the error lists what is allowed.
std::optional<FpuSetting> parse_fpu_setting(const std::string& text, std::string& error);
std::string describe(const FpuSetting& setting);

// The control word of a setting, every exception masked as Windows masks them.
std::uint16_t control_word(const FpuSetting& setting);

// Loads the setting's control word each time the module is entered and gives
// the host back the control word it had when this was made each time the
// module is left, so the host's own code runs as it always does.
class FpuImposer {
public:
    explicit FpuImposer(const FpuSetting& setting);
    const ModuleTimeObserver* observer() const { return &observer_; }

private:
    static void entered(void* self);
    static void left(void* self);

    std::uint16_t module_word_;
    std::uint16_t host_word_;
    ModuleTimeObserver observer_;
};

}  // namespace vindrel::host
