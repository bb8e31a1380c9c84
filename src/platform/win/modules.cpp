// Modules: the program's own (with its compiled-in string table) and the
// named modules registered by other parts of the layer.
#include "platform/win/modules.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/win/handle_table.h"
#include "platform/win/userdirs.h"

namespace win {
namespace {

// The program's own string table. Texts keep their "\n" escapes as two
// characters; the text tables turn them into line feeds.
struct OwnString {
    UINT id;
    const char* text;
};
constexpr OwnString kOwnStrings[] = {
    {60000, "Color Depth Not Supported"},
    {60001,
     "The color mode your display is set to is not supported by Kovra 3D.\\nPlease change your display color "
     "depth settings to 16 Bit color or higher using the control panel."},
    {60002,
     "Kovra 3D requires 16 Bit color or higher.\\nWe were unable to switch your display settings.\\nIn order to "
     "run this program, you will have to manually\\nchange your color depth settings from the control panel."},
    {60007,
     "You have chosen to disable OpenGL.\\nYou need to quit and then run Kovra 3D again to accept this change."},
    {60008,
     "You have chosen to enable OpenGL.\\nYou need to quit and then run Kovra 3D again to accept this change."},
};

// The program's own module is no object of the table: its handle is fixed,
// as the image base of the original's executable is.
constexpr std::uintptr_t kProgramModule = 0x400000;

using ModuleHandle = handles::Handle<handles::Kind::Module>;

struct Module {
    ModuleHandle handle;
    std::map<std::string, FARPROC> procs;
    layer::ModuleResolver resolver;
    int loads = 0;
};

struct Modules {
    std::map<std::string, Module> byName;  // by ModuleKey
    handles::HandleTable<std::string, handles::Kind::Module> keys;  // a registered module's ModuleKey
};

std::mutex& ModuleMutex() {
    static std::mutex mutex;
    return mutex;
}

Modules& TheModules() {
    static Modules modules;
    return modules;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = Lower(c);
    return lower;
}

std::string_view FilePart(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The file part in lower case; ".dll" added when it has no extension, a
// final '.' (which means "no extension") dropped.
std::string ModuleKey(std::string_view name) {
    std::string key = LowerName(FilePart(name));
    if (!key.empty() && key.back() == '.') {
        key.pop_back();
    } else if (key.find('.') == std::string::npos) {
        key += ".dll";
    }
    return key;
}

// True when the name is the program's own file (with or without ".exe").
bool IsProgramName(std::string_view name) {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::string own = LowerName(FilePart(std::string_view(path, length)));
    const std::string wanted = LowerName(FilePart(name));
    return !own.empty() && (wanted == own || wanted == own + ".exe");
}

HMODULE ToHandle(std::uintptr_t value) { return reinterpret_cast<HMODULE>(value); }
HMODULE ToHandle(ModuleHandle handle) { return handle.As<HINSTANCE__>(); }

Module* FindByHandle(Modules& modules, HMODULE handle) {
    const std::string* key = modules.keys.Find(ModuleHandle::Of(handle));
    if (!key) return nullptr;
    auto found = modules.byName.find(*key);
    return found == modules.byName.end() ? nullptr : &found->second;
}

// The module of that name, made (with its handle) when new. Under the module
// lock.
Module& Registered(const std::string& name) {
    Modules& modules = TheModules();
    const std::string key = ModuleKey(name);
    Module& module = modules.byName[key];
    if (!module.handle) module.handle = modules.keys.Add<handles::Kind::Module>(key);
    return module;
}

}  // namespace

namespace layer {

void RegisterModule(const std::string& name, const ModuleProcs& procs) {
    std::lock_guard<std::mutex> lock(ModuleMutex());
    Module& module = Registered(name);
    module.procs.clear();
    module.resolver = {};
    for (const auto& [procName, proc] : procs) module.procs[procName] = proc;
}

void RegisterModuleResolver(const std::string& name, const ModuleResolver& resolver) {
    std::lock_guard<std::mutex> lock(ModuleMutex());
    Registered(name).resolver = resolver;
}

bool UnregisterModule(const std::string& name) {
    std::lock_guard<std::mutex> lock(ModuleMutex());
    Modules& modules = TheModules();
    auto found = modules.byName.find(ModuleKey(name));
    if (found == modules.byName.end()) return false;
    modules.keys.Remove(found->second.handle);
    modules.byName.erase(found);
    return true;
}

HMODULE ProgramModule() { return ToHandle(kProgramModule); }

}  // namespace layer

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (*name && IsProgramName(name)) return layer::ProgramModule();
    const std::string key = ModuleKey(name);
    bool (*available)() = nullptr;
    {
        std::lock_guard<std::mutex> lock(ModuleMutex());
        auto found = TheModules().byName.find(key);
        if (*name && found != TheModules().byName.end()) available = found->second.resolver.available;
    }
    // Asked outside the lock: it may open a host library, which takes time
    // and may run that library's own initialisers.
    const bool canLoad = !available || available();
    std::lock_guard<std::mutex> lock(ModuleMutex());
    auto found = TheModules().byName.find(key);
    if (!*name || !canLoad || found == TheModules().byName.end()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++found->second.loads;
    return ToHandle(found->second.handle);
}

BOOL FreeLibrary(HMODULE module) {
    if (module == layer::ProgramModule()) return TRUE;
    std::lock_guard<std::mutex> lock(ModuleMutex());
    Module* found = FindByHandle(TheModules(), module);
    if (!found || found->loads == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --found->loads;
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    // Names only: a "name" below 0x10000 is an ordinal, which no module here has.
    const bool ordinal = reinterpret_cast<std::uintptr_t>(procName) < 0x10000;
    if (module == layer::ProgramModule()) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC (*resolve)(const char*) = nullptr;
    {
        std::lock_guard<std::mutex> lock(ModuleMutex());
        Module* found = FindByHandle(TheModules(), module);
        if (!found || found->loads == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (ordinal) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        auto proc = found->procs.find(procName);
        if (proc != found->procs.end()) return proc->second;
        resolve = found->resolver.resolve;
    }
    FARPROC resolved = resolve ? resolve(procName) : nullptr;
    if (!resolved) SetLastError(ERROR_PROC_NOT_FOUND);
    return resolved;
}

HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name || IsProgramName(name)) return layer::ProgramModule();
    std::lock_guard<std::mutex> lock(ModuleMutex());
    auto found = TheModules().byName.find(ModuleKey(name));
    if (found == TheModules().byName.end() || found->second.loads == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ToHandle(found->second.handle);
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax) {
    if (!buffer || bufferMax <= 0) return 0;
    buffer[0] = '\0';
    if (module && module != layer::ProgramModule()) {
        std::lock_guard<std::mutex> lock(ModuleMutex());
        if (!FindByHandle(TheModules(), module)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // Registered modules carry procedures only.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const auto own = std::find_if(std::begin(kOwnStrings), std::end(kOwnStrings),
                                  [id](const OwnString& entry) { return entry.id == id; });
    if (own == std::end(kOwnStrings)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const std::size_t count = std::min<std::size_t>(std::strlen(own->text), static_cast<std::size_t>(bufferMax - 1));
    std::memcpy(buffer, own->text, count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

}  // namespace win
