// Writer of ".gsi" interface files, for the tests and the sample-data
// builder. The buttons are the library's own objects: each one writes its
// record with GSIButton::Save (the newest layout), and the writer cuts that
// record down to the layout of the version asked for, so that a screen can be
// built in code for any version the reader takes (1101 to 2003).
//
// Layout (applib/interface.h): the header is either "GS" and the header at
// the start of the "ITF:" chunk, or the sub-chunk "INF:" (by default "GS"
// below version 2000, "INF:" from 2000). Below 2000 a table of one u16 per
// button and the buttons (u16 type and record) one after another follow the
// header, in the same chunk; from 2000 each button is a "BTN:" sub-chunk of
// "ITF:" after the header.
#pragma once

#include <string>
#include <vector>

#include "applib/ibutton.h"
#include "platform/basetypes.h"

namespace gsi {

// Header forms.
inline constexpr int kFormByVersion = 0;  // "GS" below 2000, "INF:" from 2000
inline constexpr int kFormPlain = 1;      // "GS" and the header
inline constexpr int kFormInfo = 2;       // the sub-chunk "INF:"

struct Interface {
    u32 version = GSI_VERSION_SAVED;
    std::string animName;               // the animation file the buttons show
    std::vector<GSIButton*> buttons;    // not owned; each is written with its type word
    // Faults and forms: written in place of what the writer works out.
    i32 count = -1;                     // the stored button count, when >= 0
    std::vector<u8> rawName;            // the name's bytes as stored (no NUL added), when not empty
    int form = kFormByVersion;          // the header form, one of the above
};

// The record of one button as version `version` stores it, made from what
// its Save writes; false when Save fails.
bool BuildButtonRecord(GSIButton* button, u32 version, std::vector<u8>* out);

// The file's bytes; false, with a message, when a button's Save fails.
bool BuildGsi(const Interface& screen, std::vector<u8>* out, std::string* error);
// BuildGsi written to a host path.
bool WriteGsi(const std::string& hostPath, const Interface& screen, std::string* error);

}  // namespace gsi
