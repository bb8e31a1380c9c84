// What a window carries besides its place: its window words, properties and
// text.
#include <cstring>

#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win {

using namespace user;

// ---- window words -----------------------------------------------------------

LONG_PTR GetWindowLongA(HWND window, int index) {
    Window* w = Check(window);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        // One index serves two links: a child answers with its parent, other windows with their
        // owner.
        case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? H(w->parent) : H(w->owner));
        case GWL_ID: return w->id;
        // Passing through the signed LONG sign-extends the style, so 0x80000000 comes back
        // negative where LONG_PTR is wider.
        case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
        case GWL_USERDATA: return w->userData;
        default: break;
    }
    // The index is a byte offset into the extra bytes, and a whole LONG_PTR must fit: with 8-byte
    // values and 16 extra bytes, 8 is the last valid offset. Negatives are tested first because
    // the cast would wrap them: -4 plus 8 gives 4 and would pass.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR v = 0;
    // Copied bytewise because the offset need not be aligned for a LONG_PTR.
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value) {
    Window* w = Check(window);
    if (!w || w == S().desktop) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWL_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWL_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWL_HWNDPARENT: {
            if (w->style & WS_CHILD) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            old = reinterpret_cast<LONG_PTR>(H(w->owner));
            Window* owner = Find(reinterpret_cast<HWND>(value));
            // A handle that Find does not know clears the owner. The check after this keeps a
            // window from owning itself.
            w->owner = owner ? TopLevelOf(owner) : nullptr;
            if (w->owner == w) w->owner = nullptr;
            return old;
        }
        case GWL_ID:
            old = w->id;
            w->id = value;
            return old;
        case GWL_USERDATA:
            old = w->userData;
            w->userData = value;
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
            // The window procedure gets the address of this struct and may alter styleNew; what it
            // leaves there is what gets stored.
            STYLESTRUCT ss{field, static_cast<DWORD>(value)};
            old = static_cast<LONG_PTR>(static_cast<LONG>(field));
            Send(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
            // The handler may have destroyed the window, which would leave w and field dangling,
            // so both are looked up afresh. The old style was saved before the message for this
            // return.
            w = Find(window);
            if (!w) return old;
            (index == GWL_STYLE ? w->style : w->exStyle) = ss.styleNew;
            // Sent after the store, so a handler that asks for the style sees the new one.
            Send(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
            return old;
        }
        default: break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

// ---- properties -------------------------------------------------------------

BOOL SetPropA(HWND window, LPCSTR name, HANDLE data) {
    Window* w = Check(window);
    if (!w || !name) return FALSE;
    // Looked up without adding, so replacing a property's value takes no second atom reference.
    const ATOM known = FindAtom(name);
    if (known)
        for (auto& [atom, value] : w->props)
            if (atom == known) {
                value = data;
                return TRUE;
            }
    // Each entry in props holds one atom reference, which RemovePropA gives back with DeleteAtom.
    const ATOM atom = AddAtom(name);
    if (!atom) return FALSE;
    w->props.emplace_back(atom, data);
    return TRUE;
}

HANDLE GetPropA(HWND window, LPCSTR name) {
    Window* w = Find(window);
    const ATOM atom = FindAtom(name);
    if (!w || !atom) return nullptr;
    for (auto& [a, value] : w->props)
        if (a == atom) return value;
    // A missing property and one stored with a null value look the same to the caller.
    return nullptr;
}

HANDLE RemovePropA(HWND window, LPCSTR name) {
    Window* w = Find(window);
    const ATOM atom = FindAtom(name);
    if (!w || !atom) return nullptr;
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (it->first == atom) {
            // Saved first, since erase invalidates the iterator; the return below ends the loop
            // before it is used again.
            HANDLE value = it->second;
            w->props.erase(it);
            DeleteAtom(atom);
            return value;
        }
    return nullptr;
}

// ---- text -------------------------------------------------------------------

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (!Check(window)) return FALSE;
    // The text travels as a message, so the window's procedure decides how it is kept and whether
    // the call succeeds.
    return Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Terminated up front, so the caller has an empty string if the window check fails or the
    // handler writes nothing.
    buffer[0] = '\0';
    if (!Check(window)) return 0;
    return static_cast<int>(Send(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
    if (!Check(window)) return 0;
    return static_cast<int>(Send(window, WM_GETTEXTLENGTH, 0, 0));
}
}  // namespace win
