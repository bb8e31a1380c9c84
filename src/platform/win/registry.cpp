// The registry store: a tree of keys (sub-keys kept in alphabetical order
// without letter case) and values (in the order they were made), loaded from
// its file on first use and written back, through a temporary file flushed
// and renamed over it, after every change. An open key handle names a key
// path and the access it was opened with.
//
// Store file (text, one record a line):
//   KOVRA3D REGISTRY 1
//   K <key path>                       a key; components joined by '\'
//   V "<value name>" <type> =<hex>     a value of the last key
// Names escape bytes up to ' ', from 0x7F, and '%', '"', '\' as %XX.
#include "platform/win/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/userdirs.h"
#include "platform/win/userdirs_internal.h"

namespace win {
namespace {

// Carries out the Win32 registry calls on an in-memory tree that mirrors one text file. Each call
// that reads or edits the tree builds a KeyCall, which takes the lock, loads the tree if needed
// and turns the handle into a path and a node. An editing call copies the whole tree first,
// changes the live one, then hands the copy to Commit, which saves or puts the copy back. Handles
// hold paths rather than pointers, so they survive moved nodes, an undone change and a reload. A
// name's position here is its handle value minus 0x80000000, so the order must stay.
constexpr const char* kRootNames[] = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};
constexpr int kRootCount = static_cast<int>(sizeof kRootNames / sizeof kRootNames[0]);
constexpr const char* kHeader = "KOVRA3D REGISTRY 1";

// Generic access bits a caller may pass; Rights turns them into key rights, so they are not stored
// with a handle.
constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;

struct RegValue {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// A node owns its whole subtree by value, so copying one copies everything below it; the undo
// copies rely on this. Pointers to nodes go stale when a sibling is inserted or erased.
struct RegKey {
    std::string name;
    std::vector<RegKey> keys;  // sorted by UpperName
    std::vector<RegValue> values;
};

using KeyPath = std::vector<std::string>;

// The path is looked up again on each call. A handle whose key was deleted therefore works again
// once a key with the same path is made.
struct OpenKey {
    KeyPath path;
    REGSAM access = 0;
};

using KeyHandle = handles::Handle<handles::Kind::RegistryKey>;

// Guarded by StoreMutex. The handle table sits beside the tree, not in it, so replacing `top`
// leaves open handles in place.
struct Store {
    bool loaded = false;
    RegKey top;  // its sub-keys are the roots
    handles::HandleTable<OpenKey, handles::Kind::RegistryKey> handles;
};

std::mutex& StoreMutex() {
    static std::mutex mutex;
    return mutex;
}

Store& TheStore() {
    static Store store;
    return store;
}

// ---- names -------------------------------------------------------------------------

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Changes only the ASCII letters a to z; other bytes stay as they are. This must agree with
// SameName, or sorting and lookup would disagree on which names are equal.
std::string UpperName(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) c = Upper(c);
    return upper;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

// Empty components are dropped, so "\A\\B\" gives {A, B}. A null or empty sub-key gives an empty
// path, which makes callers work on the handle's own key.
KeyPath SplitPath(const char* subKey) {
    KeyPath parts;
    if (!subKey) return parts;
    std::string_view rest(subKey);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('\\');
        const std::string_view part = rest.substr(0, slash);
        if (!part.empty()) parts.emplace_back(part);
        // Without this exit, npos + 1 would wrap to 0 and the last component would be read again
        // without end.
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return parts;
}

// ---- the tree ----------------------------------------------------------------------

RegKey* FindChild(RegKey& parent, std::string_view name) {
    for (RegKey& child : parent.keys) {
        if (SameName(child.name, name)) return &child;
    }
    return nullptr;
}

// Inserts before the first sibling whose upper-cased name is greater: "beta" lands between "Alpha"
// and "GAMMA". It does not look for duplicates, so callers try FindChild first. The returned
// reference holds only until the parent's key list changes again.
RegKey& AddChild(RegKey& parent, std::string_view name) {
    const std::string upper = UpperName(name);
    auto at = std::find_if(parent.keys.begin(), parent.keys.end(),
                           [&](const RegKey& key) { return UpperName(key.name) > upper; });
    RegKey key;
    key.name = std::string(name);
    return *parent.keys.insert(at, std::move(key));
}

// An empty path gives `top` itself; the first missing component gives null.
RegKey* Walk(RegKey& top, const KeyPath& path) {
    RegKey* key = &top;
    for (const std::string& part : path) {
        key = FindChild(*key, part);
        if (!key) return nullptr;
    }
    return key;
}

RegValue* FindValue(RegKey& key, std::string_view name) {
    for (RegValue& value : key.values) {
        if (SameName(value.name, name)) return &value;
    }
    return nullptr;
}

// Adds only the roots that are absent, so predefined handles resolve even with an empty or partial
// store file.
void EnsureRoots(RegKey& top) {
    for (const char* name : kRootNames) {
        if (!FindChild(top, name)) AddChild(top, name);
    }
}

// ---- the store file --------------------------------------------------------------------

std::string Escape(std::string_view name) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        // Unsigned, because a negative char would fail the 0x7F test and give a wrong index into
        // the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '%' || c == '"' || c == '\\') {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns false for a '%' without two hex digits after it; `out` may then hold a partial name.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: for "%41" at i = 0, 2 < 3 passes, while "%4"
        // fails.
        if (i + 2 >= text.size()) return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

// `path` must already be escaped. Values are written before the sub-keys, because a V line belongs
// to the K line last read; after a child's K line they would land in the child.
void WriteKey(std::string& out, const RegKey& key, const std::string& path) {
    out += "K " + path + "\n";
    static const char* digits = "0123456789abcdef";
    for (const RegValue& value : key.values) {
        out += "V \"" + Escape(value.name) + "\" " + std::to_string(value.type) + " =";
        for (BYTE byte : value.data) {
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
        }
        out += "\n";
    }
    for (const RegKey& child : key.keys) WriteKey(out, child, path + "\\" + Escape(child.name));
}

// Each single blank separates, so two in a row give an empty token and change the count that
// ParseStore checks. At least one token comes back, even for an empty line.
std::vector<std::string_view> SplitBlanks(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t blank = line.find(' ', start);
        tokens.push_back(line.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    return tokens;
}

// Reads the store text into `top`; false when it is damaged.
bool ParseStore(const std::string& text, RegKey& top) {
    std::size_t start = 0;
    bool first = true;
    RegKey* current = nullptr;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // Accepts a file whose lines end in CR LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            if (line != kHeader) return false;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        const std::vector<std::string_view> tokens = SplitBlanks(line);
        if (tokens[0] == "K" && tokens.size() == 2) {
            KeyPath path;
            for (std::string_view rest = tokens[1];;) {
                const std::size_t slash = rest.find('\\');
                std::string part;
                // Splits at '\' before unescaping, so an escaped backslash (%5C) stays inside its
                // component. An empty component counts as damage here, whereas SplitPath skips it.
                if (!Unescape(rest.substr(0, slash), part) || part.empty()) return false;
                path.push_back(std::move(part));
                if (slash == std::string_view::npos) break;
                rest.remove_prefix(slash + 1);
            }
            if (std::none_of(std::begin(kRootNames), std::end(kRootNames),
                             [&](const char* root) { return SameName(root, path[0]); })) {
                return false;
            }
            // Walks down from the top for each K line instead of keeping older pointers, since
            // AddChild can move nodes. Missing parents are made on the way, and a repeated K line
            // returns to the existing key.
            current = &top;
            for (const std::string& part : path) {
                RegKey* child = FindChild(*current, part);
                current = child ? child : &AddChild(*current, part);
            }
        } else if (tokens[0] == "V" && tokens.size() == 4 && current) {
            const std::string_view quoted = tokens[1];
            const std::string_view type = tokens[2];
            const std::string_view hex = tokens[3];
            if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
            std::string name;
            if (!Unescape(quoted.substr(1, quoted.size() - 2), name)) return false;
            // Ten digits hold the largest DWORD, 4294967295, and cannot overflow the 64-bit sum;
            // larger ten-digit numbers are refused below.
            if (type.empty() || type.size() > 10) return false;
            unsigned long long typeValue = 0;
            for (char c : type) {
                if (c < '0' || c > '9') return false;
                typeValue = typeValue * 10 + static_cast<unsigned>(c - '0');
            }
            if (typeValue > 0xFFFFFFFFull) return false;
            // The '=' keeps this field from being empty when a value has no data. After it the hex
            // digits must come in pairs: "=6100" gives the bytes 0x61 and 0x00.
            if (hex.empty() || hex[0] != '=' || (hex.size() - 1) % 2 != 0) return false;
            std::vector<BYTE> data;
            for (std::size_t i = 1; i < hex.size(); i += 2) {
                const int high = HexDigit(hex[i]);
                const int low = HexDigit(hex[i + 1]);
                if (high < 0 || low < 0) return false;
                data.push_back(static_cast<BYTE>(high * 16 + low));
            }
            // A name that occurs twice in one key keeps its first position and takes the later
            // type and data.
            RegValue* value = FindValue(*current, name);
            if (!value) {
                current->values.push_back(RegValue{});
                value = &current->values.back();
                value->name = std::move(name);
            }
            value->type = static_cast<DWORD>(typeValue);
            value->data = std::move(data);
        } else {
            return false;
        }
    }
    // `first` is still set when no header line was read, so an empty file counts as damaged rather
    // than as an empty store.
    return !first;
}

void LoadStore(Store& store) {
    store.top = RegKey{};
    const std::string path = layer::RegistryFile();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // Only an absent file or directory means a fresh start. errno has to be read here, before
    // another library call can change it.
    const bool missing = !file && (errno == ENOENT || errno == ENOTDIR);
    if (!missing) {
        std::string text;
        bool readOk = file != nullptr;
        if (file) {
            char chunk[4096];
            std::size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
            readOk = !std::ferror(file);
            std::fclose(file);
        }
        // Parsed into a separate tree, so that a file failing halfway leaves nothing of itself in
        // the store.
        RegKey parsed;
        if (readOk && ParseStore(text, parsed)) {
            store.top = std::move(parsed);
        } else {
            // Moved aside because the next successful save writes a new file at `path`, which
            // would replace the old content.
            const std::string backup = path + ".bad";
            std::rename(path.c_str(), backup.c_str());
            std::fprintf(stderr, "registry: %s is damaged; kept as %s, starting empty\n", path.c_str(),
                         backup.c_str());
        }
    }
    EnsureRoots(store.top);
    // Set after a failed parse as well, so the file is not read again on each call.
    store.loaded = true;
}

// Writes the complete tree each time. The final file is touched only once the temporary one is
// written and closed without error; a failure before that removes the temporary file.
bool SaveStore(const Store& store) {
    std::string text = std::string(kHeader) + "\n";
    for (const RegKey& root : store.top.keys) WriteKey(text, root, Escape(root.name));
    const std::string path = layer::RegistryFile();
    if (!userdirs_internal::MakeHostDirectories(layer::ConfigDirectory())) return false;
    const std::string temp = path + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The call stands left of `&& ok` so that it runs even after an earlier failure; for fclose
    // below this also releases the file.
    ok = (std::fflush(file) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (ok) return layer::ReplaceFileDurably(temp, path);
    std::remove(temp.c_str());
    return false;
}

// The caller must hold StoreMutex, because the first use fills the shared tree.
Store& LoadedStore() {
    Store& store = TheStore();
    if (!store.loaded) LoadStore(store);
    return store;
}

// Saves after a change; when that fails the change is undone.
LONG Commit(Store& store, RegKey& before) {
    // `before` must be copied before the change. On failure it is moved into the tree, so pointers
    // to nodes taken earlier, KeyCall::key among them, must not be used after Commit.
    if (SaveStore(store)) return ERROR_SUCCESS;
    store.top = std::move(before);
    return ERROR_CANTWRITE;
}

// ---- handles ------------------------------------------------------------------------------

// The predefined roots, whether their handle values come zero- or sign-extended.
int PredefinedIndex(HKEY key) {
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    const std::uint64_t high = value >> 32;
    const std::uint64_t low = value & 0xFFFFFFFFu;
    // The upper half must be all zeros or all ones: 0x80000001 and 0xFFFFFFFF80000001 both give
    // index 1, HKEY_CURRENT_USER. Any other value gives -1 and is looked up in the handle table.
    if (high != 0 && high != 0xFFFFFFFFu) return -1;
    if (low < 0x80000000u || low >= 0x80000000u + kRootCount) return -1;
    return static_cast<int>(low - 0x80000000u);
}

// Keeps bits 0 to 5 and 16 to 19 of the request, then adds the key rights that the generic bits
// stand for. Other bits are dropped without an error.
REGSAM Rights(REGSAM desired) {
    REGSAM rights = desired & 0x000F003Fu;
    if (desired & kGenericRead) rights |= KEY_READ;
    if (desired & kGenericWrite) rights |= KEY_WRITE;
    if (desired & (kGenericAll | kMaximumAllowed)) rights |= KEY_ALL_ACCESS;
    return rights;
}

// The key a handle names. Status: ERROR_INVALID_HANDLE for a handle that is not
// open, ERROR_KEY_DELETED when its key is gone.
LONG Resolve(Store& store, HKEY handle, OpenKey& open, RegKey*& key) {
    const int root = PredefinedIndex(handle);
    if (root >= 0) {
        open.path = KeyPath{kRootNames[root]};
        open.access = KEY_ALL_ACCESS;
    } else {
        const OpenKey* found = store.handles.Find(KeyHandle::Of(handle));
        if (!found) return ERROR_INVALID_HANDLE;
        // Copied, so the caller can extend the path without changing the table's entry.
        open = *found;
    }
    key = Walk(store.top, open.path);
    return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Each handle is made here, so the stored access has already passed through Rights. The path is
// not checked; callers walk it first.
HKEY NewHandle(Store& store, KeyPath path, REGSAM access) {
    return store.handles.Add<handles::Kind::RegistryKey>(OpenKey{std::move(path), Rights(access)}).As<HKEY__>();
}

void AppendPath(KeyPath& path, const char* subKey) {
    for (std::string& part : SplitPath(subKey)) path.push_back(std::move(part));
}

// One registry call on a key handle: holds the store's lock for the call,
// loads the store, and resolves the handle. status is ERROR_SUCCESS, the
// status of Resolve, or ERROR_ACCESS_DENIED when the handle was opened with
// none of the rights `needed` asks for (0 asks for none).
struct KeyCall {
    // The members below are initialised in the order they are declared, before this body runs: the
    // lock first, then the store it protects. Moving `lock` below `store` would load the tree
    // unlocked. The mutex is not recursive, so no registry function may be called while a KeyCall
    // is alive.
    KeyCall(HKEY handle, REGSAM needed) {
        status = Resolve(store, handle, open, key);
        // One matching right is enough; the handle need not hold all the bits in `needed`.
        if (status == ERROR_SUCCESS && needed != 0 && !(open.access & needed)) status = ERROR_ACCESS_DENIED;
    }
    std::lock_guard<std::mutex> lock{StoreMutex()};
    Store& store = LoadedStore();
    OpenKey open;
    RegKey* key = nullptr;
    LONG status = ERROR_SUCCESS;
};

}  // namespace

namespace layer {

std::string RegistryFile() { return ConfigDirectory() + "/registry.dat"; }

// Forgets the tree without saving, and the next KeyCall reads the file again. Open handles stay
// and resolve against the new tree, giving ERROR_KEY_DELETED if their key is not in it.
void ReloadRegistry() {
    std::lock_guard<std::mutex> lock(StoreMutex());
    Store& store = TheStore();
    store.loaded = false;
    store.top = RegKey{};
}

}  // namespace layer

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Asks for no rights, so any open handle can serve as the starting point. The new handle gets
    // the rights in `desired`, not those of its parent.
    KeyCall call(key, 0);
    if (call.status != ERROR_SUCCESS) return call.status;
    KeyPath path = call.open.path;
    AppendPath(path, subKey);
    // With a null or empty sub-key the path is the handle's own, and the caller gets a second
    // handle to the same key.
    if (!Walk(call.store.top, path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(call.store, std::move(path), desired);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM desired, void*, HKEY* result,
                     DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyCall call(key, 0);
    if (call.status != ERROR_SUCCESS) return call.status;
    const KeyPath parts = SplitPath(subKey);
    KeyPath path = call.open.path;
    path.insert(path.end(), parts.begin(), parts.end());
    // An existing key is opened without a check of the parent's rights; KEY_CREATE_SUB_KEY matters
    // only when something must be made.
    if (Walk(call.store.top, path)) {
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        *result = NewHandle(call.store, std::move(path), desired);
        return ERROR_SUCCESS;
    }
    if (!(call.open.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    RegKey before = call.store.top;
    RegKey* walk = Walk(call.store.top, call.open.path);
    // Makes each missing level: for "A\B\C" with only A present, B and C are added and saved by
    // one Commit. If that fails, both are gone again and no handle is made.
    for (const std::string& part : parts) {
        RegKey* child = FindChild(*walk, part);
        walk = child ? child : &AddChild(*walk, part);
    }
    if (LONG status = Commit(call.store, before); status != ERROR_SUCCESS) return status;
    if (disposition) *disposition = REG_CREATED_NEW_KEY;
    *result = NewHandle(call.store, std::move(path), desired);
    return ERROR_SUCCESS;
}

// Closing a predefined root succeeds and does nothing. Other handles need only the table, so this
// takes the lock itself and does not load the store file.
LONG RegCloseKey(HKEY key) {
    if (PredefinedIndex(key) >= 0) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(StoreMutex());
    return TheStore().handles.Remove(KeyHandle::Of(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// A null `valueName` means the value with the empty name. With `data` null, the call reports only
// type and size, so a caller can ask for the size before allocating.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    KeyCall call(key, KEY_QUERY_VALUE);
    if (call.status != ERROR_SUCCESS) return call.status;
    const RegValue* value = FindValue(*call.key, valueName ? valueName : "");
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    const auto size = static_cast<DWORD>(value->data.size());
    if (data) {
        // The needed size is returned and no data is copied; `type` has been filled in by now. A
        // 6-byte value with room for 4 sets *dataSize to 6.
        if (*dataSize < size) {
            *dataSize = size;
            return ERROR_MORE_DATA;
        }
        // An empty vector may return a null pointer, which memcpy must not be given even for 0
        // bytes.
        if (size) std::memcpy(data, value->data.data(), size);
    }
    if (dataSize) *dataSize = size;
    return ERROR_SUCCESS;
}

// Stores exactly `dataSize` bytes and adds no terminating NUL. An existing value keeps its
// position and the spelling of its name; only type and data change.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    KeyCall call(key, KEY_SET_VALUE);
    if (call.status != ERROR_SUCCESS) return call.status;
    RegKey before = call.store.top;
    call.key = Walk(call.store.top, call.open.path);
    const std::string name = valueName ? valueName : "";
    RegValue* value = FindValue(*call.key, name);
    if (!value) {
        call.key->values.push_back(RegValue{});
        value = &call.key->values.back();
        value->name = name;
    }
    value->type = type;
    value->data.assign(data, data + dataSize);
    return Commit(call.store, before);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    KeyCall call(key, KEY_SET_VALUE);
    if (call.status != ERROR_SUCCESS) return call.status;
    const std::string name = valueName ? valueName : "";
    // Checked before the tree is copied, so a missing name costs no copy and no save. It also
    // guarantees that the search below finds an element; erasing end() would be undefined.
    if (!FindValue(*call.key, name)) return ERROR_FILE_NOT_FOUND;
    RegKey before = call.store.top;
    call.key = Walk(call.store.top, call.open.path);
    call.key->values.erase(std::find_if(call.key->values.begin(), call.key->values.end(),
                                      [&](const RegValue& value) { return SameName(value.name, name); }));
    return Commit(call.store, before);
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    // Any one of these three rights on the handle is enough.
    KeyCall call(key, DELETE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY);
    if (call.status != ERROR_SUCCESS) return call.status;
    KeyPath path = call.open.path;
    AppendPath(path, subKey);
    RegKey* target = Walk(call.store.top, path);
    if (!target) return ERROR_FILE_NOT_FOUND;
    // A path of one component is a root and cannot be deleted, nor can a key that still has
    // sub-keys; its values go with it. An empty sub-key names the handle's own key, so that key is
    // then the one deleted.
    if (path.size() < 2 || !target->keys.empty()) return ERROR_ACCESS_DENIED;
    RegKey before = call.store.top;
    // The node lives in its parent's list, so the parent is looked up by the path without its last
    // component. The length check above leaves at least the root in it.
    KeyPath parentPath(path.begin(), path.end() - 1);
    RegKey* parent = Walk(call.store.top, parentPath);
    parent->keys.erase(std::find_if(parent->keys.begin(), parent->keys.end(),
                                    [&](const RegKey& child) { return SameName(child.name, path.back()); }));
    return Commit(call.store, before);
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, LPSTR keyClass, DWORD* classSize,
                   FILETIME* lastWriteTime) {
    if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
    KeyCall call(key, KEY_ENUMERATE_SUB_KEYS);
    if (call.status != ERROR_SUCCESS) return call.status;
    // The index is a position in the current sorted list, so adding or deleting keys between calls
    // shifts later ones.
    if (index >= call.key->keys.size()) return ERROR_NO_MORE_ITEMS;
    const std::string& found = call.key->keys[index].name;
    // The size passed in counts the NUL, the size passed back does not: "Software" needs 9 and
    // returns 8. On ERROR_MORE_DATA *nameSize is left unchanged.
    if (*nameSize <= found.size()) return ERROR_MORE_DATA;
    std::memcpy(name, found.c_str(), found.size() + 1);
    *nameSize = static_cast<DWORD>(found.size());
    // The store keeps no class and no write time, so these come back as an empty string and zero.
    if (keyClass && classSize && *classSize > 0) keyClass[0] = '\0';
    if (classSize) *classSize = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize) {
    if (!name || !nameSize || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    KeyCall call(key, KEY_QUERY_VALUE);
    if (call.status != ERROR_SUCCESS) return call.status;
    if (index >= call.key->values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& value = call.key->values[index];
    const auto size = static_cast<DWORD>(value.data.size());
    const bool nameFits = *nameSize > value.name.size();
    const bool dataFits = !data || *dataSize >= size;
    // Both sizes are checked before anything is copied, so a failed call leaves the name and data
    // buffers untouched. Only *dataSize is updated, even when it was the name that did not fit.
    if (!nameFits || !dataFits) {
        if (dataSize) *dataSize = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, value.name.c_str(), value.name.size() + 1);
    *nameSize = static_cast<DWORD>(value.name.size());
    if (type) *type = value.type;
    if (data && size) std::memcpy(data, value.data.data(), size);
    if (dataSize) *dataSize = size;
    return ERROR_SUCCESS;
}

}  // namespace win
