// The data-disc locator, its start-up installation and its answer to the files opened.
#include "app/datadisc.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/datasearch.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "core/resmanager.h"
#include "platform/win/kernel.h"

namespace {

constexpr char kDiscMarker[] = "AutoRun.gsv";
constexpr char kPublisherIni[] = "Palmek.ini";
constexpr const char* kMediaExtensions[] = {".wav", ".mid", ".avi", ".mov"};

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Opening it straight from the disk: a volume member of the same name must
// not count as the disc.
bool OpensForReading(const char* path) {
    win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                                        win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) return false;
    win::CloseHandle(file);
    return true;
}

bool ScanDrives(char* letter) {
    for (char c = 'A'; c <= 'Z'; ++c) {
        const char root[] = {c, ':', '\\', '\0'};
        if (win::GetDriveTypeA(root) != win::DRIVE_CDROM) continue;
        char marker[32];
        std::snprintf(marker, sizeof marker, "%c:\\Files\\%s", c, kDiscMarker);
        if (!OpensForReading(marker)) continue;
        *letter = c;
        return true;
    }
    return false;
}

// Only a value that is already there is replaced.
void RecordDiscFolder(const char* folder) {
    if (GetIniString(nullptr, "CDPath", "", nullptr)[0] != '\0') PutIniString(nullptr, "CDPath", folder, nullptr);
    if (GetIniString(nullptr, "CDPath", "", kPublisherIni)[0] != '\0')
        PutIniString(nullptr, "CDPath", folder, kPublisherIni);
    if (GetConfigStoreString("CDPath")[0] != '\0') PutConfigStoreString("CDPath", folder);
}

// InstallDataDiscHandler has run: the start-up has placed the data.
bool gHandlerInstalled = false;

bool IsMediaName(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) return false;
    for (const char* ext : kMediaExtensions)
        if (strcasecmp(dot, ext) == 0) return true;
    return false;
}

}  // namespace

const char* LocateDataDisc(i32 mode) {
    static char root[win::MAX_PATH];
    char saved[win::MAX_PATH] = {};
    const win::DWORD savedLength = win::GetCurrentDirectoryA(sizeof saved, saved);

    char letter = '\0';
    bool found = false;
    if (mode <= 1) {
        const char* path = FindFile(kDiscMarker);
        if (path != nullptr && IsDriveLetter(path[0]) && path[1] == ':') {
            letter = path[0];
            found = true;
        }
    }
    if (!found && mode != 0) found = ScanDrives(&letter);

    const char* answer = nullptr;
    if (found) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "%c:\\Files", letter);
        RecordDiscFolder(folder);
        std::snprintf(root, sizeof root, "%c:\\", letter);
        answer = root;
    }
    if (savedLength > 0 && savedLength < sizeof saved) win::SetCurrentDirectoryA(saved);
    return answer;
}

void InstallDataDiscHandler() {
    CloseVolume(kDataVolumeId);
    LocateDataDisc(1);
    for (i32 i = 1;; ++i) {
        const char* place = GetDataSearchPath(i);
        if (place == nullptr) break;
        if (place[0] == '\0') continue;
        const std::string copy = place;  // the next lookup reuses the buffer
        OpenVolume(copy.c_str(), kDataVolumeId);
    }
    gHandlerInstalled = true;
}

int RequestDataDisc(const char* name, const char* /*mode*/) {
    // The scan opens files and volumes itself, which call back here.
    static bool busy = false;
    if (!gHandlerInstalled || busy || name == nullptr || !IsMediaName(name) || FileExists(name, false)) return 0;
    busy = true;
    if (const char* root = LocateDataDisc(2)) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "%c:\\Files", root[0]);
        OpenVolume(folder, kDataVolumeId);
    }
    busy = false;
    return 0;
}
