// The push button, toggle and label makers the career and network sample
// screens share (other screens' tables have their own, with other frames).
#pragma once

#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "screendata/screendata.h"

namespace mkdata {

// A rollover button: normal, hover and pressed pictures.
inline screendata::Control Button(u32 id, i32 x, i32 y, i32 w, i32 h, const char* text, u32 flags = GSHS_TRACK) {
    return {id, GSIBTN_ROLLOVER, x, y, w, h, flags, 3, 0, 0, 0, text, screendata::Look::kButton};
}
// A two-state toggle: its base picture off, its last picture on.
inline screendata::Control Toggle(u32 id, i32 x, i32 y, i32 w, i32 h, const char* text) {
    return {id, GSIBTN_TOGGLE, x, y, w, h, 0, 2, 0, 0, 0, text, screendata::Look::kButton};
}
inline screendata::Control Label(u32 id, i32 x, i32 y, i32 w, i32 h, const char* text) {
    return {id, GSIBTN_USER, x, y, w, h, 0, 1, 0, 0, 0, text, screendata::Look::kLabel};
}

// A title picture of two frames (the screen picks one by its state).
inline screendata::Control TwoFrameLabel(u32 id, i32 x, i32 y, i32 w, i32 h, const char* text) {
    return {id, GSIBTN_USER, x, y, w, h, 0, 2, 0, 0, 0, text, screendata::Look::kLabel};
}

}  // namespace mkdata
