// The parity tests' comparison on small pictures: differences within the
// tolerance pass, differences along an edge pass up to the edge share, and
// any difference away from every edge fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gfx/parity.h"

namespace {

using parity::Picture;
using parity::RGB;

// A w x h picture whose pixel (x, y) is f(x, y).
Picture Make(i32 w, i32 h, const std::function<RGB(i32, i32)>& f) {
    Picture p{w, h, {}};
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) p.pixels.push_back(f(x, y));
    return p;
}

// 5 x 5: black left of column `edge`, grey 200 from it on.
Picture Split(i32 edge) {
    return Make(5, 5, [edge](i32 x, i32) { return x < edge ? RGB{0, 0, 0} : RGB{200, 200, 200}; });
}

TEST(ParityCompareTest, AgreesOnlyWithinToleranceAndAlongEdges) {
    const Picture flat = Make(5, 5, [](i32, i32) { return RGB{100, 100, 100}; });
    const struct {
        const char* what;
        Picture reference, drawn;
        double edgeShare;
        const char* complaint;  // part of what is reported; null when they agree
    } cases[] = {
        {"the same", flat, flat, 0.0, nullptr},
        {"one channel off by the tolerance", flat, Make(5, 5, [](i32, i32) { return RGB{100, 112, 100}; }), 0.0,
         nullptr},
        {"all off by more, no edge anywhere", flat, Make(5, 5, [](i32, i32) { return RGB{100, 100, 113}; }), 1.0,
         "25 pixels away from every edge differ, by up to 13, first at (0, 0)"},
        {"an edge a column over, within the share", Split(2), Split(3), 0.2, nullptr},
        {"an edge a column over, beyond the share", Split(2), Split(3), 0.1, "5 pixels differ, more than the 2"},
        {"different sizes", flat, Make(4, 5, [](i32, i32) { return RGB{100, 100, 100}; }), 1.0, "size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = parity::Disagreement(c.reference, c.drawn, 12, c.edgeShare);
        if (c.complaint == nullptr) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.complaint), std::string::npos) << said;
        }
    }
}

}  // namespace
