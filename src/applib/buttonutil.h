// Small helpers the interface's button kinds share.
#pragma once

#include "base/endian.h"
#include "base/gsfile.h"
#include "applib/bitmaptable.h"
#include "applib/font.h"
#include "applib/hotspot.h"
#include "applib/textcontrol.h"
#include "platform/basetypes.h"

// Marks the hotspot to be drawn at the next draw pass.
inline void AskRedraw(GSHotspot* h) {
    if (h->redrawCount < 1) h->redrawCount = 1;
}

// A little-endian 32-bit value from the file (0 when it ends).
inline u32 ReadLong(GSFile* file) {
    u32 v = 0;
    le::ReadU32(*file, v);
    return v;
}

// The resource a text control draws with: its font or its bitmap table.
inline GSResource* ControlResource(GSTextControl* control) {
    if (auto* f = dynamic_cast<GSFontTextControl*>(control)) return f->font;
    if (auto* b = dynamic_cast<GSBitmapTextControl*>(control)) return b->table;
    return nullptr;
}
