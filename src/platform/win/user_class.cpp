// Window classes: the system classes and the ones the program registers.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win {
namespace user {

// Takes either a name or a class atom passed in the low word of the pointer. The IS_INTRESOURCE
// test must come first, because such a value cannot be read as text.
Class* FindClass(LPCSTR name) {
    if (!name) return nullptr;
    for (auto& c : S().classes) {
        if (IS_INTRESOURCE(name)) {
            if (c->atom == LOWORD(reinterpret_cast<ULONG_PTR>(name))) return c.get();
        } else if (SameText(c->name, name)) {
            return c.get();
        }
    }
    return nullptr;
}

namespace {

// A new class at the end of the list, with the next atom.
Class& NewClass(State& s, const char* name, UINT style, WNDPROC proc, int wndExtra) {
    // Each class is a separate heap object, so pointers to it, such as a window's cls, stay valid
    // when the list grows. Atoms come from a counter and are not handed out again after a class is
    // unregistered.
    auto c = std::make_unique<Class>();
    c->atom = s.nextClassAtom++;
    c->name = name;
    c->style = style;
    c->proc = proc;
    c->wndExtra = wndExtra;
    s.classes.push_back(std::move(c));
    return *s.classes.back();
}

}  // namespace

void AddSystemClass(State& s, const char* name, UINT style, WNDPROC proc, int wndExtra, LPCSTR cursor) {
    Class& c = NewClass(s, name, style, proc, wndExtra);
    c.cursor = LoadCursorA(nullptr, cursor);
    // Keeps UnregisterClassA from removing the class.
    c.system = true;
}

}  // namespace user

using namespace user;

// ---- classes ----------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* wc) {
    // An integer name is refused because the class keeps its name as text; the test also guards
    // the read of the first character.
    if (!wc || !wc->lpszClassName || (!IS_INTRESOURCE(wc->lpszClassName) && !wc->lpszClassName[0]) ||
        wc->cbWndExtra < 0 || wc->cbClsExtra < 0 || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // System classes are in the same list, so their names are taken too.
    if (FindClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    Class& c = NewClass(S(), wc->lpszClassName, wc->style, wc->lpfnWndProc, wc->cbWndExtra);
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.cursor = wc->hCursor;
    c.brush = wc->hbrBackground;
    // A text menu name is copied, so the caller's buffer may go away after the call; menuName then
    // points into the class itself. An integer id is kept as the pointer value.
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        c.menuNameCopy = wc->lpszMenuName;
        c.menuName = c.menuNameCopy.c_str();
    } else {
        c.menuName = wc->lpszMenuName;
    }
    return c.atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    Class* c = FindClass(className);
    if (!c || c->system) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Erasing the class frees it, which would leave the cls pointers of its windows dangling.
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& list = S().classes;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const std::unique_ptr<Class>& x) { return x.get() == c; }),
               list.end());
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc) {
    Class* c = FindClass(className);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = 0;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->brush;
    // Points to the class's own copy when the menu has a text name, so it is valid only while the
    // class is registered.
    wc->lpszMenuName = c->menuName;
    // A lookup by atom has no text to give back, so the stored name is used; otherwise the caller
    // gets its own pointer.
    wc->lpszClassName = IS_INTRESOURCE(className) ? c->name.c_str() : className;
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR buffer, int size) {
    Window* w = Check(window);
    if (!w || !w->cls || !buffer || size <= 0) return 0;
    // Room is left for the NUL: "Button" with size 4 becomes "But", and 3 is returned.
    const int n = std::min<int>(static_cast<int>(w->cls->name.size()), size - 1);
    std::memcpy(buffer, w->cls->name.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}
}  // namespace win
