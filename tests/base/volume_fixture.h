// Shared fixture of the file, chunk-file and volume tests: a scratch directory
// made current, helpers that write packs and read files through GSFile, and a
// volume list emptied after every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/gsfile.h"
#include "gsv/gsv_writer.h"
#include "support/tempdir.h"

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Valid()); }
    void TearDown() override {
        for (;;) {
            GSVolume::Lock();
            GSVolume* first = GSVolume::First();
            const u32 priority = first ? first->priority : 0;
            GSVolume::Unlock();
            if (!first) break;
            GSVolume::RemoveById(priority);
        }
    }

    static std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

    // Writes a version-2000 pack of (name, content) members under the scratch
    // directory and returns its program path (dir.Path gives the host one).
    std::string MakePack(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& members,
                         const gsv::Layout& layout = gsv::Layout()) {
        std::vector<gsv::Member> list;
        for (const auto& [name, content] : members) list.push_back({name, Bytes(content)});
        std::string error;
        EXPECT_TRUE(gsv::WriteVolume(dir.Host(relative), list, &error, layout)) << error;
        return dir.Program(relative);
    }

    // Everything an opened file yields from its position on.
    static std::string ReadAll(GSFile& file) {
        std::string out;
        char buffer[64];
        for (;;) {
            const u32 n = file.Read(buffer, sizeof buffer);
            if (n == 0) break;
            out.append(buffer, n);
        }
        return out;
    }

    // The content of a name opened with "rb", or "<none>".
    static std::string Content(const std::string& name) {
        GSFile file;
        if (!file.Open(name.c_str(), "rb")) return "<none>";
        return ReadAll(file);
    }

    TempDir dir{true};
};
