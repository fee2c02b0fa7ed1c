// Audio selector panel "Audio" (frame only: the element chain and mouse map are still to come).
#include "common/clicks.h"
#include "common/elements.h"
#include "common/flags.h"
#include "common/gauge_cycle.h"
#include "gauges/gauges.h"

namespace vindrel {

namespace {

constexpr std::uint32_t audio_background_bmp = 0x100;

std::int32_t audio_started = 0;

void VINDREL_CALL audio_gauge_callback(const GaugeHeader*, std::int32_t service, std::uintptr_t)
{
    if (service == service_pre_update) {
        refresh(power_var);
        audio_on = var_f64(power_var) == 1.0 ? 1 : 0;
    } else if (service == service_pre_draw) {
        if (first_draw(audio_started))
            audio_on = 1;
    }
}

struct AudioElements {
    StaticImageElement background;
};

extern AudioElements audio_elements;

AudioElements audio_elements = {
    static_image(audio_header, audio_background_bmp, 0, 0, end_of_chain),
};

ElementHeader* const audio_root = &audio_elements.background.header;

const MouseRect audio_mouse_rects[] = {
    mouse_parent,
    mouse_end_of_parent,
    mouse_end_of_list,
};

}  // namespace

const GaugeHeader audio_header = gauge_header("Audio", audio_root, audio_mouse_rects, audio_gauge_callback);

}  // namespace vindrel
