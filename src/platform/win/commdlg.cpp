// The colour chooser: a small modal dialog of our own with swatches and
// red, green and blue edits.
#include "platform/win/commdlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/win/gdi.h"
#include "platform/win/user_internal.h"
#include "platform/win/user_layer.h"

namespace win {
namespace {

// Lets the user pick or type a colour in a modal dialog built in memory. ChooseColorA checks the
// record, keeps a Chooser on its own stack and passes its address to ChooserProc, which stores it
// in DWL_USER at WM_INITDIALOG and fetches it for later messages. The three edits hold the current
// colour: a swatch click only rewrites their text, and OK alone reads them back into the record.
// Swatch ids are a first id plus an index, and the template, the drawing and the clicks all rely
// on that, with this table giving the basic colours in the same order.
constexpr COLORREF kBasic[CC_COLOURS] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

constexpr int kSwatch = 20;
constexpr int kMargin = 8;

// Lives for one ChooseColorA call. The record belongs to the caller and is only pointed at; start
// is the colour the edits show first.
struct Chooser {
    CHOOSECOLORA* choice = nullptr;
    COLORREF start = 0;
};

// The handlers check the result for null, as messages can arrive before WM_INITDIALOG has stored
// the pointer.
Chooser* StateOf(HWND dialog) { return reinterpret_cast<Chooser*>(GetWindowLongA(dialog, DWL_USER)); }

void ShowColour(HWND dialog, COLORREF colour) {
    char text[8];
    const int ids[3] = {CC_ID_RED, CC_ID_GREEN, CC_ID_BLUE};
    const BYTE parts[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(text, sizeof text, "%d", parts[i]);
        SetDlgItemTextA(dialog, ids[i], text);
    }
}

// Text without leading digits, such as an empty edit, reads as 0, and 999 is cut to 255, so the
// cast to a byte loses nothing.
BYTE ReadPart(HWND dialog, int id) {
    char text[16] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return static_cast<BYTE>(std::clamp(std::atoi(text), 0, 255));
}

LONG_PTR ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* state = reinterpret_cast<Chooser*>(lParam);
            SetWindowLongA(dialog, DWL_USER, lParam);
            // Three digits are enough for 255; larger entries such as 999 still fit and are
            // clamped when read.
            for (int id : {CC_ID_RED, CC_ID_GREEN, CC_ID_BLUE}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 3, 0);
            ShowColour(dialog, state->start);
            return TRUE;
        }
        case WM_DRAWITEM: {
            // A swatch: its colour inside a sunken edge.
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            Chooser* state = StateOf(dialog);
            if (!item || !state || item->CtlType != ODT_BUTTON) return FALSE;
            const int id = static_cast<int>(item->CtlID);
            COLORREF colour = 0;
            // Basic ids run from 720 to 735 and custom ids from 736 to 751, so id 740 is custom
            // colour 4. Without a custom table those swatches are left undrawn.
            if (id >= CC_ID_BASIC_FIRST && id < CC_ID_BASIC_FIRST + CC_COLOURS)
                colour = kBasic[id - CC_ID_BASIC_FIRST];
            else if (id >= CC_ID_CUSTOM_FIRST && id < CC_ID_CUSTOM_FIRST + CC_COLOURS && state->choice->lpCustColors)
                colour = state->choice->lpCustColors[id - CC_ID_CUSTOM_FIRST];
            else
                return FALSE;
            const RECT r = item->rcItem;
            // Order matters: top and left come first and get the shadow colour, bottom and right
            // the highlight, which makes the edge look sunken.
            const RECT edges[4] = {{r.left, r.top, r.right, r.top + 1}, {r.left, r.top, r.left + 1, r.bottom},
                                   {r.left, r.bottom - 1, r.right, r.bottom}, {r.right - 1, r.top, r.right, r.bottom}};
            // FillRect takes a system colour in place of a brush when it is given as the colour's
            // index plus one; such a value needs no DeleteObject.
            for (int i = 0; i < 4; ++i)
                FillRect(item->hDC, &edges[i],
                         reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>((i < 2 ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT) + 1)));
            // Two pixels in on each side leaves a one-pixel ring between edge and colour: a swatch
            // 20 wide is filled over 16.
            const RECT inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
            HBRUSH brush = CreateSolidBrush(colour);
            FillRect(item->hDC, &inside, brush);
            DeleteObject(brush);
            return TRUE;
        }
        case WM_COMMAND: {
            Chooser* state = StateOf(dialog);
            const int id = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            if (!state) return FALSE;
            // OK and Cancel are tested before the notification code, so they act whatever code
            // comes with them.
            if (id == IDOK) {
                // This is the one place the caller's record is written, which is why Cancel leaves
                // it as it was.
                state->choice->rgbResult =
                    RGB(ReadPart(dialog, CC_ID_RED), ReadPart(dialog, CC_ID_GREEN), ReadPart(dialog, CC_ID_BLUE));
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (id == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            // Drops other notifications, such as those of the edits. A double click counts as a
            // click, so fast clicking on swatches isn't lost.
            if (code != BN_CLICKED && code != BN_DOUBLECLICKED) return FALSE;
            if (id >= CC_ID_BASIC_FIRST && id < CC_ID_BASIC_FIRST + CC_COLOURS) {
                ShowColour(dialog, kBasic[id - CC_ID_BASIC_FIRST]);
                return TRUE;
            }
            if (id >= CC_ID_CUSTOM_FIRST && id < CC_ID_CUSTOM_FIRST + CC_COLOURS && state->choice->lpCustColors) {
                ShowColour(dialog, state->choice->lpCustColors[id - CC_ID_CUSTOM_FIRST]);
                return TRUE;
            }
            return FALSE;
        }
        default: return FALSE;
    }
}

layer::DialogTemplate ChooserTemplate() {
    layer::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
    t.title = "Color";
    // Eight swatches across make 176 wide. The height of 198 is two margins, four swatch rows
    // (80), three edit rows (72) and 30 for the buttons.
    t.cx = 2 * kMargin + 8 * kSwatch;
    t.cy = 2 * kMargin + 4 * kSwatch + 3 * 24 + 30;
    // BS_OWNERDRAW is what brings WM_DRAWITEM to ChooserProc for each swatch.
    const DWORD swatch = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    for (int i = 0; i < CC_COLOURS; ++i) {
        // Index 10 lands in column 2 of row 1, at x 48 and y 28. WS_GROUP on the first swatch
        // alone makes the sixteen one group for the arrow keys.
        t.items.push_back({"Button", "", swatch | (i == 0 ? WS_GROUP : 0), 0, kMargin + (i % 8) * kSwatch,
                           kMargin + (i / 8) * kSwatch, kSwatch, kSwatch, CC_ID_BASIC_FIRST + i});
    }
    // The same grid two rows lower, so index 10 sits at y 68. WS_GROUP here ends the basic group.
    for (int i = 0; i < CC_COLOURS; ++i) {
        t.items.push_back({"Button", "", swatch | (i == 0 ? WS_GROUP : 0), 0, kMargin + (i % 8) * kSwatch,
                           kMargin + (2 + i / 8) * kSwatch, kSwatch, kSwatch, CC_ID_CUSTOM_FIRST + i});
    }
    const char* labels[3] = {"Red:", "Green:", "Blue:"};
    const int ids[3] = {CC_ID_RED, CC_ID_GREEN, CC_ID_BLUE};
    for (int i = 0; i < 3; ++i) {
        // The edit rows start at y 92, 116 and 140, just under the swatches.
        const int y = kMargin + 4 * kSwatch + 4 + i * 24;
        t.items.push_back({"STATIC", labels[i], WS_CHILD | WS_VISIBLE, 0, kMargin, y, 50, 20, 0});
        t.items.push_back({"Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, kMargin + 56, y,
                           60, 20, ids[i]});
    }
    // Measured up from the bottom: 198 less 8 and 22 gives 168, clear of the last edit, which ends
    // at 160.
    const int buttons = t.cy - kMargin - 22;
    t.items.push_back({"Button", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kMargin, buttons, 70,
                       22, IDOK});
    t.items.push_back({"Button", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, t.cx - kMargin - 70, buttons, 70,
                       22, IDCANCEL});
    return t;
}

}  // namespace

// An index out of range gives 0, the same value as the black first entry.
COLORREF ChooserBasicColour(int index) { return index >= 0 && index < CC_COLOURS ? kBasic[index] : 0; }

BOOL ChooseColorA(CHOOSECOLORA* choice) {
    if (!choice || choice->lStructSize != sizeof(CHOOSECOLORA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The dialog is modal, so this local outlives every use ChooserProc makes of its address.
    Chooser state{choice, (choice->Flags & CC_RGBINIT) ? choice->rgbResult : RGB(0, 0, 0)};
    const LONG_PTR result = user::DialogBoxFrom(ChooserTemplate(), choice->hwndOwner, ChooserProc,
                                                reinterpret_cast<LPARAM>(&state));
    // Any result other than IDOK counts as no choice made.
    return result == IDOK ? TRUE : FALSE;
}

}  // namespace win
