// The data search places, read from the settings each time they are asked for.
#include "app/datasearch.h"

#include <cstring>

#include "applib/settings.h"
#include "platform/win/types.h"

namespace {

constexpr char kPublisherIni[] = "Palmek.ini";

}  // namespace

const char* GetConfigStoreString(const char* key) { return gConfig.GetString(nullptr, key, ""); }

bool PutConfigStoreString(const char* key, const char* value) { return gConfig.PutString(nullptr, key, value); }

const char* GetDataSearchPath(i32 i) {
    static char place[win::MAX_PATH];
    const char* value = nullptr;
    switch (i) {
        case 1: value = "."; break;
        case 2: value = GetIniString(nullptr, "InstallPath", "", nullptr); break;
        case 3: value = GetIniString(nullptr, "CDPath", "", nullptr); break;
        case 4: value = GetIniString(nullptr, "InstallPath", "", kPublisherIni); break;
        case 5: value = GetIniString(nullptr, "CDPath", "", kPublisherIni); break;
        case 6: value = GetConfigStoreString("InstallPath"); break;
        case 7: value = GetConfigStoreString("CDPath"); break;
        default: return nullptr;
    }
    // A cut path would name another folder: one that does not fit is no place.
    const std::size_t length = value != nullptr ? std::strlen(value) : 0;
    if (length >= sizeof place) {
        place[0] = '\0';
    } else {
        std::memcpy(place, value != nullptr ? value : "", length + 1);
    }
    return place;
}
