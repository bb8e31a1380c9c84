// The few OpenGL 1.1 types and enumeration values the OpenGL back end uses,
// declared here with the numbers of the OpenGL 1.1 interface and two of its
// extensions (packed pixels, texture edge clamp).
#pragma once

#include <cstdint>

namespace OpenGL {

using GLenum = unsigned int;
using GLbitfield = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLboolean = unsigned char;
using GLubyte = unsigned char;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;

// GLboolean is one byte wide, unlike the four-byte GLenum, so these two go to parameters such as
// the glDepthMask flag.
inline constexpr GLboolean GL_FALSE = 0;
inline constexpr GLboolean GL_TRUE = 1;

// Primitives.
inline constexpr GLenum GL_POINTS = 0x0000;
inline constexpr GLenum GL_LINES = 0x0001;
inline constexpr GLenum GL_TRIANGLES = 0x0004;
inline constexpr GLenum GL_TRIANGLE_FAN = 0x0006;
inline constexpr GLenum GL_POLYGON = 0x0009;

// Comparison functions.
inline constexpr GLenum GL_LEQUAL = 0x0203;
inline constexpr GLenum GL_GREATER = 0x0204;
inline constexpr GLenum GL_GEQUAL = 0x0206;
inline constexpr GLenum GL_ALWAYS = 0x0207;

// Blend factors.
inline constexpr GLenum GL_ZERO = 0;
// As blend factors, zero and one share their numbers with GL_POINTS and GL_LINES. The parameter
// decides the meaning, and the compiler can't catch a mix-up because both are plain GLenum.
inline constexpr GLenum GL_ONE = 1;
inline constexpr GLenum GL_SRC_COLOR = 0x0300;
inline constexpr GLenum GL_ONE_MINUS_SRC_COLOR = 0x0301;
inline constexpr GLenum GL_SRC_ALPHA = 0x0302;
inline constexpr GLenum GL_ONE_MINUS_SRC_ALPHA = 0x0303;

// Capabilities and state names.
inline constexpr GLenum GL_FRONT = 0x0404;
inline constexpr GLenum GL_CW = 0x0900;
inline constexpr GLenum GL_CULL_FACE = 0x0B44;
inline constexpr GLenum GL_FOG = 0x0B60;
inline constexpr GLenum GL_FOG_MODE = 0x0B65;
inline constexpr GLenum GL_FOG_COLOR = 0x0B66;
// While this is disabled OpenGL neither compares nor writes depth, so a pass that should only
// write depth enables it with GL_ALWAYS.
inline constexpr GLenum GL_DEPTH_TEST = 0x0B71;
inline constexpr GLenum GL_ALPHA_TEST = 0x0BC0;
inline constexpr GLenum GL_BLEND = 0x0BE2;
inline constexpr GLenum GL_FOG_HINT = 0x0C54;
// Byte boundary on which each row of uploaded pixels starts, 4 unless set. A 16-bit texture one
// texel wide has 2-byte rows, which are then read 4 bytes apart.
inline constexpr GLenum GL_UNPACK_ALIGNMENT = 0x0CF5;
inline constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
inline constexpr GLenum GL_DONT_CARE = 0x1100;
inline constexpr GLenum GL_MODELVIEW = 0x1700;
inline constexpr GLenum GL_PROJECTION = 0x1701;

// Clear masks.
inline constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x00000100;
// Each mask is a single bit, so one glClear can take both: 0x4000 | 0x0100 = 0x4100.
inline constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x00004000;

// Strings.
inline constexpr GLenum GL_VENDOR = 0x1F00;
inline constexpr GLenum GL_RENDERER = 0x1F01;
inline constexpr GLenum GL_VERSION = 0x1F02;
inline constexpr GLenum GL_EXTENSIONS = 0x1F03;

// Pixel formats and types.
inline constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
inline constexpr GLenum GL_RGB = 0x1907;
inline constexpr GLenum GL_RGBA = 0x1908;
inline constexpr GLenum GL_RGB5 = 0x8050;
inline constexpr GLenum GL_RGBA4 = 0x8056;
inline constexpr GLenum GL_RGB5_A1 = 0x8057;
// One 16-bit word per texel, red in the top four bits and alpha in the lowest: 0xF00F is opaque
// red.
inline constexpr GLenum GL_UNSIGNED_SHORT_4_4_4_4_EXT = 0x8033;
// Five bits each for red, green and blue from the top, alpha in bit 0: opaque red is 0xF801.
inline constexpr GLenum GL_UNSIGNED_SHORT_5_5_5_1_EXT = 0x8034;

// Texturing.
inline constexpr GLenum GL_REPLACE = 0x1E01;
inline constexpr GLenum GL_MODULATE = 0x2100;
inline constexpr GLenum GL_TEXTURE_ENV_MODE = 0x2200;
inline constexpr GLenum GL_TEXTURE_ENV = 0x2300;
inline constexpr GLenum GL_NEAREST = 0x2600;
inline constexpr GLenum GL_LINEAR = 0x2601;
// Valid only for GL_TEXTURE_MIN_FILTER; magnification has no mipmap levels to choose from.
inline constexpr GLenum GL_LINEAR_MIPMAP_NEAREST = 0x2701;
inline constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
inline constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
inline constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802;
inline constexpr GLenum GL_TEXTURE_WRAP_T = 0x2803;
inline constexpr GLenum GL_CLAMP = 0x2900;
inline constexpr GLenum GL_REPEAT = 0x2901;
// Keeps samples within the edge texels, where GL_CLAMP with linear filtering can mix in the border
// colour.
inline constexpr GLenum GL_CLAMP_TO_EDGE = 0x812F;

}  // namespace OpenGL
