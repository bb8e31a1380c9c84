// What the sample screens' tables share: a screen in the sample colours with
// the labels' and faces' shades, and its gradient background control.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "applib/ibutton.h"
#include "gsv/gsv_writer.h"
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

// One library volume of the screens' files and the extra members, added to
// the items.
inline bool PackScreens(const std::string& volume, const std::vector<screendata::Screen>& screens,
                        std::vector<gsv::Member> extra, Items* out, std::string* error) {
    std::vector<gsv::Member> members;
    for (const screendata::Screen& s : screens) {
        std::vector<screendata::File> files;
        if (!screendata::BuildScreen(s, &files, error)) return false;
        for (screendata::File& f : files) members.push_back({f.name, std::move(f.data)});
    }
    for (gsv::Member& m : extra) members.push_back(std::move(m));
    Item item{volume, {}};
    if (!gsv::BuildVolume(members, &item.data, error)) return false;
    out->push_back(std::move(item));
    return true;
}

}  // namespace mkdata
