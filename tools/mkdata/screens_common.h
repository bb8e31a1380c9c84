// What the sample screens' tables share: a screen in the sample colours with
// the labels' and faces' shades, and its gradient background control.
#pragma once

#include <string>

#include "applib/ibutton.h"
#include "mkdata/mkdata.h"
#include "screendata/screendata.h"

namespace mkdata {

inline screendata::Screen NewScreen(const std::string& name) {
    screendata::Screen s;
    s.name = name;
    const auto& colours = SampleColours();
    for (std::size_t i = 0; i < 256; ++i) s.palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
    s.colours = {Shade(kGreyRamp, 10), Shade(kGreyRamp, 255), Shade(kRedRamp, 200), Shade(kBlueRamp, 200),
                 Shade(kBlueRamp, 60), Shade(kTanRamp, 180), Shade(kTanRamp, 240), Shade(kTanRamp, 80)};
    return s;
}

inline screendata::Control Background(u32 id, i32 w, i32 h, const std::string& title) {
    return {id, GSIBTN_USER, 0, 0, w, h, 0, 1, 0, 0, 0, title, screendata::Look::kGradient};
}

}  // namespace mkdata
