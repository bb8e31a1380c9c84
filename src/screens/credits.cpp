// The credits dialog: its text table and font, the scroll routine and the
// drawing of the visible lines.
#include "screens/credits.h"

#include <cstring>

#include "app/gametime.h"
#include "app/screens.h"
#include "applib/buffer.h"
#include "applib/dirty.h"
#include "applib/font.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/palette.h"
#include "applib/textcontrol.h"
#include "base/gsfile.h"
#include "screens/screenhelpers.h"

namespace {

// Moves credit lines up through one hotspot of a modal dialog. OpenCredits opens the volume and
// runs the dialog; CreditsInit loads texts and font into the shared state c and hooks the
// hotspot's callbacks. ScrollEvent turns elapsed time into an offset and asks for a redraw when it
// changes, and DrawCredits lays the lines out from that offset. CreditsHandler ends the dialog and
// releases text and font when the interface closes.
constexpr char kRelease[] = "Release Version 1.2";
constexpr char kBuild[] = "0.0";
constexpr u8 kCreditsRgb[3] = {239, 239, 225};

struct Credits {
    GSFont* font = nullptr;
    GameTimer timer{0, GAMETIMER_NO_LIMIT};
    i32 offset = 0;
    u32 colour = 0;
};
Credits c;

i32 LineHeight(GSFont* font) {
    GSFontTextControl measure("M", 0);
    measure.font = font;
    return measure.GetTextHeight("M", 0) + 4;
}

void DrawCredits(GSHotspot* h) {
    if (h->buffer == nullptr) return;
    RepaintControlBackground(h->id, 0);
    if (c.font == nullptr) return;
    GSBuffer* buffer = h->buffer;
    GSBuffer* previous = GSBuffer::SetCurrent(buffer);
    GSRect clip{};
    buffer->GetClipRect(&clip);
    buffer->SetClipRect(h->x, h->y, h->width, h->height);
    const i32 lineHeight = LineHeight(c.font);
    // At offset 0 the first line starts at half height. With h->y 10, height 200 and offset 28, y
    // is 10 + 100 - 28 = 82.
    i32 y = h->y + h->height / 2 - c.offset;
    u32 id = kCreditsFirstText;
    // Lines that have scrolled off the top are skipped.
    while (y + lineHeight <= h->y && GetText(id) != nullptr) {
        y += lineHeight;
        ++id;
    }
    // The first id without a text ends the list, so the ids must run without gaps. Lines cut by an
    // edge are still drawn, and the clip trims them.
    for (const char* line = GetText(id); line != nullptr && y <= h->y + h->height; line = GetText(++id)) {
        const std::string text = CreditsLineText(line);
        GSFontTextControl control(text.c_str(), GSTEXT_CENTER | GSTEXT_CENTER_LINES);
        control.font = c.font;
        control.x = h->x;
        control.y = y;
        control.width = h->width;
        control.height = lineHeight;
        // The mark is read from the raw line, because CreditsLineText has already dropped it from
        // the copy.
        const u32 old = buffer->SetColor(line[0] == kCreditsHeadingMark ? kCreditsHeadingColour : c.colour);
        control.Draw();
        buffer->SetColor(old);
        y += lineHeight;
    }
    buffer->SetClipRect(&clip);
    if (buffer->dirty != nullptr) buffer->dirty->Add(h->x, h->y, h->width, h->height, nullptr);
    GSBuffer::SetCurrent(previous);
}

u32 ScrollEvent(GSHotspot* h, u32) {
    if (gInput.keyCode != 0) {
        EndDialogInterface(nullptr, static_cast<i32>(kCreditsScrollId));
        return 0;
    }
    const i32 offset = CreditsScrollOffset(c.timer.Elapsed(false));
    // One pixel of travel takes about 36 ms, so events that fall within the same pixel ask for no
    // redraw.
    if (offset != c.offset) {
        c.offset = offset;
        AskRedraw(h);
    }
    return 0;
}

void CreditsInit(ProgInterface* iface, const char*) {
    LoadText(kCreditsFirstText, "Credits.gst", 0);
    c.font = LoadFont("Credits.gsf");
    if (iface->buffer != nullptr) iface->buffer->SetFont(c.font);
    c.offset = 0;
    if (GSHotspot* h = FindHotspot(kCreditsScrollId, 0)) {
        h->flags |= GSHS_TRACK;
        h->drawCallback = DrawCredits;
        h->eventCallback = ScrollEvent;
        if (h->buffer != nullptr && h->buffer->palette != nullptr)
            c.colour = static_cast<u32>(h->buffer->palette->FindNearest(kCreditsRgb, 10, 236));
    }
    c.timer.Elapsed(true);
}

u32 CreditsHandler(u32 id, u32) {
    if (id == kCreditsFrameId || id == kCreditsScrollId) {
        EndDialogInterface(nullptr, static_cast<i32>(kCreditsScrollId));
    } else if (id == kInterfaceClosingId) {
        UnloadText(kCreditsFirstText);
        if (c.font != nullptr) c.font->Remove();
        // DrawCredits tests this pointer, so a draw after the release paints only the background.
        c.font = nullptr;
    } else {
        return id;
    }
    return 0;
}

}  // namespace

void OpenCredits() {
    if (FindHotspot(kCreditsFrameId, 0) != nullptr) return;
    OpenVolume("Credits.gsv", 1);
    RunDialogInterface("Credits.gsi", CreditsHandler, CreditsInit, nullptr);
}

i32 CreditsScrollOffset(u32 elapsedMs) {
    // The product is formed in 64 bits; in 32 it would wrap after about 42 hours. 1500 ms gives 42
    // pixels, and fractions are cut off.
    return static_cast<i32>(static_cast<u64>(elapsedMs) * kCreditsPixelsPerSecond / 1000);
}

std::string CreditsLineText(const char* line) {
    if (line == nullptr) return {};
    if (line[0] == kCreditsHeadingMark) ++line;
    std::string out;
    const char* fill[2] = {kRelease, kBuild};
    i32 used = 0;
    for (const char* p = line; *p != '\0'; ++p) {
        // The fills are used in order, so "_%s (%s)" becomes "Release Version 1.2 (0.0)"; a third
        // "%s" is copied as it stands.
        if (p[0] == '%' && p[1] == 's' && used < 2) {
            out += fill[used++];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
