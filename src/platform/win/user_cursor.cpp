// Cursors compiled into a module (the program's own): registered with the
// layer, loaded by name or number, and handed to the hosts as numbers with
// their pictures.
#include <map>
#include <string>
#include <utility>

#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/user_internal.h"
#include "platform/win/user_layer.h"
#include "platform/win/userdirs.h"

namespace win {
namespace user {
namespace {

// Handles of program cursors: kHandleBase + serial, apart from the system
// cursors' and icons' handles (0x20000 and 0x30000 + their numbers). A serial
// is given once per registered cursor and never again.
constexpr std::uintptr_t kHandleBase = 0x50000;
constexpr int kLargestSide = 256;

struct OwnCursor {
    int serial = 0;
    layer::CursorImage image;
};

struct Cursors {
    std::map<std::pair<std::uintptr_t, std::string>, OwnCursor> byName;
    std::map<int, const OwnCursor*> bySerial;
    int nextSerial = 1;
};

Cursors& TheCursors() {
    static Cursors cursors;
    return cursors;
}

HCURSOR HandleOf(int serial) { return reinterpret_cast<HCURSOR>(kHandleBase + static_cast<std::uintptr_t>(serial)); }

const OwnCursor* FindByHandle(HCURSOR cursor) {
    const auto value = reinterpret_cast<std::uintptr_t>(cursor);
    if (value <= kHandleBase) return nullptr;
    const auto found = TheCursors().bySerial.find(static_cast<int>(value - kHandleBase));
    return found == TheCursors().bySerial.end() ? nullptr : found->second;
}

}  // namespace

std::uintptr_t ResourceModuleKey(HMODULE module) {
    return reinterpret_cast<std::uintptr_t>(module ? module : layer::ProgramModule());
}

std::string ResourceNameKey(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    std::string key = name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

HCURSOR LoadProgramCursor(HMODULE module, LPCSTR name) {
    const auto found = name ? TheCursors().byName.find({ResourceModuleKey(module), ResourceNameKey(name)})
                            : TheCursors().byName.end();
    if (found == TheCursors().byName.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return HandleOf(found->second.serial);
}

}  // namespace user

namespace layer {

bool RegisterCursorResource(HMODULE module, LPCSTR name, const CursorImage& image) {
    if (!name || image.width < 1 || image.height < 1 || image.width > user::kLargestSide ||
        image.height > user::kLargestSide)
        return false;
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return false;
    if (image.hotX < 0 || image.hotY < 0 || image.hotX >= image.width || image.hotY >= image.height) return false;
    user::Cursors& cursors = user::TheCursors();
    user::OwnCursor& own = cursors.byName[{user::ResourceModuleKey(module), user::ResourceNameKey(name)}];
    if (own.serial == 0) {
        own.serial = cursors.nextSerial++;
        cursors.bySerial[own.serial] = &own;
    }
    own.image = image;
    return true;
}

int ProgramCursorId(HCURSOR cursor) {
    const user::OwnCursor* own = user::FindByHandle(cursor);
    return own ? kProgramCursorFirst + own->serial : 0;
}

bool ProgramCursorImage(int id, CursorImage* image) {
    if (id <= kProgramCursorFirst) return false;
    const auto found = user::TheCursors().bySerial.find(id - kProgramCursorFirst);
    if (found == user::TheCursors().bySerial.end()) return false;
    if (image) *image = found->second->image;
    return true;
}

}  // namespace layer
}  // namespace win
