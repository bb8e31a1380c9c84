// Numbers for the settings and saved files keep their '.' under a locale
// whose decimal point is a comma, both ways.
#include "base/numbertext.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/comma_locale.h"

namespace {

TEST(NumberText, APointWhateverTheLocale) {
    CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    EXPECT_EQ(FormatFixed(1.4, 6), "1.400000");
    EXPECT_EQ(FormatFixed(-0.25, 2), "-0.25");
    EXPECT_EQ(FormatFixed(std::nan(""), 6), "nan");
    struct Case {
        const char* text;
        bool ok;
        f64 value;
    };
    const Case cases[] = {
        {"1.5", true, 1.5}, {"  +0.75x", true, 0.75}, {"-2", true, -2.0}, {"1,5", true, 1.0}, {"", false, 9.0},
        {"abc", false, 9.0}, {nullptr, false, 9.0},
        {"1e999", false, 9.0},  // out of range: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "null");
        f64 v = 9.0;
        EXPECT_EQ(ParseFloat(c.text, &v), c.ok);
        EXPECT_EQ(v, c.value);
    }
    f64 v = 0;
    EXPECT_TRUE(ParseFloat("inf", &v));  // the callers clamp what they read
    EXPECT_TRUE(std::isinf(v));
}

}  // namespace
