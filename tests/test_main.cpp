// The test binaries' main: GoogleTest's, with the leak check run before the
// exit handlers (see CheckLeaksBeforeExit).
#include <gtest/gtest.h>

#include "platform/win/win_layer.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    win::layer::CheckLeaksBeforeExit();
    return result;
}
