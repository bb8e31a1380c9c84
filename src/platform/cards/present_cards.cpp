#include "platform/cards/present_cards.h"

#include <vector>

#include "platform/d3d/d3d_layer.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/glide/glide_layer.h"
#include "platform/host/host_headless.h"

namespace win::layer {

void ApplyPresentCards() {
    ApplyGlideScenario(DefaultGlideScenario());

    Direct3DScenario scenario = DefaultDirect3DScenario();
    const DirectDrawDriver before = GetDirectDrawDriver();
    for (Direct3DDriverScenario& driver : scenario.drivers) {
        if (!driver.primary) continue;
        driver.caps = before.caps | DDCAPS_3D;
        driver.caps2 = before.caps2 | DDCAPS2_CANRENDERWINDOWED;
        driver.rgb565 = before.rgb565;
        driver.modes.clear();  // the host's
        driver.description = before.description;
        driver.name = before.name;
        // The card keeps its alpha textures in 1-5-5-5 only. Offered 4-4-4-4,
        // the game takes it for every texture it draws with texture alpha
        // (the lake's water among them), and four bits a channel break the
        // water's gradient into flat blobs with pale rims; the software
        // device and the other cards show it from the full palette colours.
        std::erase_if(driver.textureFormats, [](const DDPIXELFORMAT& f) {
            return f.dwRGBBitCount == 16 && f.dwRGBAlphaBitMask == 0xF000;
        });
    }
    host::Host& host = host::Current();
    scenario.desktop = host.CurrentDisplayMode();
    const bool headless = &host == &host::Headless();
    const std::vector<host::Host::DisplayMode> modes = headless ? host::Headless().DisplayModes()
                                                                : std::vector<host::Host::DisplayMode>{};
    ApplyDirect3DScenario(scenario);
    // The recorders serve the stand-ins' tests: a card of the machine keeps
    // no record of the calls it is given (formatting each call and keeping
    // each draw's vertices cost a tenth of a frame).
    SetGlideRecording(false);
    SetDirect3DRecording(false);
    if (headless) {
        host::Headless().SetDisplayModes(modes);
        host::Headless().SetDisplayMode(scenario.desktop);
        host::Headless().ClearDisplayModeChanges();
    }
}

}  // namespace win::layer
