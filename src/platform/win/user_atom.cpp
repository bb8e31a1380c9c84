// The atom table and the global atom calls.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win {
namespace user {
namespace {

// One slot of the table. A refs of 0 marks it free for reuse, though the old name stays in it
// until then.
struct Atom {
    std::string name;
    int refs = 0;
};
std::vector<Atom>& Atoms() {
    // An atom's number is its index here: slot 0 is 0xC000, slot 5 is 0xC005. Erasing a slot would
    // renumber the atoms after it, so slots are only marked free.
    static std::vector<Atom>* atoms = new std::vector<Atom>;
    return *atoms;
}
constexpr ATOM kFirstStringAtom = 0xC000;


}  // namespace

// A name "#123" stands for the integer atom 123.
bool IntegerAtomName(LPCSTR name, ATOM* atom) {
    if (name[0] != '#' || name[1] == '\0') return false;
    unsigned long v = 0;
    for (const char* p = name + 1; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<unsigned long>(*p - '0');
        // Tested at each digit, so v cannot overflow on a long name. "#49152" equals 0xC000, fails
        // here and is then handled as a string name.
        if (v >= kFirstStringAtom) return false;
    }
    *atom = static_cast<ATOM>(v);
    // "#0" fails too, since 0 is the answer for "no atom".
    return v != 0;
}

ATOM FindAtom(LPCSTR name) {
    if (!name) return 0;
    if (IS_INTRESOURCE(name)) return LOWORD(reinterpret_cast<ULONG_PTR>(name));
    ATOM integer = 0;
    if (IntegerAtomName(name, &integer)) return integer;
    auto& atoms = Atoms();
    // Free slots still hold their old names; without the refs test a deleted atom would be found
    // again.
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i].refs > 0 && SameText(atoms[i].name, name)) return static_cast<ATOM>(kFirstStringAtom + i);
    return 0;
}

ATOM AddAtom(LPCSTR name) {
    if (!name) return 0;
    if (IS_INTRESOURCE(name)) return LOWORD(reinterpret_cast<ULONG_PTR>(name));
    ATOM integer = 0;
    if (IntegerAtomName(name, &integer)) return integer;
    if (std::strlen(name) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& atoms = Atoms();
    if (ATOM found = FindAtom(name)) {
        // Integer names have returned above, so FindAtom matched a slot and the subtraction gives
        // a valid index.
        ++atoms[found - kFirstStringAtom].refs;
        return found;
    }
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i].refs == 0) {
            atoms[i] = Atom{name, 1};
            return static_cast<ATOM>(kFirstStringAtom + i);
        }
    // With 0x3FFF slots the last atom is 0xC000 + 0x3FFE = 0xFFFE, which still fits a 16-bit ATOM.
    if (atoms.size() >= 0x3FFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    atoms.push_back(Atom{name, 1});
    return static_cast<ATOM>(kFirstStringAtom + atoms.size() - 1);
}

// Undoes one AddAtom: a name added twice is still found after the first call. Integer atoms occupy
// no slot, so there is nothing to release.
void DeleteAtom(ATOM atom) {
    if (atom < kFirstStringAtom) return;
    auto& atoms = Atoms();
    const std::size_t i = atom - kFirstStringAtom;
    if (i < atoms.size() && atoms[i].refs > 0) --atoms[i].refs;
}

}  // namespace user

using namespace user;

// ---- atoms ------------------------------------------------------------------

ATOM GlobalAddAtomA(LPCSTR name) { return AddAtom(name); }

ATOM GlobalFindAtomA(LPCSTR name) {
    const ATOM atom = FindAtom(name);
    if (!atom) SetLastError(ERROR_FILE_NOT_FOUND);
    return atom;
}

ATOM GlobalDeleteAtom(ATOM atom) {
    DeleteAtom(atom);
    return 0;
}

UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::string name;
    if (atom == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (atom < kFirstStringAtom) {
        name = "#" + std::to_string(atom);
    } else {
        const auto& atoms = Atoms();
        const std::size_t i = atom - kFirstStringAtom;
        if (i >= atoms.size() || atoms[i].refs == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        name = atoms[i].name;
    }
    // One byte is kept for the NUL: "#123" with size 3 is cut to "#1" and the answer is 2.
    const int n = std::min<int>(static_cast<int>(name.size()), size - 1);
    std::memcpy(buffer, name.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

}  // namespace win
