// The drawn text-entry widget: measuring, drawing, the mouse, the keys and
// the clipboard.
#include "applib/textentry.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "base/memory.h"
#include "base/paths.h"
#include "applib/app.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/clipboard.h"
#include "applib/dirty.h"
#include "applib/font.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/textcontrol.h"
#include "platform/win/kernel.h"

namespace {

// Characters that never go into the text.
bool IsControlCharacter(u32 c) { return c == 0 || c == 8 || c == 9 || c == 13 || c == 17 || c == 27; }

// Blanks and control characters separate words, and so does the closing NUL, which ends the
// forward scans in HandleEvent. Characters from 128 up count as word characters.
bool IsWordChar(char c) { return static_cast<u8>(c) > 32; }

// A button of another class gives null too, so the functions that work by id need only one test.
MyEditButton* FindEdit(u32 id) { return dynamic_cast<MyEditButton*>(FindButton(id)); }

// The text-control flags the style asks for.
u32 ControlFlags(u32 style) {
    u32 f = 0;
    if (style & GSEDIT_WRAP) {
        f |= GSTEXT_WRAP;
        // Centring the block needs wrapping; the other alignments below also work with the display
        // style alone.
        if (style & GSEDIT_CENTER_BLOCK) f |= GSTEXT_CENTER;
    }
    if (style & (GSEDIT_DISPLAY | GSEDIT_WRAP)) {
        if (style & GSEDIT_FLAG8) f |= 8;
        if (style & GSEDIT_RIGHT) f |= GSTEXT_RIGHT;
        if (style & GSEDIT_CENTER_LINES) f |= GSTEXT_CENTER_LINES;
        if (style & GSEDIT_VCENTER) f |= GSTEXT_VCENTER;
    }
    return f;
}

// Gives the control its flags, and with a display style the button's
// rectangle and the text.
void PrepareControl(MyEditButton* e) {
    GSTextControl* c = e->textControl;
    // The control's flags are rebuilt from the style before each use, so flags set directly on the
    // control do not last. The control must not be null; both callers test it.
    c->flags = ControlFlags(e->style);
    if (e->style & (GSEDIT_DISPLAY | GSEDIT_WRAP)) {
        c->x = e->x;
        c->y = e->y;
        c->width = e->width;
        c->height = e->height;
        c->text = e->text;
    }
}

}  // namespace

// ---- the game's cursor request ---------------------------------------------------------------

void SetGameCursor(i32 kind, u32 priority) {
    // Without a hook the request is dropped.
    if (GameHooks().setGameCursor) GameHooks().setGameCursor(kind, priority);
}

// ---- life ------------------------------------------------------------------------------------

MyEditButton::MyEditButton(GSInterface* i, u32 t, GSFile* file)
    : GSIButton(i, t, file),
      text(nullptr),
      textControl(nullptr),
      scrollStart(0),
      anchor(0),
      caret(0),
      blinkTime(0),
      style(0),
      bufferSize(0),
      textColour(0),
      backColour(255),
      selTextColour(252),
      selColour(254),
      caretColour(253),
      ownsText(0) {
    // The on-state word holds this widget's own bits; none are set yet.
    on = 0;
    // The top bit must be set before CreateTextControl runs, since that loads a named font only
    // when it finds the bit.
    flags |= 0x80000001u;
    // A widget made without a file has neither text nor text control, and the methods here test
    // for both.
    if (file == nullptr) return;
    // The reading order is the file layout and must match Save: style, five colours, buffer size,
    // control kind, resource name, text.
    style = ReadLong(file);
    textColour = static_cast<i32>(ReadLong(file));
    backColour = static_cast<i32>(ReadLong(file));
    selTextColour = static_cast<i32>(ReadLong(file));
    selColour = static_cast<i32>(ReadLong(file));
    caretColour = static_cast<i32>(ReadLong(file));
    bufferSize = static_cast<i32>(ReadLong(file));
    const u32 kind = ReadLong(file);
    // The initial text's field is at most the buffer size bytes; without a
    // size it has no limit (0).
    const i32 textField = bufferSize > 0 ? bufferSize : 0;
    if (bufferSize > 0) {
        // One byte more than the buffer size: a field that fills the size
        // without its NUL is still read whole and terminated.
        text = static_cast<char*>(MemAlloc(static_cast<std::size_t>(bufferSize) + 1, MEM_ZERO));
        // A failed allocation drops the size to 0, but textField keeps the size from the file, so
        // the text field is still read past below.
        if (text)
            ownsText = 1;
        else
            bufferSize = 0;
    } else {
        bufferSize = 0;
    }
    char name[GSEDIT_NAME_SIZE + 1];
    file->ReadString(name, static_cast<i32>(GSEDIT_NAME_SIZE));
    if (text) {
        // The text is at most size - 1 characters long; a full field loses
        // its last one.
        const i32 read = file->ReadString(text, textField);
        // With size 8 and a field "ABCDEFGH" that has no NUL, 8 bytes are read and the last is
        // cut, leaving "ABCDEFG". Later edits rely on this limit of size - 1.
        if (read == bufferSize && text[bufferSize - 1] != '\0') text[bufferSize - 1] = '\0';
    } else {
        // Without a buffer the initial text is read and dropped, so that the
        // file stays aligned.
        char c = 1;
        // Stops at the NUL, at the field's limit or at the end of the file, whichever comes first.
        for (i32 i = 0; (textField == 0 || i < textField) && c != '\0' && file->Read(&c, 1) == 1; ++i) {
        }
    }
    CreateTextControl(kind, name);
}

MyEditButton::~MyEditButton() {
    // A buffer handed in through SetEditBuffer stays with its owner.
    if (ownsText) MemFree(text);
    text = nullptr;
    if (textControl) {
        // The resource pointer is held only by the control, so it must be fetched before the
        // control is deleted.
        GSResource* resource = ControlResource(textControl);
        if (resource && (on & GSEDIT_OWNS_RESOURCE)) resource->Remove();
        delete textControl;
        textControl = nullptr;
    }
}

void MyEditButton::CreateTextControl(u32 kind, const char* name) {
    // The font is loaded only with flag 0x80000000; a bitmap table always.
    const char* fontName = (flags & 0x80000000u) ? name : nullptr;
    // The bit is set only when something was really loaded; a font control without a font draws
    // with its buffer's font, which is not the widget's to remove.
    if (ReplaceTextControl(&textControl, kind, fontName, name) && ControlResource(textControl))
        on |= GSEDIT_OWNS_RESOURCE;
}

// Gives the kind that Save writes and the constructor hands back to CreateTextControl.
u32 MyEditButton::TextControlKind() {
    if (dynamic_cast<GSFontTextControl*>(textControl)) return GSEDIT_KIND_FONT;
    if (dynamic_cast<GSBitmapTextControl*>(textControl)) return GSEDIT_KIND_BITMAP;
    return GSEDIT_KIND_NONE;
}

bool MyEditButton::Save(GSFile* file) {
    // The base class writes the on-state word, which here holds caret, word-selection and
    // ownership bits. Those describe the running widget, so a zero is written in their place and
    // the word is put back afterwards.
    const u32 savedOn = on;
    on = 0;
    GSIButton::Save(file);
    on = savedOn;
    if (file == nullptr) return false;
    bool ok = true;
    const u32 words[] = {style,
                         static_cast<u32>(textColour),
                         static_cast<u32>(backColour),
                         static_cast<u32>(selTextColour),
                         static_cast<u32>(selColour),
                         static_cast<u32>(caretColour),
                         static_cast<u32>(bufferSize),
                         TextControlKind()};
    // After the first failure nothing more is written, since ok short-circuits the later calls.
    for (u32 w : words) ok = ok && le::WriteU32(*file, w);
    const char* path = nullptr;
    if (GSResource* resource = ControlResource(textControl)) {
        const char* full = resource->GetPath();
        // The path is stored relative rather than as the full path the resource reports.
        if (full) path = MakeRelativePath(nullptr, full);
    }
    const char* name = path ? path : "";
    ok = ok && file->WriteString(name, 0) == std::strlen(name) + 1;
    const char* initial = text ? text : "";
    const u32 initialLength = static_cast<u32>(std::strlen(initial)) + 1;
    // The field holds at most the buffer size, or 1 byte without one. A text of 5 characters in a
    // buffer of 32 must write 6 bytes with its NUL; with a limit of 4 the expected count is 4.
    const u32 limit = bufferSize > 0 ? static_cast<u32>(bufferSize) : 1;
    ok = ok && file->WriteString(initial, limit) == (initialLength < limit ? initialLength : limit);
    if (!ok) SetLastErr(GSERR_WRITE);
    // The answer comes from the last error, so a write error recorded before this point also gives
    // false.
    return GetLastErr() != GSERR_WRITE;
}

// ---- measuring -------------------------------------------------------------------------------

i32 MyEditButton::TextLength() const { return text ? static_cast<i32>(std::strlen(text)) : 0; }

// Looks at the control's own font, then at the font of the widget's buffer, then at the current
// buffer's. Null sends the callers to the control's own measuring, as for bitmap glyphs.
GSFont* MyEditButton::MeasureFont() {
    auto* fc = dynamic_cast<GSFontTextControl*>(textControl);
    if (!fc) return nullptr;
    if (fc->font) return fc->font;
    GSBuffer* b = buffer ? buffer : GSBuffer::GetCurrent();
    return b ? b->font : nullptr;
}

i32 MyEditButton::SumWidth(i32 from, i32 to, bool fullLast) {
    if (!text) return 0;
    const i32 length = TextLength();
    if (to > length) to = length;  // positions are never measured past the text
    // An empty range must return here, because a count of 0 would make the control measure the
    // whole text.
    if (to <= from || from < 0) return 0;
    if (GSFont* font = MeasureFont()) return font->GetTextWidth(text + from, to - from, fullLast);
    if (textControl) return textControl->GetTextWidth(text + from, to - from);
    return 0;
}

i32 MyEditButton::TextHeight() {
    if (!text || !textControl) return 0;
    if (GSFont* font = MeasureFont()) return font->GetTextHeight(text, -1);
    return textControl->GetTextHeight(text, 0);
}

// Relative to the widget's left edge. An index at or before scrollStart gives the bare margin.
i32 MyEditButton::CaretX(i32 index) { return GSEDIT_MARGIN + SumWidth(scrollStart, index, false); }

i32 MyEditButton::VisibleEnd() {
    const i32 length = TextLength();
    i32 end = scrollStart < 0 ? 0 : (scrollStart > length ? length : scrollStart);
    // Extends the run while one more character still fits. With a limit of 50 and characters 20
    // wide, scrollStart 3 gives 5: two characters take 40, a third would need 60. The result is
    // one past the last visible character.
    const i32 from = end;
    while (end < length && SumWidth(from, end + 1, true) <= width - GSEDIT_MARGIN) ++end;
    return end;
}

i32 MyEditButton::HitTest(i32 mouseX) {
    const i32 length = TextLength();
    i32 i = scrollStart < 0 ? 0 : scrollStart;
    for (; i < length; ++i) {
        const i32 here = CaretX(i);
        const i32 following = CaretX(i + 1);
        // The middle of a character decides which side of it is hit. For a character from 10 to
        // 20, a mouse at 15 gives its own index and 16 goes on to the next.
        if ((here + following) / 2 >= mouseX) break;
        // Stops at the first character that crosses the right margin, so a hit does not go beyond
        // what is shown.
        if (following > width - GSEDIT_MARGIN) break;
    }
    return i < length ? i : length;
}

void MyEditButton::KeepCaretInView() {
    const i32 length = TextLength();
    if (caret < 0) caret = 0;
    if (caret > length) caret = length;
    if (scrollStart < 0) scrollStart = 0;
    if (scrollStart > length) scrollStart = length;
    if (!(style & GSEDIT_SCROLL)) {
        // A widget that cannot scroll moves the caret back to the last position that is visible.
        scrollStart = 0;
        while (caret > 0 && caret > VisibleEnd()) --caret;
        return;
    }
    // A caret left of the view becomes the new start. One on the right moves the start a character
    // at a time, and VisibleEnd is worked out again each time because it depends on the start.
    if (caret < scrollStart) scrollStart = caret;
    while (scrollStart < caret && caret > VisibleEnd()) ++scrollStart;
}

// ---- drawing ---------------------------------------------------------------------------------

void MyEditButton::Draw() {
    GSIButton::Draw();
    if ((flags & GSHS_HIDDEN) || !buffer) return;
    // Text controls draw into the current buffer and may take its font, so this widget's buffer
    // must be current while drawing. The colour, the fill flag and the current buffer are put back
    // at the end.
    GSBuffer* const previous = GSBuffer::SetCurrent(buffer);
    const u32 savedColour = buffer->colour;
    const u32 hadFilled = buffer->SetFlags(GSBUF_FILLED);
    // A negative background colour leaves what lies beneath visible.
    if (backColour >= 0) {
        buffer->SetColor(static_cast<u32>(backColour));
        const GSRect r{x, y, width, height};
        buffer->DrawRect(&r);
    }
    if (text && textControl) {
        PrepareControl(this);
        // While editing, a single line is drawn from scrollStart by hand, without the control's
        // layout, so that character positions agree with CaretX and HitTest.
        if (style & GSEDIT_EDITING) {
            if (!(style & GSEDIT_SCROLL)) scrollStart = 0;
            const i32 length = TextLength();
            if (scrollStart > length) scrollStart = length;
            if (scrollStart < 0) scrollStart = 0;
            const i32 visibleEnd = VisibleEnd();
            auto run = [&](i32 from, i32 to, i32 at, i32 colour) {
                // DrawLine takes a length of 0 as the whole text, so empty runs must not reach it.
                if (to <= from) return;
                buffer->SetColor(static_cast<u32>(colour));
                textControl->DrawLine(text + from, at, y, to - from);
            };
            if (anchor != caret) {
                // Limits the selection to the visible part. With characters 3 to 10 visible,
                // anchor 1 and caret 6, the highlight covers 3 to 6.
                auto clamp = [&](i32 v) { return v < scrollStart ? scrollStart : (v > visibleEnd ? visibleEnd : v); };
                const i32 start = clamp(anchor < caret ? anchor : caret);
                const i32 end = clamp(anchor < caret ? caret : anchor);
                const i32 startX = CaretX(start);
                const i32 endX = CaretX(end);
                // The highlight comes first, so that the text drawn after it stays on top.
                if (selColour >= 0 && endX > startX) {
                    buffer->SetColor(static_cast<u32>(selColour));
                    const GSRect r{x + startX, y, endX - startX, TextHeight()};
                    buffer->DrawRect(&r);
                }
                run(scrollStart, start, x + GSEDIT_MARGIN, textColour);
                // A negative selected-text colour falls back to the normal text colour.
                run(start, end, x + startX, selTextColour < 0 ? textColour : selTextColour);
                run(end, visibleEnd, x + endX, textColour);
            } else {
                run(scrollStart, visibleEnd, x + GSEDIT_MARGIN, textColour);
            }
            if (on & GSEDIT_CARET_SHOWN) {
                buffer->SetColor(static_cast<u32>(caretColour < 0 ? textColour : caretColour));
                // The caret is a "|" in the control's own font, moved left by half its width to
                // sit between two characters.
                const i32 bar = textControl->GetTextWidth("|", 1);
                textControl->DrawLine("|", x + CaretX(caret) - bar / 2, y, 1);
            }
        } else {
            buffer->SetColor(static_cast<u32>(textColour));
            textControl->Draw();
            // The layout may draw anywhere in the widget, so the whole rectangle is reported.
            if ((buffer->drawFlags & GSBUF_DIRTY) && buffer->dirty) buffer->dirty->Add(x, y, width, height, nullptr);
        }
    }
    if (!hadFilled) buffer->ClearFlags(GSBUF_FILLED);
    buffer->SetColor(savedColour);
    GSBuffer::SetCurrent(previous);
}

// ---- the mouse -------------------------------------------------------------------------------

u32 MyEditButton::HandleEvent(u32 ev) {
    // Only an editing widget with text takes events.
    if (!text || !(style & GSEDIT_EDITING)) return 0;
    u32 result = ev;
    if (ev & GSEV_DEACTIVATE) {
        // The notification goes out only if this widget really had the focus.
        if (gHotspots.active == this) {
            result |= GSEV_NOTIFY;
            gHotspots.active = nullptr;
        }
        on &= ~GSEDIT_CARET_SHOWN;
        // Moving the caret to the anchor drops the selection.
        caret = anchor;
        AskRedraw(this);
        return result;
    }
    u32 left = gInput.left;
    if ((left & (GSBUTTON_PRESSED | GSBUTTON_DOUBLE)) || (ev & GSEV_ACTIVATE)) {
        // A press elsewhere ends the entry.
        if (!(ev & (GSEV_INSIDE | GSEV_ACTIVATE))) return HandleEvent(GSEV_DEACTIVATE);
        result |= GSEV_NOTIFY;
        gHotspots.active = this;
        AskRedraw(this);
        if (ev & GSEV_ACTIVATE) {
            // Activation by event, rather than by a click, selects from the start to the last
            // visible character.
            anchor = 0;
            caret = VisibleEnd();
        }
    }
    // Past this point the widget has the focus. Without it, only the cursor is asked for while the
    // mouse is inside.
    if (gHotspots.active != this) {
        if ((ev & GSEV_INSIDE) && cursor == 0) SetGameCursor(GSEDIT_IBEAM, group);
        return result;
    }

    i32 mouseX = 0;
    i32 mouseY = 0;
    GetMousePosition(buffer, &mouseX, &mouseY);
    // HitTest works with positions relative to the widget's left edge, as CaretX does.
    mouseX -= x;
    const u32 now = win::timeGetTime();
    if (left & GSBUTTON_DOUBLE) {
        const i32 hit = HitTest(mouseX);
        // Selects the word and the blanks after it. In "one two three" a hit at 5 moves the start
        // back to 4, and the end goes to 7 and on over the blank to 8.
        i32 start = hit;
        while (start > 0 && IsWordChar(text[start - 1])) --start;
        i32 end = hit;
        while (IsWordChar(text[end])) ++end;
        while (text[end] != 0 && !IsWordChar(text[end])) ++end;
        anchor = start;
        caret = end;
        blinkTime = now;
        on |= GSEDIT_WORD_SELECTED;
        AskRedraw(this);
    }
    // The bit lasts while the button stays down and is cleared after release. Only the local copy
    // of the button state is changed.
    if ((on & GSEDIT_WORD_SELECTED) && (left & GSBUTTON_DOWN))
        left = 0;  // the drag must not replace the word just selected
    else
        on &= ~GSEDIT_WORD_SELECTED;
    if (left & GSBUTTON_PRESSED) {
        // Both ends meet at the press; dragging then moves the caret alone, and the span to the
        // anchor becomes the selection.
        anchor = caret = HitTest(mouseX);
        blinkTime = now;
        AskRedraw(this);
    } else if (left & GSBUTTON_DOWN) {
        const i32 hit = HitTest(mouseX);
        if (hit != caret) {
            caret = hit;
            AskRedraw(this);
        }
    }

    // A plain Enter is only reported to the owner; KeyInput counts 13 as a control character and
    // inserts nothing.
    if (gInput.keyCode == 13 && (gInput.modifiers & (GSMOD_CONTROL | GSMOD_ALT | GSMOD_SHIFT | GSMOD_RIGHT_ALT)) == 0)
        result |= GSEV_NOTIFY;
    if (gInput.keyCode != 0 || gInput.character != 0) KeyInput(gInput.keyCode, gInput.character);

    // The caret shows during the first part of each period counted from blinkTime, so setting
    // blinkTime to now makes it visible at once.
    const bool shown = (win::timeGetTime() - blinkTime) % GSEDIT_BLINK_PERIOD < GSEDIT_BLINK_SHOWN;
    if (shown != ((on & GSEDIT_CARET_SHOWN) != 0)) {
        // The state is known to differ here, so toggling the bit is enough.
        on ^= GSEDIT_CARET_SHOWN;
        AskRedraw(this);
    }

    GSIButton::HandleEvent(0);
    result |= GSEV_CONSUMED;
    if ((ev & GSEV_INSIDE) && cursor == 0) SetGameCursor(GSEDIT_IBEAM, group);
    return result;
}

// ---- the keys --------------------------------------------------------------------------------

void MyEditButton::DeleteRange(i32 from, i32 to) {
    const i32 length = TextLength();
    if (from < 0) from = 0;
    if (to > length) to = length;
    if (to <= from) return;
    // The moved part includes the NUL. Deleting 1 to 3 from "abcdef" moves 4 bytes and leaves
    // "adef". The anchor is not touched, so callers must set it.
    std::memmove(text + from, text + to, static_cast<std::size_t>(length - to + 1));
    caret = from;
}

bool MyEditButton::DeleteSelection() {
    // The result tells the caller whether the text changed; Backspace and Delete remove a single
    // character only on false.
    if (anchor == caret) return false;
    const i32 from = anchor < caret ? anchor : caret;
    const i32 to = anchor < caret ? caret : anchor;
    DeleteRange(from, to);
    const i32 length = TextLength();
    caret = from < length ? (from < 0 ? 0 : from) : length;
    anchor = caret;
    return true;
}

bool MyEditButton::InsertChar(char c) {
    const i32 length = TextLength();
    // A buffer of 8 holds 7 characters and the NUL. At that length the character is refused before
    // the selection is touched.
    if (length >= bufferSize - 1) return false;
    const bool hadSelection = DeleteSelection();
    const i32 at = caret < 0 ? 0 : (caret > TextLength() ? TextLength() : caret);
    const i32 now = TextLength();
    // Opens a gap of one byte and carries the NUL along.
    std::memmove(text + at + 1, text + at, static_cast<std::size_t>(now - at + 1));
    text[at] = c;
    caret = at + 1;
    if (!(style & GSEDIT_SCROLL) && SumWidth(0, now + 1, true) > width - GSEDIT_MARGIN) {
        // It does not fit: the character goes again.
        DeleteRange(at, at + 1);
        caret = at;
        // The character is gone, but a selection deleted for it stays deleted, so the caller must
        // still treat the text as changed.
        return hadSelection;
    }
    return true;
}

bool MyEditButton::CopySelection() {
    const i32 length = TextLength();
    i32 from = anchor < caret ? anchor : caret;
    i32 to = anchor < caret ? caret : anchor;
    if (from < 0) from = 0;
    if (to > length) to = length;
    // An empty selection is copied as an empty string: only the NUL below is written.
    if (to < from) to = from;
    GSClipboard clipboard;
    if (!clipboard.Open("wb", GSEDIT_CLIPBOARD_FORMAT)) return false;
    bool ok = true;
    if (to > from) ok = clipboard.Write(text + from, static_cast<u32>(to - from)) == static_cast<u32>(to - from);
    // The selected range lies inside the text and has no NUL of its own, so one is added.
    const char nul = 0;
    ok = ok && clipboard.Write(&nul, 1) == 1;
    // Close stands first so that the clipboard is closed even after a failed write.
    return clipboard.Close() == 0 && ok;
}

bool MyEditButton::Paste() {
    GSClipboard clipboard;
    if (!clipboard.Open("rb", GSEDIT_CLIPBOARD_FORMAT)) return false;
    const i32 length = TextLength();
    i32 from = anchor < caret ? anchor : caret;
    i32 to = anchor < caret ? caret : anchor;
    if (from < 0) from = 0;
    if (to > length) to = length;
    if (to < from) to = from;
    // The selection is replaced, so its characters count as free. With size 16, length 10 and 4
    // selected, 15 - 6 leaves room for 9.
    i32 room = bufferSize - 1 - (length - (to - from));
    if (room < 0) room = 0;
    // The extra zeroed byte keeps the string terminated even when the room is filled.
    std::vector<char> pasted(static_cast<std::size_t>(room) + 1, 0);
    // A limit of 0 would mean none: without room nothing is read.
    if (room > 0) clipboard.ReadString(pasted.data(), room);
    clipboard.Close();
    // The tail is copied out first, because the pasted characters may overwrite it in the buffer.
    const std::string tail(text + to);
    const i32 n = static_cast<i32>(std::strlen(pasted.data()));
    std::memcpy(text + from, pasted.data(), static_cast<std::size_t>(n));
    std::memcpy(text + from + n, tail.c_str(), tail.size() + 1);
    caret = from + n;
    return true;
}

void MyEditButton::Changed() {
    KeepCaretInView();
    // Restarts the blink period, so the caret is visible right after a key.
    blinkTime = win::timeGetTime();
    AskRedraw(this);
}

void MyEditButton::KeyInput(u32 key, u32 character) {
    if (!text) return;
    const u32 mods = gInput.modifiers;
    const bool control = (mods & GSMOD_CONTROL) != 0;
    const bool shift = (mods & GSMOD_SHIFT) != 0;
    const i32 length = TextLength();
    // The text can be changed from outside through GetEditBuffer, so the positions are limited
    // again before they are used as indexes.
    if (caret > length) caret = length;
    if (anchor > length) anchor = length;
    if (caret < 0) caret = 0;
    if (anchor < 0) anchor = 0;

    bool changed = false;
    bool keepAnchor = false;
    const u32 ch = character & 0xFF;
    // Characters typed with Control or Alt are left to the key switch, so Ctrl+C copies without
    // inserting anything.
    if (!IsControlCharacter(ch) && !(mods & (GSMOD_CONTROL | GSMOD_ALT | GSMOD_RIGHT_ALT))) {
        if (!(style & GSEDIT_DIGITS) || (ch >= '0' && ch <= '9')) {
            char c = static_cast<char>(ch);
            // Upper case wins when both styles are set; only the letters a to z are converted.
            if (style & GSEDIT_UPPER) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            } else if (style & GSEDIT_LOWER) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            changed = InsertChar(c) || changed;
        }
    }

    // One call may carry both a character and a key, so the length is taken again after the
    // insertion.
    const i32 len = TextLength();
    switch (key) {
        case 8:  // Backspace
            if (DeleteSelection()) {
                changed = true;
            } else if (caret > 0) {
                DeleteRange(caret - 1, caret);
                changed = true;
            }
            break;
        case 46:  // Delete
            if (DeleteSelection()) {
                changed = true;
            } else if (caret < len) {
                DeleteRange(caret, caret + 1);
                changed = true;
            }
            break;
        case 36:  // Home
            caret = 0;
            scrollStart = 0;
            changed = true;
            break;
        case 35:  // End
            caret = len;
            // Starts the view at the beginning; in a scrolling widget Changed then moves it
            // forward just far enough to show the caret.
            scrollStart = 0;
            changed = true;
            break;
        case 37:
        case 38:  // Left, Up
            if (control) {
                // Goes back to where a word starts, that is, a word character after a blank. In
                // "one two" the caret moves from 7 to 4, and from there to 0.
                i32 p = caret - 1;
                while (p > 0 && !(!IsWordChar(text[p - 1]) && IsWordChar(text[p]))) --p;
                caret = p < 0 ? 0 : p;
            } else if (caret > 0) {
                --caret;
            }
            // With Shift the anchor stays and the selection grows or shrinks with the caret.
            keepAnchor = shift;
            // Set even when the caret could not move, so that an arrow without Shift still clears
            // the selection.
            changed = true;
            break;
        case 39:
        case 40:  // Right, Down
            if (caret < len) {
                if (control) {
                    // The mirror of the leftward search: in "one two" the caret moves from 0 to 4,
                    // past the blank to the next word.
                    i32 p = caret + 1;
                    while (p < len && !(!IsWordChar(text[p - 1]) && IsWordChar(text[p]))) ++p;
                    caret = p;
                } else {
                    ++caret;
                }
            }
            keepAnchor = shift;
            changed = true;
            break;
        case 'C':
            // Copying leaves changed false, so the selection survives.
            if (control) CopySelection();
            break;
        case 'X':
            // Text is cut only after the clipboard has taken it.
            if (control && CopySelection()) {
                DeleteSelection();
                changed = true;
            }
            break;
        case 'V':
            if (control && Paste()) changed = true;
            break;
        default: break;
    }
    if (!changed) return;
    Changed();
    // Must follow Changed, which may move the caret into view; an anchor taken earlier would leave
    // a selection behind.
    if (!keepAnchor) anchor = caret;
}

// ---- by id -----------------------------------------------------------------------------------

i32 SetEditBuffer(u32 id, char* newBuffer, i32 size) {
    MyEditButton* e = FindEdit(id);
    if (!e) return 0;
    // A buffer the widget allocated is freed here, so a pointer obtained earlier from
    // GetEditBuffer is no longer valid. The new buffer stays the caller's and must last as long as
    // the widget uses it.
    if (e->ownsText) MemFree(e->text);
    e->text = newBuffer;
    // The size includes the NUL, since insertion stops at size - 1 characters.
    e->bufferSize = size;
    e->ownsText = 0;
    // Positions of the old text may lie past the end of the new one.
    const i32 length = e->TextLength();
    if (e->caret > length) e->caret = length;
    if (e->anchor > length) e->anchor = length;
    if (e->scrollStart > length) e->scrollStart = length;
    AskRedraw(e);
    return size;
}

char* GetEditBuffer(u32 id) {
    MyEditButton* e = FindEdit(id);
    return e ? e->text : nullptr;
}

bool MyEditButton::GetScrollState(i32* totalLines, i32* pageLines, i32* firstLine) {
    if (!textControl) return false;
    GSTextControl* c = textControl;
    // A control without a font of its own measures with the current buffer's font, so the widget's
    // buffer is made current for the measuring.
    GSBuffer* previous = buffer ? GSBuffer::SetCurrent(buffer) : nullptr;
    PrepareControl(this);
    const i32 saved = c->firstLine;
    c->firstLine = 0;
    i32 w = 0;
    i32 h = 0;
    const i32 lines = c->GetExtent(&w, &h);
    c->firstLine = saved;
    i32 tallest = 0;
    if (auto* fc = dynamic_cast<GSFontTextControl*>(c)) {
        GSFont* font = fc->font ? fc->font : (GSBuffer::GetCurrent() ? GSBuffer::GetCurrent()->font : nullptr);
        if (font) tallest = font->GetMaxHeight();
    } else if (dynamic_cast<GSBitmapTextControl*>(c)) {
        tallest = c->GetTextHeight(" ", 1);  // the tallest bitmap of the table
    }
    if (previous) GSBuffer::SetCurrent(previous);
    if (totalLines) *totalLines = lines;
    // A height of 100 with lines of 16 gives 6 full lines per page; without a known line height
    // the page is taken as 10.
    if (pageLines) *pageLines = tallest > 0 ? height / tallest : 10;
    if (firstLine) *firstLine = saved;
    return true;
}

i32 GetEditTextLines(u32 id, i32* totalLines, i32* pageLines, i32* firstLine) {
    MyEditButton* e = FindEdit(id);
    return e && e->GetScrollState(totalLines, pageLines, firstLine) ? 1 : 0;
}

void MyEditButton::SetScrollTop(i32 line) {
    if (!textControl) return;
    // The line is stored as given; the next layout skips that many lines.
    textControl->firstLine = line;
    RedrawButton(id);
    // The widget draws itself again in the next drawing pass, on what
    // RedrawButton restored beneath it.
    AskRedraw(this);
}

i32 SetEditFirstLine(u32 id, i32 line) {
    MyEditButton* e = FindEdit(id);
    if (!e || !e->textControl) return 0;
    e->SetScrollTop(line);
    return 1;
}
