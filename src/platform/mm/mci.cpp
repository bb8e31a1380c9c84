/*
 * Carries out textual MCI commands for a table of open sequencer devices. mciSendStringA lets the
 * hook refuse a command, splits it into words and hands them to the handler for the first word,
 * which checks its arguments and returns 0 or an MCIERR_ code. Open adds a device to the table;
 * the other handlers look it up there by name, so a device must be opened before it can be played,
 * stopped, queried or closed by name. The table and the hook are shared without a lock.
 */
#include "platform/mm/mci.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/mm/mm_layer.h"
#include "platform/mm/sequencer.h"
#include "platform/win/win_layer.h"

namespace win {
namespace {

// An open device: the sequencer alone (no song) or with a file.
struct Device {
    // Together with Same this is the key of the table: Open refuses a name already present in any
    // letter case.
    std::string name;  // the alias, else what was opened
    // Null when the device was opened without a file; Play, Stop and Status each test for that.
    std::unique_ptr<mm::Sequencer> song;
};
// The table owns the devices. Each is allocated separately, so a Device* from Find survives growth
// of the vector, but not the closing of that device.
std::vector<std::unique_ptr<Device>> devices;
layer::MciCommandHook commandHook = nullptr;

// The lengths are compared first, which keeps the loop inside both strings. The casts matter
// because tolower is undefined for negative char values.
bool Same(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Splits the command into words; quoted words keep their blanks.
MCIERROR Split(const char* command, std::vector<std::string>* words) {
    const char* p = command;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') return 0;
        std::string word;
        // A quote counts only at the start of a word: sequencer!"my song.mid" splits at the blank,
        // whereas "sequencer!my song.mid" stays one word. An empty pair of quotes gives an empty
        // word.
        if (*p == '"') {
            const char* end = std::strchr(p + 1, '"');
            if (end == nullptr) return MCIERR_NO_CLOSING_QUOTE;
            word.assign(p + 1, end);
            p = end + 1;
        } else {
            while (*p != '\0' && *p != ' ' && *p != '\t') word += *p++;
        }
        words->push_back(std::move(word));
    }
}

Device* Find(const std::string& name) {
    for (const std::unique_ptr<Device>& d : devices)
        if (Same(d->name, name.c_str())) return d.get();
    return nullptr;
}

bool ReadWholeFile(const std::string& hostPath, std::vector<std::uint8_t>* bytes) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

MCIERROR Open(const std::vector<std::string>& w) {
    if (w.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
    const std::string& spec = w[1];
    const std::size_t bang = spec.find('!');
    // Without a '!' bang is npos, and substr then yields the whole word.
    const std::string type = spec.substr(0, bang);
    if (!Same(type, "sequencer")) return MCIERR_INVALID_DEVICE_NAME;
    std::string name = spec;
    bool aliased = false;
    for (std::size_t i = 2; i < w.size(); ++i) {
        if (!Same(w[i], "alias")) return MCIERR_UNRECOGNIZED_KEYWORD;
        if (i + 1 >= w.size()) return MCIERR_MISSING_STRING_ARGUMENT;
        name = w[++i];
        aliased = true;
    }
    // Without an alias the name is the whole spec, so "sequencer!a.mid" must be addressed by
    // exactly that text.
    if (Find(name)) return aliased ? MCIERR_DUPLICATE_ALIAS : MCIERR_DEVICE_OPEN;
    auto device = std::make_unique<Device>();
    device->name = name;
    if (bang != std::string::npos) {
        const std::string file = spec.substr(bang + 1);
        if (file.empty()) return MCIERR_FILENAME_REQUIRED;
        // Only devices holding a song block a second file; a bare sequencer does not.
        for (const std::unique_ptr<Device>& d : devices)
            if (d->song) return MCIERR_SEQ_PORT_INUSE;
        const std::string hostPath = layer::HostPath(file.c_str());
        std::vector<std::uint8_t> bytes;
        if (hostPath.empty() || !ReadWholeFile(hostPath, &bytes)) return MCIERR_FILE_NOT_FOUND;
        smf::Song song;
        std::string error;
        if (!smf::ReadSong(bytes.data(), bytes.size(), &song, &error)) return MCIERR_INVALID_FILE;
        device->song = std::make_unique<mm::Sequencer>(std::move(song));
    }
    // The device enters the table last, so a failed open leaves the table as it was.
    devices.push_back(std::move(device));
    return 0;
}

MCIERROR Close(const std::vector<std::string>& w) {
    if (w.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
    if (w.size() > 2) return MCIERR_UNRECOGNIZED_KEYWORD;
    if (Same(w[1], "all")) {
        devices.clear();
        return 0;
    }
    for (auto it = devices.begin(); it != devices.end(); ++it) {
        if (Same((*it)->name, w[1].c_str())) {
            devices.erase(it);
            return 0;
        }
    }
    return MCIERR_INVALID_DEVICE_NAME;
}

MCIERROR ParseMs(const std::string& word, DWORD* ms) {
    // Ten digits at most keep the sum far inside 64 bits; the later check then accepts 4294967295
    // and refuses 4294967296. Signs are refused as non-digits.
    if (word.empty() || word.size() > 10) return MCIERR_BAD_INTEGER;
    std::uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return MCIERR_BAD_INTEGER;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu) return MCIERR_BAD_INTEGER;
    *ms = static_cast<DWORD>(v);
    return 0;
}

MCIERROR Play(const std::vector<std::string>& w) {
    if (w.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
    Device* d = Find(w[1]);
    if (d == nullptr) return MCIERR_INVALID_DEVICE_NAME;
    DWORD from = 0;
    for (std::size_t i = 2; i < w.size(); ++i) {
        if (!Same(w[i], "from")) return MCIERR_UNRECOGNIZED_KEYWORD;
        if (i + 1 >= w.size()) return MCIERR_MISSING_PARAMETER;
        if (MCIERROR e = ParseMs(w[++i], &from)) return e;
    }
    // Tested after the arguments, so a bad keyword or number is reported first even for a device
    // without a file.
    if (!d->song) return MCIERR_NONAPPLICABLE_FUNCTION;
    if (from > d->song->LengthMs()) return MCIERR_OUTOFRANGE;
    d->song->Play(from);
    return 0;
}

MCIERROR Stop(const std::vector<std::string>& w) {
    if (w.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
    if (w.size() > 2) return MCIERR_UNRECOGNIZED_KEYWORD;
    Device* d = Find(w[1]);
    if (d == nullptr) return MCIERR_INVALID_DEVICE_NAME;
    // Stopping a device without a file succeeds and does nothing, unlike playing one.
    if (d->song) d->song->Stop();
    return 0;
}

MCIERROR Status(const std::vector<std::string>& w, std::string* answer) {
    if (w.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
    Device* d = Find(w[1]);
    if (d == nullptr) return MCIERR_INVALID_DEVICE_NAME;
    if (w.size() < 3) return MCIERR_MISSING_PARAMETER;
    if (w.size() > 3 || !Same(w[2], "mode")) return MCIERR_UNRECOGNIZED_KEYWORD;
    *answer = d->song && d->song->Playing() ? "playing" : "stopped";
    return 0;
}

}  // namespace

MCIERROR mciSendStringA(LPCSTR command, LPSTR returnString, UINT returnLength, HWND) {
    // Cleared before anything can fail, so an error leaves an empty string rather than old text.
    if (returnString != nullptr && returnLength > 0) returnString[0] = '\0';
    if (command == nullptr) return MCIERR_MISSING_COMMAND_STRING;
    if (commandHook != nullptr)
        if (MCIERROR e = commandHook(command)) return e;
    std::vector<std::string> w;
    if (MCIERROR e = Split(command, &w)) return e;
    if (w.empty()) return MCIERR_MISSING_COMMAND_STRING;
    std::string answer;
    MCIERROR result;
    if (Same(w[0], "open")) result = Open(w);
    else if (Same(w[0], "close")) result = Close(w);
    else if (Same(w[0], "play")) result = Play(w);
    else if (Same(w[0], "stop")) result = Stop(w);
    else if (Same(w[0], "status")) result = Status(w, &answer);
    else return MCIERR_UNRECOGNIZED_COMMAND;
    if (result != 0 || returnString == nullptr || answer.empty()) return result;
    // "playing" needs 8 characters with its NUL; with a returnLength of 7 the command fails and
    // the buffer stays empty.
    if (answer.size() + 1 > returnLength) return MCIERR_PARAM_OVERFLOW;
    std::memcpy(returnString, answer.c_str(), answer.size() + 1);
    return 0;
}

namespace layer {

void SetMciCommandHook(MciCommandHook hook) { commandHook = hook; }

}  // namespace layer
}  // namespace win
