// Writes the stored form of a placed shape ("GS3DShape" in a "PERS" block)
// byte by byte: the name with its length, then position and rotation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace gs3dw {

struct Placement {
    std::string name;                   // written with a terminating zero
    std::optional<u32> nameLength;      // replaces the true length (for files that lie)
    bool terminate = true;              // false: the last name byte is not a zero
    f32 position[3] = {0, 0, 0};
    f32 rotation[3] = {0, 0, 0};        // Euler angles, radians
};

// u32 n, n name bytes, position and rotation as six f32.
std::vector<u8> Body(const Placement& p);
// Body framed as one persistent object of class "GS3DShape" (version 1).
std::vector<u8> Block(const Placement& p);

}  // namespace gs3dw
