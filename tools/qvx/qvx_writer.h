// Writes ".qvx" shape files byte by byte, in every stored version (1 to 8),
// from a description in version-8 terms; also the persistent-object framing
// ("PERS" block, class name, version) that wraps the shape and its meshes.
// Meshes and the material list are given as whole persistent blocks.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace qvx {

using Bytes = std::vector<u8>;

struct Node {
    i16 name = 0;
    i16 parent = -1;
    i16 subSequenceCount = 0;
    i16 firstSubSequence = 0;
    i16 defaultTransform = 0;
};

struct Sequence {
    i32 name = 0;
    u32 cyclic = 0;
    f32 duration = 1.0f;
    i32 priority = 0;
    i32 markCount = 0;                 // version 4 on
    i32 firstMark = 0;                 // version 4 on
    i32 materialSubSequenceCount = 0;  // version 5 on
    i32 firstMaterialSubSequence = 0;  // version 5 on
};

struct SubSequence {
    i16 sequence = 0;
    i16 keyframeCount = 0;
    i16 firstKeyframe = 0;
};

// Before version 3 only the index and flag bits 0x8000 and 0x4000 are
// stored; versions 3 to 7 store flags 0x1000-0x8000 in bits 28-31 of a word.
struct Keyframe {
    f32 position = 0;
    u16 index = 0;
    u16 flags = 0;
};

struct Transform {
    i16 rotation[4] = {0, 0, 0, 32767};  // x, y, z, w; value / 32767
    f32 translation[3] = {0, 0, 0};
    // Versions before 7 store the rotation as floats: these when given, else
    // each component's midpoint ((v +- 0.5) / 32767), which converts back
    // toward zero to the same i16.
    bool hasFloatRotation = false;
    f32 floatRotation[4] = {0, 0, 0, 1};
};

struct Object {
    i16 name = 0;
    u16 flags = 0;
    i32 mesh = 0;
    i16 node = 0;
    f32 offset[3] = {0, 0, 0};
    i16 subSequenceCount = 0;
    i16 firstSubSequence = 0;
};

struct Detail {
    i32 node = 0;
    f32 size = 0;
};

struct Transition {  // version 2 on
    i32 startSequence = 0;
    i32 endSequence = 0;
    f32 startPosition = 0;
    f32 endPosition = 0;
    f32 duration = 0;
    Transform transform;
};

struct Mark {  // version 4 on
    u32 words[2] = {0, 0};
};

struct ShapeDesc {
    f32 radius = 1.0f;
    f32 centre[3] = {0, 0, 0};
    f32 boundsMin[3] = {-1, -1, -1};  // version 8 only
    f32 boundsMax[3] = {1, 1, 1};     // version 8 only
    std::vector<Node> nodes;
    std::vector<Sequence> sequences;
    std::vector<SubSequence> subSequences;
    std::vector<Keyframe> keyframes;
    std::vector<Transform> transforms;
    // Written as 24 bytes: cut to 24 characters, NUL-padded (a name of 24
    // characters or more has no terminator).
    std::vector<std::string> names;
    std::vector<Object> objects;
    std::vector<Detail> details;
    std::vector<Transition> transitions;
    std::vector<Mark> marks;
    i32 materialSlotCount = 0;  // version 5 on
    i32 alwaysNode = -1;        // version 6 on
    std::vector<Bytes> meshes;  // each one whole persistent block
    bool hasMaterialList = false;
    Bytes materialList;         // one whole persistent block
};

// Byte offset of the shape's body (its first count) in ShapeBytes' output.
inline constexpr std::size_t kShapeBodyOffset = 24;

// The shape's body in `version` (1..8): counts, sphere (and, in 8, bounds),
// the arrays in that version's record sizes, the trailing words, the meshes
// and the material-list flag and list.
Bytes ShapeBody(const ShapeDesc& desc, u32 version);

// One persistent object: a "PERS" block (2-byte padded) holding the i16 name
// length, the name (its NUL as pad byte when the length is odd), the u32
// version and the body.
Bytes PersistentBlock(const char* className, u32 version, const Bytes& body);

// A whole ".qvx" file: ShapeBody framed as "VX::Shape".
Bytes ShapeBytes(const ShapeDesc& desc, u32 version);

// ShapeBytes written to a host path; false when it cannot be written.
bool WriteShapeFile(const std::string& hostPath, const ShapeDesc& desc, u32 version);

}  // namespace qvx
