// Glide 2.x as the program calls it: our own declarations of the types,
// constants and the 106 entry points of "glide2x.dll", carried out by the
// stand-in of this folder (boards from a scenario, texture memory as bytes).
// The program reaches them by name through the module, never directly.
#pragma once

#include <cstdint>

namespace win {

using FxU8 = std::uint8_t;
using FxI8 = std::int8_t;
using FxU16 = std::uint16_t;
using FxI16 = std::int16_t;
using FxU32 = std::uint32_t;
using FxI32 = std::int32_t;
using FxBool = FxI32;
using FxFloat = float;

// FxBool is a plain 32-bit integer and can hold more than these two values. Testing against
// FXFALSE takes any non-zero value as true; testing for equality with FXTRUE does not.
inline constexpr FxBool FXFALSE = 0;
inline constexpr FxBool FXTRUE = 1;

using GrColor_t = FxU32;  // 0xAARRGGBB in the ARGB colour format
using GrAlpha_t = FxU8;
using GrFog_t = FxU8;
using GrMipMapId_t = FxU32;
using GrChipID_t = FxI32;
using GrLOD_t = FxI32;
using GrAspectRatio_t = FxI32;
using GrTextureFormat_t = FxI32;
using GrTexTable_t = FxU32;
using GrNCCTable_t = FxU32;
using GrTexBaseRange_t = FxU32;
using GrTextureClampMode_t = FxI32;
using GrTextureFilterMode_t = FxI32;
using GrMipMapMode_t = FxI32;
using GrTextureCombineFnc_t = FxU32;
using GrCombineFunction_t = FxI32;
using GrCombineFactor_t = FxI32;
using GrCombineLocal_t = FxI32;
using GrCombineOther_t = FxI32;
using GrAlphaBlendFnc_t = FxI32;
using GrCmpFnc_t = FxI32;
using GrChromakeyMode_t = FxI32;
using GrCullMode_t = FxI32;
using GrDepthBufferMode_t = FxI32;
using GrDitherMode_t = FxI32;
using GrFogMode_t = FxI32;
using GrHint_t = FxU32;
using GrBuffer_t = FxI32;
using GrLock_t = FxI32;
using GrLfbWriteMode_t = FxI32;
using GrLfbSrcFmt_t = FxI32;
using GrOriginLocation_t = FxI32;
using GrColorFormat_t = FxI32;
using GrScreenResolution_t = FxI32;
using GrScreenRefresh_t = FxI32;
using GrSstType = FxI32;

// Sizes tmuvtx in GrVertex and tmuConfig in GrVoodooConfig_t, so it is part of the binary layout.
// With 3 units a GrVertex is 9 + 3 * 3 = 18 floats, 72 bytes; another value shifts every vertex
// after the first in a list.
inline constexpr int GLIDE_NUM_TMU = 3;
// Bounds the SSTs array of GrHwConfiguration, so num_sst must stay within 0..4.
inline constexpr int MAX_NUM_SST = 4;
// As an array bound in grFogTable's parameter this is documentation: the array decays to a
// pointer, so the compiler accepts a shorter table and the caller must supply all 64 bytes.
inline constexpr int GR_FOG_TABLE_SIZE = 64;
inline constexpr int GR_VERSION_TEXT_BYTES = 80;  // grGlideGetVersion's buffer

// The codes run from 0 to GLIDE_NUM_TMU - 1, so a chip id can index the per-unit arrays directly.
inline constexpr GrChipID_t GR_TMU0 = 0, GR_TMU1 = 1, GR_TMU2 = 2;

// Levels of detail: GR_LOD_256 is 256 texels on the longer side, each next
// code half as many.
inline constexpr GrLOD_t GR_LOD_256 = 0, GR_LOD_128 = 1, GR_LOD_64 = 2, GR_LOD_32 = 3, GR_LOD_16 = 4, GR_LOD_8 = 5,
                         GR_LOD_4 = 6, GR_LOD_2 = 7, GR_LOD_1 = 8;
// Width x height.
inline constexpr GrAspectRatio_t GR_ASPECT_8x1 = 0, GR_ASPECT_4x1 = 1, GR_ASPECT_2x1 = 2, GR_ASPECT_1x1 = 3,
                                 GR_ASPECT_1x2 = 4, GR_ASPECT_1x4 = 5, GR_ASPECT_1x8 = 6;

// Formats below GR_TEXFMT_16BIT take one byte per texel, the others two.
inline constexpr GrTextureFormat_t GR_TEXFMT_8BIT = 0, GR_TEXFMT_RGB_332 = 0, GR_TEXFMT_YIQ_422 = 1,
                                   GR_TEXFMT_ALPHA_8 = 2, GR_TEXFMT_INTENSITY_8 = 3,
                                   GR_TEXFMT_ALPHA_INTENSITY_44 = 4, GR_TEXFMT_P_8 = 5, GR_TEXFMT_16BIT = 8,
                                   GR_TEXFMT_ARGB_8332 = 8, GR_TEXFMT_AYIQ_8422 = 9, GR_TEXFMT_RGB_565 = 10,
                                   GR_TEXFMT_ARGB_1555 = 11, GR_TEXFMT_ARGB_4444 = 12,
                                   GR_TEXFMT_ALPHA_INTENSITY_88 = 13, GR_TEXFMT_AP_88 = 14;

// Bit mask over level codes: GR_LOD_256 (0) and GR_LOD_64 (2) are even, GR_LOD_128 (1) is odd.
// BOTH is 1 | 2. Splitting even and odd levels over two units lets them blend neighbouring levels
// in one pass.
inline constexpr FxU32 GR_MIPMAPLEVELMASK_EVEN = 1, GR_MIPMAPLEVELMASK_ODD = 2, GR_MIPMAPLEVELMASK_BOTH = 3;
// The table type decides how the untyped data pointer of grTexDownloadTable is read: a GuNccTable
// for the two NCC slots, a GuTexPalette for the palette. The compiler cannot catch a mismatch.
inline constexpr GrTexTable_t GR_TEXTABLE_NCC0 = 0, GR_TEXTABLE_NCC1 = 1, GR_TEXTABLE_PALETTE = 2;
// With multibase on, the three largest levels each get their own start address, while the levels
// from 32 down to 1 share the fourth.
inline constexpr GrTexBaseRange_t GR_TEXBASE_256 = 0, GR_TEXBASE_128 = 1, GR_TEXBASE_64 = 2,
                                  GR_TEXBASE_32_TO_1 = 3;
inline constexpr GrTextureClampMode_t GR_TEXTURECLAMP_WRAP = 0, GR_TEXTURECLAMP_CLAMP = 1;
inline constexpr GrTextureFilterMode_t GR_TEXTUREFILTER_POINT_SAMPLED = 0, GR_TEXTUREFILTER_BILINEAR = 1;
inline constexpr GrMipMapMode_t GR_MIPMAP_DISABLE = 0, GR_MIPMAP_NEAREST = 1, GR_MIPMAP_NEAREST_DITHER = 2;

inline constexpr GrBuffer_t GR_BUFFER_FRONTBUFFER = 0, GR_BUFFER_BACKBUFFER = 1, GR_BUFFER_AUXBUFFER = 2,
                            GR_BUFFER_DEPTHBUFFER = 3, GR_BUFFER_ALPHABUFFER = 4, GR_BUFFER_TRIPLEBUFFER = 5;
// READ_ONLY and IDLE are both 0, so they cannot be tested with a bitwise and; they are the absence
// of the other bits. A write lock that does not wait for idle is 1 | 0x10 = 0x11.
inline constexpr GrLock_t GR_LFB_READ_ONLY = 0, GR_LFB_WRITE_ONLY = 1, GR_LFB_IDLE = 0, GR_LFB_NOIDLE = 0x10;
// The 565, 555 and 1555 modes take two bytes per pixel, 888 and 8888 take four. The codes are not
// contiguous: 3 is not named here.
inline constexpr GrLfbWriteMode_t GR_LFBWRITEMODE_565 = 0, GR_LFBWRITEMODE_555 = 1, GR_LFBWRITEMODE_1555 = 2,
                                  GR_LFBWRITEMODE_888 = 4, GR_LFBWRITEMODE_8888 = 5, GR_LFBWRITEMODE_ANY = 0xFF;
// These three numbers match the first three write modes, but the types are plain integer aliases,
// so nothing stops a 32-bit write mode from being passed as a source format.
inline constexpr GrLfbSrcFmt_t GR_LFB_SRC_FMT_565 = 0, GR_LFB_SRC_FMT_555 = 1, GR_LFB_SRC_FMT_1555 = 2;
// Sets which way y and the rows of a locked buffer run. Mixing the two origins turns the picture
// upside down.
inline constexpr GrOriginLocation_t GR_ORIGIN_UPPER_LEFT = 0, GR_ORIGIN_LOWER_LEFT = 1;
// Names the channel order of GrColor_t from the high byte down. Red 0xFF with alpha 0x80 is
// 0x80FF0000 in ARGB, 0x800000FF in ABGR, 0xFF000080 in RGBA and 0x0000FF80 in BGRA.
inline constexpr GrColorFormat_t GR_COLORFORMAT_ARGB = 0, GR_COLORFORMAT_ABGR = 1, GR_COLORFORMAT_RGBA = 2,
                                 GR_COLORFORMAT_BGRA = 3;

// The codes do not follow size: 960x720 is 9, 856x480 is 10 and 400x300 is 15. Look dimensions up
// by code; never compare codes to find the larger mode.
inline constexpr GrScreenResolution_t GR_RESOLUTION_320x200 = 0, GR_RESOLUTION_320x240 = 1,
                                      GR_RESOLUTION_400x256 = 2, GR_RESOLUTION_512x384 = 3,
                                      GR_RESOLUTION_640x200 = 4, GR_RESOLUTION_640x350 = 5,
                                      GR_RESOLUTION_640x400 = 6, GR_RESOLUTION_640x480 = 7,
                                      GR_RESOLUTION_800x600 = 8, GR_RESOLUTION_960x720 = 9,
                                      GR_RESOLUTION_856x480 = 10, GR_RESOLUTION_512x256 = 11,
                                      GR_RESOLUTION_1024x768 = 12, GR_RESOLUTION_1280x1024 = 13,
                                      GR_RESOLUTION_1600x1200 = 14, GR_RESOLUTION_400x300 = 15;
// Not in order of rate either: 85 Hz is 7, after 100 Hz at 6.
inline constexpr GrScreenRefresh_t GR_REFRESH_60Hz = 0, GR_REFRESH_70Hz = 1, GR_REFRESH_72Hz = 2,
                                   GR_REFRESH_75Hz = 3, GR_REFRESH_80Hz = 4, GR_REFRESH_90Hz = 5,
                                   GR_REFRESH_100Hz = 6, GR_REFRESH_85Hz = 7, GR_REFRESH_120Hz = 8;

// Stored in the type field of a board entry, where it tells which member of the sstBoard union
// holds the data.
inline constexpr GrSstType GR_SSTTYPE_VOODOO = 0, GR_SSTTYPE_SST96 = 1, GR_SSTTYPE_AT3D = 2,
                           GR_SSTTYPE_Voodoo2 = 3;

// Built from three bits: 1 passes on less, 2 on equal, 4 on greater. So LEQUAL is 1 | 2 = 3,
// NOTEQUAL is 1 | 4 = 5 and ALWAYS is 7. The depth test and the alpha test share these codes.
inline constexpr GrCmpFnc_t GR_CMP_NEVER = 0, GR_CMP_LESS = 1, GR_CMP_EQUAL = 2, GR_CMP_LEQUAL = 3,
                            GR_CMP_GREATER = 4, GR_CMP_NOTEQUAL = 5, GR_CMP_GEQUAL = 6, GR_CMP_ALWAYS = 7;
// The mode selects the vertex field that gives depth: ooz for the z buffer, oow for the w buffer.
// The field must be filled to suit the mode in force.
inline constexpr GrDepthBufferMode_t GR_DEPTHBUFFER_DISABLE = 0, GR_DEPTHBUFFER_ZBUFFER = 1,
                                     GR_DEPTHBUFFER_WBUFFER = 2;
// The sign is that of the triangle's area on screen, so swapping two vertices changes which mode
// discards it.
inline constexpr GrCullMode_t GR_CULL_DISABLE = 0, GR_CULL_NEGATIVE = 1, GR_CULL_POSITIVE = 2;
// Iterated alpha takes the fog amount from the vertex alpha, which is then not free for
// transparency; table mode looks it up by w in the table given to grFogTable.
inline constexpr GrFogMode_t GR_FOG_DISABLE = 0, GR_FOG_WITH_ITERATED_ALPHA = 1, GR_FOG_WITH_TABLE = 2;
inline constexpr GrDitherMode_t GR_DITHER_DISABLE = 0, GR_DITHER_2x2 = 1, GR_DITHER_4x4 = 2;
inline constexpr GrChromakeyMode_t GR_CHROMAKEY_DISABLE = 0, GR_CHROMAKEY_ENABLE = 1;

// Combine units: out = function(local, other) scaled by factor, optionally
// inverted (1 - out). Functions, factors, and the local and other inputs.
inline constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_ZERO = 0, GR_COMBINE_FUNCTION_NONE = 0,
                                     GR_COMBINE_FUNCTION_LOCAL = 1, GR_COMBINE_FUNCTION_LOCAL_ALPHA = 2,
                                     GR_COMBINE_FUNCTION_SCALE_OTHER = 3, GR_COMBINE_FUNCTION_BLEND_OTHER = 3,
                                     GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL = 4,
                                     GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA = 5,
                                     GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL = 6,
                                     GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL = 7,
                                     GR_COMBINE_FUNCTION_BLEND = 7,
                                     GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA = 8,
                                     GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL = 9,
                                     GR_COMBINE_FUNCTION_BLEND_LOCAL = 9,
                                     GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA = 0x10;
// Adding 8 to a factor gives its complement: OTHER_ALPHA 2 becomes 0xA, LOCAL_ALPHA 3 becomes 0xB,
// and ZERO becomes ONE at 8. Codes 4, 5 and 0xC have two names because texture combine units read
// them as detail factor or level fraction, and the colour and alpha units as texture values.
inline constexpr GrCombineFactor_t GR_COMBINE_FACTOR_ZERO = 0, GR_COMBINE_FACTOR_NONE = 0,
                                   GR_COMBINE_FACTOR_LOCAL = 1, GR_COMBINE_FACTOR_OTHER_ALPHA = 2,
                                   GR_COMBINE_FACTOR_LOCAL_ALPHA = 3, GR_COMBINE_FACTOR_TEXTURE_ALPHA = 4,
                                   GR_COMBINE_FACTOR_DETAIL_FACTOR = 4, GR_COMBINE_FACTOR_TEXTURE_RGB = 5,
                                   GR_COMBINE_FACTOR_LOD_FRACTION = 5, GR_COMBINE_FACTOR_ONE = 8,
                                   GR_COMBINE_FACTOR_ONE_MINUS_LOCAL = 9,
                                   GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA = 0xA,
                                   GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA = 0xB,
                                   GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA = 0xC,
                                   GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR = 0xC,
                                   GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION = 0xD;
// NONE is the same code as CONSTANT, so it still selects the constant colour; pair it with a
// function that does not use the local input.
inline constexpr GrCombineLocal_t GR_COMBINE_LOCAL_ITERATED = 0, GR_COMBINE_LOCAL_CONSTANT = 1,
                                  GR_COMBINE_LOCAL_NONE = 1, GR_COMBINE_LOCAL_DEPTH = 2;
// Numbered differently from the local inputs: 1 is the texture here but the constant there. Both
// types are integer aliases, so swapped arguments compile without complaint.
inline constexpr GrCombineOther_t GR_COMBINE_OTHER_ITERATED = 0, GR_COMBINE_OTHER_TEXTURE = 1,
                                  GR_COMBINE_OTHER_CONSTANT = 2, GR_COMBINE_OTHER_NONE = 2;

// Blend factors; 2 and 6 read the other side's colour (source colour as a
// destination factor, destination colour as a source factor).
inline constexpr GrAlphaBlendFnc_t GR_BLEND_ZERO = 0, GR_BLEND_SRC_ALPHA = 1, GR_BLEND_SRC_COLOR = 2,
                                   GR_BLEND_DST_COLOR = 2, GR_BLEND_DST_ALPHA = 3, GR_BLEND_ONE = 4,
                                   GR_BLEND_ONE_MINUS_SRC_ALPHA = 5, GR_BLEND_ONE_MINUS_SRC_COLOR = 6,
                                   GR_BLEND_ONE_MINUS_DST_COLOR = 6, GR_BLEND_ONE_MINUS_DST_ALPHA = 7,
                                   GR_BLEND_ALPHA_SATURATE = 0xF, GR_BLEND_PREFOG_COLOR = 0xF;

// Ready-made settings for a texture unit, each standing for a full set of grTexCombine arguments.
// Local is the unit's own texel and other is what the next unit up the chain delivers.
inline constexpr GrTextureCombineFnc_t GR_TEXTURECOMBINE_ZERO = 0, GR_TEXTURECOMBINE_DECAL = 1,
                                       GR_TEXTURECOMBINE_OTHER = 2, GR_TEXTURECOMBINE_ADD = 3,
                                       GR_TEXTURECOMBINE_MULTIPLY = 4, GR_TEXTURECOMBINE_SUBTRACT = 5,
                                       GR_TEXTURECOMBINE_DETAIL = 6, GR_TEXTURECOMBINE_DETAIL_OTHER = 7,
                                       GR_TEXTURECOMBINE_TRILINEAR_ODD = 8, GR_TEXTURECOMBINE_TRILINEAR_EVEN = 9,
                                       GR_TEXTURECOMBINE_ONE = 10;

// Hint types are consecutive numbers, not flags, so set one per grHints call; the meaning of
// hintMask depends on the type.
inline constexpr GrHint_t GR_HINT_STWHINT = 0, GR_HINT_FIFOCHECKHINT = 1, GR_HINT_FPUPRECISION = 2,
                          GR_HINT_ALLOW_MIPMAP_DITHER = 3;
// Flags for GR_HINT_STWHINT, telling which coordinates in tmuvtx differ from the shared ones. They
// combine: separate w for unit 0 and separate s and t for unit 1 is 0x02 | 0x10 = 0x12. Without
// the w flag, a unit's own oow is not what gets used.
inline constexpr FxU32 GR_STWHINT_W_DIFF_FBI = 0x01, GR_STWHINT_W_DIFF_TMU0 = 0x02, GR_STWHINT_ST_DIFF_TMU0 = 0x04,
                       GR_STWHINT_W_DIFF_TMU1 = 0x08, GR_STWHINT_ST_DIFF_TMU1 = 0x10,
                       GR_STWHINT_W_DIFF_TMU2 = 0x20, GR_STWHINT_ST_DIFF_TMU2 = 0x40;

// grSstWinOpen's resolution for drawing into the window at its client size.
inline constexpr GrScreenResolution_t GR_RESOLUTION_NONE = 0xFF;

// grSstStatus: busy bits and the count of swaps still pending (bits 28..30).
inline constexpr FxU32 SST_FBI_BUSY = 1u << 7;
// A separate bit from SST_FBI_BUSY: bit 9 is 0x200, bit 7 is 0x80.
inline constexpr FxU32 SST_BUSY = 1u << 9;
// Mask with SST_SWAPBUFPENDING first, then shift down by this. A status of 0x30000200 gives
// 0x30000000 >> 28 = 3 pending swaps, with SST_BUSY set as well.
inline constexpr int SST_SWAPBUFPENDING_SHIFT = 28;
// Three bits wide, so the field can report at most 7. The unsigned literal keeps the shifted value
// free of sign trouble.
inline constexpr FxU32 SST_SWAPBUFPENDING = 7u << SST_SWAPBUFPENDING_SHIFT;

// One vertex: screen position, depth, colour 0..255, alpha, 1/w and per
// texture unit s/w, t/w, 1/w.
struct GrTmuVertex {
    // Coordinates are already divided by w, so they interpolate linearly on screen. They count
    // texels on a scale of 256 for the longer side, whatever the level: s = 128 at w = 2 is stored
    // as sow = 64 and oow = 0.5.
    float sow, tow, oow;
};
// Plain floats with no padding, read by position, so the order of the fields must not change.
struct GrVertex {
    float x, y, z;
    float r, g, b;
    float ooz;
    float a;
    // Serves perspective correction, the w buffer and table fog, so it must be valid even when
    // depth buffering uses ooz.
    float oow;
    GrTmuVertex tmuvtx[GLIDE_NUM_TMU];
};

// A texture: its smallest and largest levels, aspect and format; data holds
// every level from the largest down, packed (null when not downloading).
struct GrTexInfo {
    // Level codes grow as textures shrink, so smallLod is numerically the larger: a full chain has
    // smallLod = 8 and largeLod = 0. A loop over the levels counts up from largeLod to smallLod.
    GrLOD_t smallLod;
    GrLOD_t largeLod;
    // The level gives the longer side and the aspect the shorter one: 8x1 at GR_LOD_256 is 256 by
    // 32, and 1x8 is 32 by 256. The short side stops at one texel, so 8x1 at GR_LOD_4 is 4 by 1.
    GrAspectRatio_t aspectRatio;
    GrTextureFormat_t format;
    // No size is stored; it follows from the other fields. A square RGB_565 chain from GR_LOD_4 to
    // GR_LOD_1 is 16 + 4 + 1 = 21 texels, 42 bytes.
    void* data;
};

// A narrow-channel compression table (grTexDownloadTable with an NCC type).
struct GuNccTable {
    // An 8-bit texel splits into 4 bits for this table and 2 each for iRGB and qRGB, which covers
    // 16 * 4 * 4 = 256 colours.
    FxU8 yRGB[16];
    // Signed, because these offsets are added to the luminance per channel and may lower it.
    FxI16 iRGB[4][3];
    FxI16 qRGB[4][3];
    // The same table in register form: four words each for y, i and q. If the tables above are
    // edited, these words must be rebuilt to match.
    FxU32 packed_data[12];
};
// The palette table: 256 words 0x00RRGGBB.
struct GuTexPalette {
    // Indexed by the texel value of the P_8 format; the full table is 1024 bytes.
    FxU32 data[256];
};

// Memory sizes are in megabytes.
struct GrTMUConfig_t {
    int tmuRev;
    int tmuRam;
};
struct GrVoodooConfig_t {
    int fbRam;
    int fbiRev;
    // Number of texture units present, so entries of tmuConfig from this index on carry no
    // information.
    int nTexelfx;
    FxBool sliDetect;
    GrTMUConfig_t tmuConfig[GLIDE_NUM_TMU];
};
using GrVoodoo2Config_t = GrVoodooConfig_t;
// Holds one GrTMUConfig_t rather than an array, so its layout differs from the Voodoo record and
// it must be read through its own union member.
struct GrSst96Config_t {
    int fbRam;
    int nTexelfx;
    GrTMUConfig_t tmuConfig;
};
struct GrAT3DConfig_t {
    int rev;
};
struct GrHwConfiguration {
    // Entries of SSTs at or beyond this count are not meaningful.
    int num_sst;
    struct {
        // Check this before touching sstBoard: the members overlap in memory, and reading the
        // wrong one yields misplaced numbers.
        GrSstType type;
        union {
            GrVoodooConfig_t VoodooConfig;
            GrSst96Config_t SST96Config;
            GrAT3DConfig_t AT3DConfig;
            GrVoodoo2Config_t Voodoo2Config;
        } sstBoard;
    } SSTs[MAX_NUM_SST];
};

// What grLfbLock hands out: size must be set by the caller to sizeof.
struct GrLfbInfo_t {
    int size;
    // Usable between a successful grLfbLock and the matching grLfbUnlock; do not keep it longer.
    void* lfbPtr;
    // Advance rows by this, not by width times pixel size, as rows may be padded. With a stride of
    // 2048 and two bytes per pixel, pixel (3, 2) lies at 2 * 2048 + 3 * 2 = 4102.
    FxU32 strideInBytes;
    GrLfbWriteMode_t writeMode;
    GrOriginLocation_t origin;
};

// Counters of pixels entering the pipeline, rejected by the chroma key, depth and alpha tests, and
// written. They accumulate until grSstResetPerfStats, so reset before the stretch to be measured.
struct GrSstPerfStats_t {
    FxU32 pixelsIn;
    FxU32 chromaFail;
    FxU32 zFuncFail;
    FxU32 aFuncFail;
    FxU32 pixelsOut;
};

// Opaque saved rendering state (grGlideGetState / grGlideSetState).
struct GrState {
    // Fixed at 312 bytes because the caller owns the storage. Pass back to grGlideSetState a block
    // that grGlideGetState filled, unedited.
    char pad[312];
};

// What guTexAllocateMemory set up for a mipmap id.
struct GrMipMapInfo {
    int sst;
    FxBool valid;
    int width, height;
    GrAspectRatio_t aspect_ratio;
    void* data;
    GrTextureFormat_t format;
    GrMipMapMode_t mipmap_mode;
    // Magnification comes before minification here, while grTexFilterMode and guTexAllocateMemory
    // take minification first. Copy by name, not by position.
    GrTextureFilterMode_t magfilter_mode;
    GrTextureFilterMode_t minfilter_mode;
    GrTextureClampMode_t s_clamp_mode;
    GrTextureClampMode_t t_clamp_mode;
    float lod_bias;
    GrLOD_t lod_min, lod_max;
    int tmu;
    FxU32 odd_even_mask;
    FxU32 tmu_base_address;
    FxBool trilinear;
};
// Not zero, so a handle must be compared with this constant; testing it for non-zero would take
// the failure value for a good handle.
inline constexpr GrMipMapId_t GR_NULL_MIPMAP_HANDLE = 0xFFFFFFFFu;

using GrErrorCallbackFnc_t = void (*)(const char* message, FxBool fatal);

// ---- the entry points, in the order of the library's export list -------------
void ConvertAndDownloadRle(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                           GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, FxU8* bm_data,
                           long bm_h, FxU32 u0, FxU32 v0, FxU32 width, FxU32 height, FxU32 dest_width,
                           FxU32 dest_height, FxU16* tlut);
void grAADrawLine(const GrVertex* v1, const GrVertex* v2);
void grAADrawPoint(const GrVertex* p);
// nverts counts entries of ilist, which are indices into vlist; vertices can be shared without
// copying them.
void grAADrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]);
void grAADrawPolygonVertexList(int nverts, const GrVertex vlist[]);
// One flag per edge. When triangles form a larger shape, smooth the outer edges and leave shared
// inner ones off, or the seams show through.
void grAADrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c, FxBool ab_antialias,
                      FxBool bc_antialias, FxBool ca_antialias);
// Result is source * sf + destination * df. Ordinary transparency uses GR_BLEND_SRC_ALPHA and
// GR_BLEND_ONE_MINUS_SRC_ALPHA: at half alpha, each side contributes half.
void grAlphaBlendFunction(GrAlphaBlendFnc_t rgb_sf, GrAlphaBlendFnc_t rgb_df, GrAlphaBlendFnc_t alpha_sf,
                          GrAlphaBlendFnc_t alpha_df);
void grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool invert);
void grAlphaControlsITRGBLighting(FxBool enable);
void grAlphaTestFunction(GrCmpFnc_t function);
void grAlphaTestReferenceValue(GrAlpha_t value);
void grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth);
int grBufferNumPending();
// The swap is queued, not awaited; the interval is the number of vertical retraces to wait for,
// with 0 meaning none. grBufferNumPending lets the caller limit how far drawing runs ahead.
void grBufferSwap(int swap_interval);
void grCheckForRoom(FxI32 n);
void grChromakeyMode(GrChromakeyMode_t mode);
void grChromakeyValue(GrColor_t value);
// The minimum is inside the window and the maximum outside: a full 640x480 screen is 0, 0, 640,
// 480.
void grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy);
void grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool invert);
void grColorMask(FxBool rgb, FxBool a);
void grConstantColorValue(GrColor_t value);
// Alpha comes first, and the components are floats on the 0..255 scale, as in GrVertex.
void grConstantColorValue4(float a, float r, float g, float b);
void grCullMode(GrCullMode_t mode);
void grDepthBiasLevel(FxI16 level);
void grDepthBufferFunction(GrCmpFnc_t function);
void grDepthBufferMode(GrDepthBufferMode_t mode);
void grDepthMask(FxBool mask);
void grDisableAllEffects();
void grDitherMode(GrDitherMode_t mode);
void grDrawLine(const GrVertex* v1, const GrVertex* v2);
void grDrawPlanarPolygon(int nverts, const int ilist[], const GrVertex vlist[]);
void grDrawPlanarPolygonVertexList(int nverts, const GrVertex vlist[]);
void grDrawPoint(const GrVertex* p);
void grDrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]);
void grDrawPolygonVertexList(int nverts, const GrVertex vlist[]);
void grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c);
void grErrorSetCallback(GrErrorCallbackFnc_t fnc);
void grFogColorValue(GrColor_t fogcolor);
void grFogMode(GrFogMode_t mode);
void grFogTable(const GrFog_t ft[GR_FOG_TABLE_SIZE]);
void grGammaCorrectionValue(float value);
void grGlideGetState(GrState* state);
void grGlideGetVersion(char version[GR_VERSION_TEXT_BYTES]);
// Comes before the other Glide calls; then query and select a board, then open the window.
// Rendering state is set after the open, and grGlideShutdown comes last.
void grGlideInit();
void grGlideSetState(const GrState* state);
void grGlideShamelessPlug(FxBool on);
void grGlideShutdown();
void grHints(GrHint_t hintType, FxU32 hintMask);
void grLfbConstantAlpha(GrAlpha_t alpha);
void grLfbConstantDepth(FxU16 depth);
// Each successful lock needs an unlock with the same type and buffer before normal drawing goes
// on. On FXFALSE, info must not be used.
FxBool grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, GrOriginLocation_t origin,
                 FxBool pixelPipeline, GrLfbInfo_t* info);
FxBool grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y, FxU32 src_width, FxU32 src_height,
                       FxU32 dst_stride, void* dst_data);
FxBool grLfbUnlock(GrLock_t type, GrBuffer_t buffer);
void grLfbWriteColorFormat(GrColorFormat_t colorFormat);
void grLfbWriteColorSwizzle(FxBool swizzleBytes, FxBool swapWords);
// The stride is in bytes and signed here, whereas grLfbReadRegion takes an unsigned one.
FxBool grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y, GrLfbSrcFmt_t src_format,
                        FxU32 src_width, FxU32 src_height, FxI32 src_stride, void* src_data);
void grRenderBuffer(GrBuffer_t buffer);
void grResetTriStats();
void grSplash(float x, float y, float width, float height, FxU32 frame);
FxBool grSstControl(FxU32 code);
void grSstIdle();
FxBool grSstIsBusy();
void grSstOrigin(GrOriginLocation_t origin);
void grSstPerfStats(GrSstPerfStats_t* pStats);
FxBool grSstQueryBoards(GrHwConfiguration* hwConfig);
FxBool grSstQueryHardware(GrHwConfiguration* hwConfig);
void grSstResetPerfStats();
FxU32 grSstScreenHeight();
FxU32 grSstScreenWidth();
void grSstSelect(int which_sst);
FxU32 grSstStatus();
FxBool grSstVRetraceOn();
FxU32 grSstVideoLine();
void grSstWinClose();
// hWnd is the window handle; pointer-sized here, as handles are 64 bits wide.
FxBool grSstWinOpen(std::uintptr_t hWnd, GrScreenResolution_t screen_resolution, GrScreenRefresh_t refresh_rate,
                    GrColorFormat_t color_format, GrOriginLocation_t origin_location, int nColBuffers,
                    int nAuxBuffers);
// lodmin is the smallest level, so it takes the larger code: GR_LOD_1, GR_LOD_256 for a full
// chain.
FxU32 grTexCalcMemRequired(GrLOD_t lodmin, GrLOD_t lodmax, GrAspectRatio_t aspect, GrTextureFormat_t fmt);
void grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s_clampmode, GrTextureClampMode_t t_clampmode);
void grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgb_function, GrCombineFactor_t rgb_factor,
                  GrCombineFunction_t alpha_function, GrCombineFactor_t alpha_factor, FxBool rgb_invert,
                  FxBool alpha_invert);
void grTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc);
void grTexDetailControl(GrChipID_t tmu, int lod_bias, FxU8 detail_scale, float detail_max);
void grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info);
void grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                              GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, void* data);
// start and end are rows of the level, both included; data points at the row for start, not at the
// top of the level.
void grTexDownloadMipMapLevelPartial(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                     GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd,
                                     void* data, int start, int end);
void grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void* data);
// Both ends are included, so a whole palette is 0 to 255.
void grTexDownloadTablePartial(GrChipID_t tmu, GrTexTable_t type, void* data, int start, int end);
void grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minfilter_mode, GrTextureFilterMode_t magfilter_mode);
void grTexLodBiasValue(GrChipID_t tmu, float bias);
FxU32 grTexMaxAddress(GrChipID_t tmu);
FxU32 grTexMinAddress(GrChipID_t tmu);
void grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend);
void grTexMultibase(GrChipID_t tmu, FxBool enable);
void grTexMultibaseAddress(GrChipID_t tmu, GrTexBaseRange_t range, FxU32 startAddress, FxU32 evenOdd,
                           GrTexInfo* info);
void grTexNCCTable(GrChipID_t tmu, GrNCCTable_t table);
// Uploads nothing: it points the unit at texels already downloaded. Address, evenOdd and the
// level, aspect and format fields must match those of the download, or the memory is read with the
// wrong layout.
void grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info);
FxU32 grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info);
void grTriStats(FxU32* trisProcessed, FxU32* trisDrawn);
// Smallest level precedes largest, and many neighbouring parameters are aliases of the same
// integer type, so swapped arguments go unnoticed by the compiler.
GrMipMapId_t guTexAllocateMemory(GrChipID_t tmu, FxU8 odd_even_mask, int width, int height, GrTextureFormat_t fmt,
                                 GrMipMapMode_t mm_mode, GrLOD_t smallest_lod, GrLOD_t largest_lod,
                                 GrAspectRatio_t aspect, GrTextureClampMode_t s_clamp_mode,
                                 GrTextureClampMode_t t_clamp_mode, GrTextureFilterMode_t minfilter_mode,
                                 GrTextureFilterMode_t magfilter_mode, float lod_bias, FxBool trilinear);
FxBool guTexChangeAttributes(GrMipMapId_t mmid, int width, int height, GrTextureFormat_t fmt,
                             GrMipMapMode_t mm_mode, GrLOD_t smallest_lod, GrLOD_t largest_lod,
                             GrAspectRatio_t aspect, GrTextureClampMode_t s_clamp_mode,
                             GrTextureClampMode_t t_clamp_mode, GrTextureFilterMode_t minFilterMode,
                             GrTextureFilterMode_t magFilterMode);
void guTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc);
void guTexDownloadMipMap(GrMipMapId_t mmid, const void* src, const GuNccTable* nccTable);
// src is a pointer to the caller's pointer, which is moved past the level just read; calling from
// the largest level down walks through packed data.
void guTexDownloadMipMapLevel(GrMipMapId_t mmid, GrLOD_t lod, const void** src);
GrMipMapId_t guTexGetCurrentMipMap(GrChipID_t tmu);
GrMipMapInfo* guTexGetMipMapInfo(GrMipMapId_t mmid);
FxU32 guTexMemQueryAvail(GrChipID_t tmu);
// Releases all guTex allocations at once, so handles obtained earlier must not be used again.
void guTexMemReset();
void guTexSource(GrMipMapId_t id);

}  // namespace win
