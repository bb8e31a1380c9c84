// The rasteriser's thread count chosen before OpenGL is loaded.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/host/rasteriser_threads.h"

namespace {

using namespace win;

// Returns a copy, because the pointer from getenv may be invalid once setenv changes the variable.
// Nullopt means unset, which differs from empty.
std::optional<std::string> Saved(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void Put(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

// LP_NUM_THREADS wins if it holds anything, then a valid KOVRA3D_GL_THREADS, then the default.
TEST(RasteriserThreads, TheSettingOrTheDefaultUnlessMesaWasToldItself) {
    const std::optional<std::string> mesa = Saved("LP_NUM_THREADS"), setting = Saved("KOVRA3D_GL_THREADS");
    const std::string byDefault = std::to_string(host::kDefaultRasteriserThreads);
    struct Case {
        std::optional<std::string> mesa, setting;
        std::string chosen, inForce;
    };
    // An empty LP_NUM_THREADS counts as unset. As a setting 0 is accepted, while 65, a negative
    // number and trailing letters fall back to the default.
    const Case cases[] = {
        {std::nullopt, std::nullopt, byDefault, byDefault},
        {std::string(""), std::nullopt, byDefault, byDefault},
        {std::nullopt, std::string("4"), "4", "4"},
        {std::nullopt, std::string("0"), "0", "0"},
        {std::nullopt, std::string("65"), byDefault, byDefault},
        {std::nullopt, std::string("-1"), byDefault, byDefault},
        {std::nullopt, std::string("2x"), byDefault, byDefault},
        {std::string("8"), std::string("4"), "", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "LP_NUM_THREADS " << c.mesa.value_or("(unset)") << ", setting "
                                        << c.setting.value_or("(unset)"));
        Put("LP_NUM_THREADS", c.mesa);
        Put("KOVRA3D_GL_THREADS", c.setting);
        // The result is the value put into LP_NUM_THREADS, or empty when the variable was already
        // set and is left alone, as with "8".
        EXPECT_EQ(host::ChooseRasteriserThreads(), c.chosen);
        EXPECT_EQ(Saved("LP_NUM_THREADS").value_or(""), c.inForce);
    }
    // The checks above do not end the test on failure, so the old values are put back either way.
    Put("LP_NUM_THREADS", mesa);
    Put("KOVRA3D_GL_THREADS", setting);
}

}  // namespace
