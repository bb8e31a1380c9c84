// The Glide entry table: every slot resolved by its decorated name in list
// order, the first missing name failing the load, and the unload's shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/glide/glideloader.h"
#include "platform/glide/glide_layer.h"

namespace {

class GlideLoaderTest : public ::testing::Test {
protected:
    void TearDown() override {
        UnloadGlide();
        win::layer::RemoveGlide();
    }

    // Compares whole recorded texts, so the argument list has to be part of what is asked for.
    static int Count(const std::string& call) {
        const std::vector<std::string> calls = win::layer::RecordedGlideCalls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

TEST_F(GlideLoaderTest, AllEntriesResolveInListOrder) {
    win::layer::ApplyGlideScenario(win::layer::DefaultGlideScenario());
    ASSERT_TRUE(LoadGlide());
    EXPECT_NE(gGlideEntries.library, nullptr);
    // The library's export list, made from the stand-in's own signatures,
    // agrees with the table's names and argument sizes slot by slot.
    const std::vector<std::string>& exports = win::layer::GlideExportNames();
    ASSERT_EQ(exports.size(), static_cast<std::size_t>(kGlideEntryCount));
    for (int i = 0; i < kGlideEntryCount; ++i) {
        // An export is an underscore, the name, an at sign and the bytes of arguments, so a
        // function without arguments is listed as _grGlideShutdown@0.
        EXPECT_EQ(exports[i], "_" + std::string(kGlideEntryNames[i]) + "@" + std::to_string(kGlideArgumentBytes[i]));
        EXPECT_EQ(gGlideEntries.procs[i], win::GetProcAddress(gGlideEntries.library, exports[i].c_str())) << i;
    }
    EXPECT_EQ(gGlideEntries.procs[kGrTexSource], reinterpret_cast<win::FARPROC>(&win::grTexSource));
    EXPECT_EQ(gGlideEntries.procs[kGuTexSource], reinterpret_cast<win::FARPROC>(&win::guTexSource));
}

TEST_F(GlideLoaderTest, TheFirstMissingNameFailsAndLeavesLaterSlotsEmpty) {
    struct Case {
        std::vector<std::string> withheld;
        int firstEmpty;
    };
    // The last case withholds two names, given in the opposite order to the table: the slot
    // expected to be empty first is grAlphaCombine, so the table's order decides and not the
    // scenario's.
    const Case cases[] = {
        {{"ConvertAndDownloadRle"}, kConvertAndDownloadRle},
        {{"grLfbLock"}, kGrLfbLock},
        {{"guTexSource"}, kGuTexSource},
        {{"grTexSource", "grAlphaCombine"}, kGrAlphaCombine},
    };
    for (const Case& c : cases) {
        win::layer::GlideScenario scenario = win::layer::DefaultGlideScenario();
        scenario.withheld = c.withheld;
        win::layer::ApplyGlideScenario(scenario);
        EXPECT_FALSE(LoadGlide()) << c.firstEmpty;
        EXPECT_NE(gGlideEntries.library, nullptr);
        // The equality checks both directions: slots before the missing name are filled, and that
        // slot and all later ones are null. The library handle stays set after such a failure, so
        // it is left to UnloadGlide to clear it.
        for (int i = 0; i < kGlideEntryCount; ++i) {
            EXPECT_EQ(gGlideEntries.procs[i] != nullptr, i < c.firstEmpty) << c.firstEmpty << " slot " << i;
        }
    }
    win::layer::GlideScenario absent = win::layer::DefaultGlideScenario();
    absent.libraryPresent = false;
    win::layer::ApplyGlideScenario(absent);
    EXPECT_FALSE(LoadGlide());
    // The case before left a library handle in the table, so a load that finds no library must
    // also clear the old one.
    EXPECT_EQ(gGlideEntries.library, nullptr);
    EXPECT_EQ(gGlideEntries.procs[0], nullptr);
}

TEST_F(GlideLoaderTest, UnloadShutsGlideDownOnlyWhenThatSlotResolved) {
    struct Case {
        std::vector<std::string> withheld;
        int shutdowns;
    };
    const Case cases[] = {
        {{}, 1},
        {{"grHints"}, 1},           // after the shutdown slot
        {{"grGlideShutdown"}, 0},
        {{"grGlideInit"}, 0},       // before it
    };
    for (const Case& c : cases) {
        win::layer::GlideScenario scenario = win::layer::DefaultGlideScenario();
        scenario.withheld = c.withheld;
        win::layer::ApplyGlideScenario(scenario);
        // The result is ignored because some cases fail on purpose; the unload has to cope with a
        // partly filled table.
        LoadGlide();
        UnloadGlide();
        // The expected counts are per case and not running totals, which relies on applying a
        // scenario starting the record afresh.
        EXPECT_EQ(Count("grGlideShutdown()"), c.shutdowns);
        EXPECT_EQ(gGlideEntries.library, nullptr);
        EXPECT_EQ(gGlideEntries.procs[kConvertAndDownloadRle], nullptr);
        UnloadGlide();  // nothing loaded: nothing happens
        EXPECT_EQ(Count("grGlideShutdown()"), c.shutdowns);
    }
}

}  // namespace
