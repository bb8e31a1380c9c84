// Modules: the program's own string table, registered modules and their
// procedures, unknown modules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/win_layer.h"
#include "platform/win/modules.h"
#include "platform/win/userdirs.h"

namespace {

using namespace win;

TEST(ModuleTest, ProgramStringTable) {
    struct Case {
        UINT id;
        const char* text;
    };
    // The texts hold a backslash followed by the letter n, two characters rather than a line
    // break, and the expected lengths count both.
    const Case cases[] = {
        {60000, "Color Depth Not Supported"},
        {60001,
         "The color mode your display is set to is not supported by Kovra 3D.\\nPlease change your display color "
         "depth settings to 16 Bit color or higher using the control panel."},
        {60002,
         "Kovra 3D requires 16 Bit color or higher.\\nWe were unable to switch your display settings.\\nIn order "
         "to run this program, you will have to manually\\nchange your color depth settings from the control "
         "panel."},
        {60007,
         "You have chosen to disable OpenGL.\\nYou need to quit and then run Kovra 3D again to accept this "
         "change."},
        {60008,
         "You have chosen to enable OpenGL.\\nYou need to quit and then run Kovra 3D again to accept this change."},
    };
    // A null handle, the handle of the null name and the program module must all lead to the same
    // string table.
    for (HINSTANCE module : {static_cast<HINSTANCE>(nullptr), GetModuleHandleA(nullptr), layer::ProgramModule()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            char buffer[1024];
            EXPECT_EQ(LoadStringA(module, c.id, buffer, sizeof buffer), static_cast<int>(std::strlen(c.text)));
            EXPECT_STREQ(buffer, c.text);
        }
    }
    // Cut to the buffer.
    char small[8];
    // The fill shows how far the call writes. Size 6 leaves room for the 5 letters of "Color" and
    // the terminator, so index 6 must still hold 'X'.
    std::memset(small, 'X', sizeof small);
    EXPECT_EQ(LoadStringA(nullptr, 60000, small, 6), 5);
    EXPECT_STREQ(small, "Color");
    EXPECT_EQ(small[6], 'X');
    // Ids that hold no string.
    for (UINT id : {0u, 59999u, 60009u}) {
        // Starts with text in it to show that a failed load empties the buffer instead of leaving
        // it alone.
        char buffer[16] = "unchanged";
        SetLastError(0);
        EXPECT_EQ(LoadStringA(nullptr, id, buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    }
}

TEST(ModuleTest, UnknownModulesFailToLoad) {
    // Covers a bare name, a full path, a name without an extension and an empty name; none of them
    // may fall back to the program's module.
    for (const char* name : {"glide2x.dll", "C:\\WINDOWS\\SYSTEM\\NOSUCH32.DLL", "palmekNW", ""}) {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
        EXPECT_EQ(GetModuleHandleA(name), nullptr);
    }
}

// Stand behind the registered names. They are stored as FARPROC, so a caller must cast back to the
// exact signature before calling.
std::intptr_t Seven() { return 7; }
int Twice(int x) { return 2 * x; }

TEST(ModuleTest, RegisteredModuleProcedures) {
    // Registering only makes the module known; its handle can be looked up after LoadLibraryA has
    // loaded it.
    layer::RegisterModule("OpenGL32.dll", {{"glSeven", reinterpret_cast<FARPROC>(&Seven)}, {"glTwice", reinterpret_cast<FARPROC>(&Twice)}});
    EXPECT_EQ(GetModuleHandleA("opengl32.dll"), nullptr);  // not loaded yet

    // Directories, letter case and a missing ".dll" do not matter.
    HMODULE first = LoadLibraryA("C:\\WINDOWS\\SYSTEM\\opengl32");
    ASSERT_NE(first, nullptr);
    // Gives the same handle but counts as a second load, which is why two FreeLibrary calls are
    // needed further down.
    HMODULE second = LoadLibraryA("OPENGL32.DLL");
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetModuleHandleA("OpenGL32"), first);

    auto seven = reinterpret_cast<std::intptr_t (*)()>(GetProcAddress(first, "glSeven"));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven(), 7);
    auto twice = reinterpret_cast<int (*)(int)>(GetProcAddress(first, "glTwice"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    for (const char* missing : {"glseven", "glNothing"}) {  // names keep their case
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(first, missing), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    }
    char buffer[8];
    // Id 60000 exists in the program's table, so 0 here shows that a registered module does not
    // borrow those strings.
    EXPECT_EQ(LoadStringA(first, 60000, buffer, sizeof buffer), 0);  // no strings there

    // Registering again replaces the procedures and keeps the handle.
    layer::RegisterModule("opengl32", {{"glTwice", reinterpret_cast<FARPROC>(&Twice)}});
    EXPECT_EQ(GetModuleHandleA("opengl32.dll"), first);
    // The new list holds glTwice alone, so the old entry must be gone rather than merged, even for
    // a handle obtained earlier.
    EXPECT_EQ(GetProcAddress(first, "glSeven"), nullptr);

    // Loads are counted.
    EXPECT_EQ(FreeLibrary(first), TRUE);
    EXPECT_EQ(GetModuleHandleA("opengl32.dll"), first);
    EXPECT_EQ(FreeLibrary(first), TRUE);
    EXPECT_EQ(GetModuleHandleA("opengl32.dll"), nullptr);
    EXPECT_EQ(GetProcAddress(first, "glTwice"), nullptr);
    EXPECT_EQ(FreeLibrary(first), FALSE);

    // Unloading left the registration in place, so the first call still finds it and the second
    // does not. Without a registration the module cannot be loaded again.
    EXPECT_TRUE(layer::UnregisterModule("OPENGL32.DLL"));
    EXPECT_FALSE(layer::UnregisterModule("opengl32.dll"));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("opengl32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// The resolver gets plain function pointers without a context argument, so the test steers the
// answer through this global.
bool g_lazyAvailable = false;
bool LazyAvailable() { return g_lazyAvailable; }
// Knows glTwice alone and answers null for glSeven, so a glSeven that is found must come from the
// registered list.
FARPROC LazyResolve(const char* name) {
    return std::strcmp(name, "glTwice") == 0 ? reinterpret_cast<FARPROC>(&Twice) : nullptr;
}

TEST(ModuleTest, ResolverDecidesLoadingAndFindsUnlistedProcedures) {
    layer::RegisterModule("Lazy32.dll", {{"glSeven", reinterpret_cast<FARPROC>(&Seven)}});
    // Attaches to the module registered above, found without its ".dll", and leaves its list in
    // place.
    layer::RegisterModuleResolver("lazy32", layer::ModuleResolver{&LazyAvailable, &LazyResolve});
    // Set again because a repeated run in the same process would start with the true left by the
    // last one.
    g_lazyAvailable = false;
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("LAZY32.DLL"), nullptr) << "its host library is missing";
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetModuleHandleA("lazy32.dll"), nullptr);

    // Availability is asked at load time, not remembered from registration or from the failed
    // attempt, so the same name now loads.
    g_lazyAvailable = true;
    HMODULE lazy = LoadLibraryA("lazy32.dll");
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(GetProcAddress(lazy, "glSeven"), reinterpret_cast<FARPROC>(&Seven)) << "the list comes first";
    EXPECT_EQ(GetProcAddress(lazy, "glTwice"), reinterpret_cast<FARPROC>(&Twice));
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(lazy, "glNothing"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    // Registering the module again drops the resolver; a resolver alone
    // registers a module.
    layer::RegisterModule("lazy32.dll", {});
    // The handle is still valid, but the list is now empty and the resolver gone, so nothing can
    // supply glTwice.
    EXPECT_EQ(GetProcAddress(lazy, "glTwice"), nullptr);
    // A null availability function sets no condition, so the load goes ahead and LazyResolve alone
    // supplies the procedures.
    layer::RegisterModuleResolver("Resolved32", layer::ModuleResolver{nullptr, &LazyResolve});
    HMODULE resolved = LoadLibraryA("resolved32.dll");
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(GetProcAddress(resolved, "glTwice"), reinterpret_cast<FARPROC>(&Twice));
    // Both modules are still loaded here; unregistering does not require FreeLibrary first. It
    // keeps these names from reaching later tests in the process.
    EXPECT_TRUE(layer::UnregisterModule("resolved32.dll"));
    EXPECT_TRUE(layer::UnregisterModule("lazy32.dll"));
}

TEST(ModuleTest, ProgramFileNameLoadsTheProgramModule) {
    // The last path component decides, whatever the letter case or directory. A program file
    // without an extension also answers to its name with ".exe", as in the fourth row, but not
    // with ".dll", as in the fifth.
    struct Case {
        const char* moduleFile;
        const char* loadName;
        bool isProgram;
    };
    const Case cases[] = {
        {"/opt/kovra/Kovra3D.exe", "Kovra3D.exe", true},
        {"/opt/kovra/Kovra3D.exe", "C:\\KOVRA\\KOVRA3D.EXE", true},
        {"/opt/kovra/kovra3d", "/opt/kovra/kovra3d", true},
        {"/opt/kovra/kovra3d", "Kovra3D.exe", true},
        {"/opt/kovra/kovra3d", "kovra3d.dll", false},
        {"/opt/kovra/Kovra3D.exe", "Other.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moduleFile) + " / " + c.loadName);
        // Must come before the load, which compares the requested name with the file name set at
        // that moment.
        layer::SetModuleFileName(c.moduleFile);
        HMODULE module = LoadLibraryA(c.loadName);
        if (c.isProgram) {
            EXPECT_EQ(module, layer::ProgramModule());
            EXPECT_EQ(GetModuleHandleA(c.loadName), layer::ProgramModule());
            char buffer[64];
            // The 25 characters of "Color Depth Not Supported" show that the handle reaches the
            // program's string table.
            EXPECT_EQ(LoadStringA(module, 60000, buffer, sizeof buffer), 25);
            EXPECT_EQ(FreeLibrary(module), TRUE);
        } else {
            EXPECT_EQ(module, nullptr);
        }
    }
    // The name outlasts the test, so the last row's path must not stay behind for others.
    layer::SetModuleFileName("");
}

}  // namespace
