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

FixedResources<layer::CursorImage>& TheCursors() {
    static FixedResources<layer::CursorImage> cursors(kHandleBase);
    return cursors;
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
    const int serial = TheCursors().Serial(module, name);
    if (serial == 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(TheCursors().HandleValue(serial));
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
    user::TheCursors().Put(module, name, image);
    return true;
}

int ProgramCursorId(HCURSOR cursor) {
    const int serial = user::TheCursors().SerialOf(cursor);
    return serial ? kProgramCursorFirst + serial : 0;
}

bool ProgramCursorImage(int id, CursorImage* image) {
    if (id <= kProgramCursorFirst) return false;
    const CursorImage* found = user::TheCursors().BySerial(id - kProgramCursorFirst);
    if (!found) return false;
    if (image) *image = *found;
    return true;
}

}  // namespace layer
}  // namespace win
