// Test fixture of the data-disc locator and the autorun launcher: a fresh
// temporary directory (the current one) where the program lives as
// "Kovra3D.exe", a configuration directory of its own (the registry store and
// the Windows directory with "Palmek.ini"), the headless host, and every
// global these touch put back afterwards: drives, volumes, open hooks, the
// configuration store (the program's registry key, as program start chooses
// it), the command line and the window manager.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "core/resmanager.h"
#include "platform/win/user_layer.h"
#include "platform/win/userdirs.h"
#include "platform/win/win_layer.h"
#include "support/headless.h"
#include "support/tempdir.h"

namespace disctest {

inline constexpr char kPublisherIni[] = "Palmek.ini";
inline constexpr char kProgramSection[] = "Kovra3D";

class DiscTest : public testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(1000);
        ASSERT_TRUE(dir.Valid());
        dir.MakeDir("config");
        win::layer::SetConfigDirectory(dir.Host("config"));
        dir.MakeFile("Kovra3D.exe", "program");
        win::layer::SetModuleFileName(dir.Host("Kovra3D.exe"));
        // Locks of this run's own, apart from any other program's.
        dir.MakeDir("runtime");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime = runtime != nullptr ? runtime : "";
        hadRuntime = runtime != nullptr;
        ::setenv("XDG_RUNTIME_DIR", dir.Host("runtime").c_str(), 1);
        ResetIniPath();
        // The store as program start chooses it: the program's own registry key.
        gConfig.Init(nullptr);
        ResetAppGlobals();
        ResetInputState();
        ResetHotspots();
    }
    void TearDown() override {
        CloseVolume(0);
        CloseVolume(10);
        SplitCommandLine(nullptr);
        for (char c = 'A'; c <= 'Z'; ++c) win::layer::MapDrive(c, "");
        ResetHotspots();
        ResetInputState();
        win::layer::ResetWindowManager();
        ResetAppGlobals();
        gConfig = GSConfig{};
        ResetIniPath();
        if (hadRuntime)
            ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        win::layer::SetModuleFileName("");
        win::layer::SetConfigDirectory("");
    }

    // A program-section value of the settings file or of "Palmek.ini"
    // ("(none)" when the key is missing).
    static std::string Setting(const char* key, const char* file = nullptr) {
        return GetIniString(nullptr, key, "(none)", file);
    }

    TempDir dir{true};
    std::string savedRuntime;
    bool hadRuntime = false;
};

}  // namespace disctest
