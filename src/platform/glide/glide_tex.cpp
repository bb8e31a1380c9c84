// The Glide stand-in's texture entries: texture memory as bytes per unit,
// its sources, downloads and tables, and the utility library's mip maps.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include "platform/basetypes.h"
#include "platform/glide/glide_internal.h"
#include "platform/win/compose.h"
#include "platform/win/user.h"

namespace win {
namespace {

// ---- texture memory -------------------------------------------------------------------------

bool Included(GrLOD_t lod, FxU32 evenOdd) {
    // Level numbers grow as the images shrink, and the parity of the number picks the mask bit: a
    // mask with only the even bit keeps levels 0, 2, 4 and so on. With neither bit set no level is
    // kept.
    return (lod % 2 == 0) ? (evenOdd & GR_MIPMAPLEVELMASK_EVEN) != 0 : (evenOdd & GR_MIPMAPLEVELMASK_ODD) != 0;
}

// Size of one level without any padding, or 0 for a level or aspect that LevelSize rejects. A 256
// x 256 level takes 65536 bytes at one byte a texel and 131072 at two.
FxU32 LevelBytes(GrLOD_t lod, GrAspectRatio_t aspect, GrTextureFormat_t format) {
    FxU32 width = 0;
    FxU32 height = 0;
    if (!glide::LevelSize(lod, aspect, &width, &height)) return 0;
    return width * height * glide::TexelBytes(format);
}

// Rounds up to a multiple of 8: 85 becomes 88, and 88 stays 88.
FxU32 RoundUp8(FxU32 bytes) { return (bytes + 7u) & ~7u; }

// Copies the part of the bytes that falls inside the unit's memory. Only
// pages whose bytes differ count as changed: the same image downloaded again
// to the same place changes nothing.
void Store(TextureUnit& unit, u64 address, const FxU8* source, u64 bytes) {
    const u64 size = unit.memory.size();
    if (source == nullptr || address >= size) return;
    // Cutting the length to what is left after the address keeps the sum within the memory. In a 2
    // MB unit, 64 bytes sent to address 2097144 store only the first 8.
    const u64 end = address + std::min(bytes, size - address);
    for (u64 at = address; at < end;) {
        // The next page boundary or the end, whichever comes first. A start in the middle of a
        // page gives a short first piece, and later pieces begin on a boundary, so each comparison
        // and each report concerns a single page.
        const u64 next = std::min(end, (at / glide::kTexturePageBytes + 1) * glide::kTexturePageBytes);
        FxU8* into = unit.memory.data() + at;
        const FxU8* from = source + (at - address);
        const auto length = static_cast<std::size_t>(next - at);
        // The comparison must come before the copy, which would make the two sides equal.
        if (std::memcmp(into, from, length) != 0) {
            std::memcpy(into, from, length);
            glide::TexelsChanged(unit, at, length);
        }
        at = next;
    }
}

// Bytes of the levels from the largest up to (not including) `lod` that the
// mask keeps: where level `lod` starts.
u64 LevelOffset(GrLOD_t lod, GrLOD_t largeLod, GrAspectRatio_t aspect, GrTextureFormat_t format, FxU32 evenOdd) {
    // For a square one-byte texture whose largest level is 256 x 256, level 2 starts at 65536 +
    // 16384 = 81920 when both parities are kept. With the even mask level 1 takes no room, and
    // level 2 starts at 65536. The largest level itself gives 0.
    u64 offset = 0;
    for (GrLOD_t l = largeLod; l < lod; ++l) {
        if (Included(l, evenOdd)) offset += LevelBytes(l, aspect, format);
    }
    return offset;
}
// The settings of a unit, kept in the render state by unit number and separate from the
// TextureUnit that UnitOf finds, which holds the memory and tables. A number out of range gives
// null, which callers must test.
glide::TextureUnitState* UnitState(GrChipID_t tmu) {
    if (tmu < 0 || tmu >= GLIDE_NUM_TMU) return nullptr;
    return &TheState().render.units[static_cast<std::size_t>(tmu)];
}

// Stores where the unit's texture lies and its shape, for both grTexSource and guTexSource.
// Nothing is checked against the memory and no texels are copied.
void SetSource(GrChipID_t tmu, FxU32 address, FxU32 evenOdd, const GrTexInfo& info) {
    glide::TextureUnitState* unit = UnitState(tmu);
    if (unit == nullptr) return;
    unit->source.address = address;
    unit->source.evenOdd = evenOdd;
    unit->source.info = info;
    // The caller's image pointer is not kept: it may be gone by the time the texture is used, and
    // a source is described by its address in texture memory.
    unit->source.info.data = nullptr;
}

// Stores the levels the mask keeps, packed one after another from the largest down, the same
// layout that LevelOffset computes. A missing unit, null data or an invalid shape stores nothing.
void DownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, const GrTexInfo& info) {
    TextureUnit* unit = glide::UnitOf(tmu);
    if (unit == nullptr || info.data == nullptr ||
        !glide::ValidInfo(info.smallLod, info.largeLod, info.aspectRatio, info.format)) {
        return;
    }
    const FxU8* source = static_cast<const FxU8*>(info.data);
    u64 destination = startAddress;
    for (GrLOD_t lod = info.largeLod; lod <= info.smallLod; ++lod) {
        const FxU32 bytes = LevelBytes(lod, info.aspectRatio, info.format);
        // The image holds all levels, so the source moves on for each one, the destination only
        // for those kept. With one-byte square levels 256, 128 and 64 and the even mask, the 64
        // level is read from offset 81920 and stored at start + 65536.
        if (Included(lod, evenOdd)) {
            Store(*unit, destination, source, bytes);
            destination += bytes;
        }
        source += bytes;
    }
}

// The shorthand texture combines as the unit's combine settings.
void SetTextureCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc) {
    glide::TextureUnitState* unit = UnitState(tmu);
    if (unit == nullptr) return;
    // The shorthand itself is kept beside the settings worked out from it below.
    unit->combineFunction = fnc;
    // These starting values show the unit's own texel unchanged, which is what decal means, so the
    // default case has nothing to add.
    GrCombineFunction_t function = GR_COMBINE_FUNCTION_LOCAL;
    GrCombineFactor_t factor = GR_COMBINE_FACTOR_NONE;
    bool invert = false;
    switch (fnc) {
        case GR_TEXTURECOMBINE_ZERO: function = GR_COMBINE_FUNCTION_ZERO; break;
        // One is made as zero inverted; the combine functions used here have none that gives one
        // directly.
        case GR_TEXTURECOMBINE_ONE: function = GR_COMBINE_FUNCTION_ZERO; invert = true; break;
        case GR_TEXTURECOMBINE_OTHER: function = GR_COMBINE_FUNCTION_SCALE_OTHER; factor = GR_COMBINE_FACTOR_ONE; break;
        case GR_TEXTURECOMBINE_ADD:
            function = GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL;
            factor = GR_COMBINE_FACTOR_ONE;
            break;
        // Multiply scales the other texel by the local one as a factor, while the plain form for
        // the other texel scales it by one.
        case GR_TEXTURECOMBINE_MULTIPLY: function = GR_COMBINE_FUNCTION_SCALE_OTHER; factor = GR_COMBINE_FACTOR_LOCAL; break;
        case GR_TEXTURECOMBINE_SUBTRACT:
            function = GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL;
            factor = GR_COMBINE_FACTOR_ONE;
            break;
        default: break;  // decal, and the detail and trilinear forms drawn as decal
    }
    // A shorthand treats colour and alpha alike; only grTexCombine can set them apart.
    unit->rgbFunction = unit->alphaFunction = function;
    unit->rgbFactor = unit->alphaFactor = factor;
    unit->rgbInvert = unit->alphaInvert = invert ? FXTRUE : FXFALSE;
}
}  // namespace

void ConvertAndDownloadRle(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                           GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, FxU8* bm_data,
                           long bm_h, FxU32 u0, FxU32 v0, FxU32 width, FxU32 height, FxU32 dest_width,
                           FxU32 dest_height, FxU16* tlut) {
    // Recorded only: the stand-in does not decode run-length images.
    Begin("ConvertAndDownloadRle",
          {D(tmu), D(startAddress), D(thisLod), D(largeLod), D(aspectRatio), D(format), D(evenOdd), P(bm_data),
           D(bm_h), D(u0), D(v0), D(width), D(height), D(dest_width), D(dest_height), P(tlut)});
}
// Room for a whole mip map from lodmax, the largest level, to lodmin, the smallest, with both
// parities counted. Square one-byte levels 8 x 8 down to 1 x 1 take 64 + 16 + 4 + 1 = 85 bytes,
// answered as 88. Invalid arguments answer 0.
FxU32 grTexCalcMemRequired(GrLOD_t lodmin, GrLOD_t lodmax, GrAspectRatio_t aspect, GrTextureFormat_t fmt) {
    const Call call = Begin("grTexCalcMemRequired", {D(lodmin), D(lodmax), D(aspect), D(fmt)});
    if (call.injected) return Injected<FxU32>(call);
    if (!glide::ValidInfo(lodmin, lodmax, aspect, fmt)) return call.Answer(FxU32{0});
    FxU32 bytes = 0;
    for (GrLOD_t lod = lodmax; lod <= lodmin; ++lod) bytes += LevelBytes(lod, aspect, fmt);
    return call.Answer(RoundUp8(bytes));
}

// The entries that set unit state share this form: the call is recorded first, an injected failure
// ends it, and a unit number out of range is ignored. The values are stored as given, without a
// check of their range.
void grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s_clampmode, GrTextureClampMode_t t_clampmode) {
    if (Begin("grTexClampMode", {D(tmu), D(s_clampmode), D(t_clampmode)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) {
        unit->clampS = s_clampmode;
        unit->clampT = t_clampmode;
    }
}

void grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgb_function, GrCombineFactor_t rgb_factor,
                  GrCombineFunction_t alpha_function, GrCombineFactor_t alpha_factor, FxBool rgb_invert,
                  FxBool alpha_invert) {
    if (Begin("grTexCombine", {D(tmu), D(rgb_function), D(rgb_factor), D(alpha_function), D(alpha_factor),
                               D(rgb_invert), D(alpha_invert)})
            .injected) {
        return;
    }
    // Sets colour and alpha separately and replaces whatever grTexCombineFunction worked out
    // earlier, since both write these fields. The stored combineFunction keeps the last shorthand.
    if (glide::TextureUnitState* unit = UnitState(tmu)) {
        unit->rgbFunction = rgb_function;
        unit->rgbFactor = rgb_factor;
        unit->alphaFunction = alpha_function;
        unit->alphaFactor = alpha_factor;
        unit->rgbInvert = rgb_invert;
        unit->alphaInvert = alpha_invert;
    }
}

void grTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc) {
    if (Begin("grTexCombineFunction", {D(tmu), D(fnc)}).injected) return;
    SetTextureCombineFunction(tmu, fnc);
}

void grTexDetailControl(GrChipID_t tmu, int lod_bias, FxU8 detail_scale, float detail_max) {
    if (Begin("grTexDetailControl", {D(tmu), D(lod_bias), D(detail_scale), F(detail_max)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) {
        unit->detailLodBias = lod_bias;
        unit->detailScale = detail_scale;
        unit->detailMax = detail_max;
    }
}

void grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info) {
    // The call is recorded even when info is null; only then is the pointer tested, ahead of the
    // dereference below.
    if (Begin("grTexDownloadMipMap", {D(tmu), D(startAddress), D(evenOdd), Info(info)}).injected || info == nullptr)
        return;
    DownloadMipMap(tmu, startAddress, evenOdd, *info);
}

// Stores a single level where grTexDownloadMipMap would have put it, so a mip map can be sent
// level by level in whatever order. Here data points at this level alone, not at the start of the
// whole image.
void grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                              GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, void* data) {
    if (Begin("grTexDownloadMipMapLevel", {D(tmu), D(startAddress), D(thisLod), D(largeLod), D(aspectRatio),
                                           D(format), D(evenOdd), P(data)})
            .injected) {
        return;
    }
    TextureUnit* unit = glide::UnitOf(tmu);
    // A level the mask leaves out has no place in this unit, and storing it would overwrite the
    // level that follows. Null data needs no test here because Store ignores it.
    if (unit == nullptr || !glide::ValidInfo(thisLod, largeLod, aspectRatio, format) || !Included(thisLod, evenOdd))
        return;
    // LevelOffset answers 64 bits, so the sum cannot wrap back to low addresses; Store cuts off
    // what lies beyond the memory.
    Store(*unit, startAddress + LevelOffset(thisLod, largeLod, aspectRatio, format, evenOdd),
          static_cast<const FxU8*>(data), LevelBytes(thisLod, aspectRatio, format));
}

void grTexDownloadMipMapLevelPartial(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                     GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd,
                                     void* data, int start, int end) {
    if (Begin("grTexDownloadMipMapLevelPartial", {D(tmu), D(startAddress), D(thisLod), D(largeLod), D(aspectRatio),
                                                  D(format), D(evenOdd), P(data), D(start), D(end)})
            .injected) {
        return;
    }
    TextureUnit* unit = glide::UnitOf(tmu);
    FxU32 width = 0;
    FxU32 height = 0;
    // LevelSize fills width and height as part of the condition, so it has to stand before the
    // comparison of end with the height. Rows count from 0 and end is included, which makes the
    // last valid one height - 1.
    if (unit == nullptr || !glide::ValidInfo(thisLod, largeLod, aspectRatio, format) ||
        !Included(thisLod, evenOdd) || !glide::LevelSize(thisLod, aspectRatio, &width, &height) || start < 0 ||
        end < start || static_cast<FxU32>(end) >= height) {
        return;
    }
    // The data holds rows start..end of the level.
    const u64 rowBytes = u64{width} * glide::TexelBytes(format);
    // For rows 16 to 31 of a 64 x 64 one-byte level, the target is 16 * 64 = 1024 bytes into the
    // level and (31 - 16 + 1) * 64 = 1024 bytes are stored. The first byte of data belongs to row
    // start, not to row 0.
    Store(*unit,
          startAddress + LevelOffset(thisLod, largeLod, aspectRatio, format, evenOdd) + rowBytes * u64(start),
          static_cast<const FxU8*>(data), rowBytes * u64(end - start + 1));
}

// Replaces a whole table, so data must hold all of it: the full palette or a complete GuNccTable.
// Other table types are recorded and ignored.
void grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void* data) {
    if (Begin("grTexDownloadTable", {D(tmu), D(type), P(data)}).injected) return;
    TextureUnit* unit = glide::UnitOf(tmu);
    if (unit == nullptr || data == nullptr) return;
    if (type == GR_TEXTABLE_PALETTE) {
        std::memcpy(unit->palette.data(), data, sizeof unit->palette);
        // The change has to be reported because the texels themselves stay the same while the
        // colours they stand for do not.
        glide::PaletteChanged(*unit);
    } else if (type == GR_TEXTABLE_NCC0 || type == GR_TEXTABLE_NCC1) {
        // The table type doubles as the index into ncc, which works because GR_TEXTABLE_NCC0 and
        // GR_TEXTABLE_NCC1 are 0 and 1.
        std::memcpy(&unit->ncc[type], data, sizeof(GuNccTable));
        glide::TableChanged(*unit);
    }
}

void grTexDownloadTablePartial(GrChipID_t tmu, GrTexTable_t type, void* data, int start, int end) {
    if (Begin("grTexDownloadTablePartial", {D(tmu), D(type), P(data), D(start), D(end)}).injected) return;
    TextureUnit* unit = glide::UnitOf(tmu);
    // The data is the whole table; only entries start..end are taken.
    if (unit == nullptr || data == nullptr || type != GR_TEXTABLE_PALETTE || start < 0 || end < start || end > 255)
        return;
    const FxU32* entries = static_cast<const FxU32*>(data);
    // The same offset applies on both sides, unlike the partial level download, whose data begins
    // at its first row. As end is included, 16 to 31 copies 16 entries and leaves the others as
    // they were.
    std::copy(entries + start, entries + end + 1, unit->palette.begin() + start);
    glide::PaletteChanged(*unit);
}

void grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minfilter_mode, GrTextureFilterMode_t magfilter_mode) {
    if (Begin("grTexFilterMode", {D(tmu), D(minfilter_mode), D(magfilter_mode)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) {
        unit->minFilter = minfilter_mode;
        unit->magFilter = magfilter_mode;
    }
}

void grTexLodBiasValue(GrChipID_t tmu, float bias) {
    if (Begin("grTexLodBiasValue", {D(tmu), F(bias)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) unit->lodBias = bias;
}

// Answers the scenario's figure and not one worked out from the memory size. By default it is 2 MB
// - 8 = 2097144, the last 8-byte step in the memory. A unit that UnitOf does not find answers 0.
FxU32 grTexMaxAddress(GrChipID_t tmu) {
    const Call call = Begin("grTexMaxAddress", {D(tmu)});
    if (call.injected) return Injected<FxU32>(call);
    const TextureUnit* unit = glide::UnitOf(tmu);
    return call.Answer(unit ? unit->scenario.maxAddress : FxU32{0});
}

// Answers 0 for a missing unit too, so only a maximum of 0 beside it tells that case from an
// ordinary unit starting at 0.
FxU32 grTexMinAddress(GrChipID_t tmu) {
    const Call call = Begin("grTexMinAddress", {D(tmu)});
    if (call.injected) return Injected<FxU32>(call);
    const TextureUnit* unit = glide::UnitOf(tmu);
    return call.Answer(unit ? unit->scenario.minAddress : FxU32{0});
}

void grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend) {
    if (Begin("grTexMipMapMode", {D(tmu), D(mode), D(lodBlend)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) {
        unit->mipmapMode = mode;
        unit->lodBlend = lodBlend;
    }
}

void grTexMultibase(GrChipID_t tmu, FxBool enable) {
    if (Begin("grTexMultibase", {D(tmu), D(enable)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) unit->multibase = enable;
}

void grTexMultibaseAddress(GrChipID_t tmu, GrTexBaseRange_t range, FxU32 startAddress, FxU32 evenOdd,
                           GrTexInfo* info) {
    if (Begin("grTexMultibaseAddress", {D(tmu), D(range), D(startAddress), D(evenOdd), Info(info)}).injected)
        return;
    glide::TextureUnitState* unit = UnitState(tmu);
    // The range is the index into the base addresses, and one past GR_TEXBASE_32_TO_1 is ignored.
    // Only the address is kept; evenOdd and info are just recorded.
    if (unit != nullptr && range <= GR_TEXBASE_32_TO_1) unit->multibaseAddress[range] = startAddress;
}

void grTexNCCTable(GrChipID_t tmu, GrNCCTable_t table) {
    if (Begin("grTexNCCTable", {D(tmu), D(table)}).injected) return;
    if (glide::TextureUnitState* unit = UnitState(tmu)) unit->nccTable = table;
}

// Points the unit at texels already in its memory. Downloads and sources are independent, so the
// image may be stored before or after this call. The current mip map that guTexGetCurrentMipMap
// answers is not changed.
void grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info) {
    if (Begin("grTexSource", {D(tmu), D(startAddress), D(evenOdd), Info(info)}).injected || info == nullptr) return;
    SetSource(tmu, startAddress, evenOdd, *info);
}

// Like grTexCalcMemRequired, but counts only the levels the mask keeps. Square one-byte levels 8 x
// 8 to 1 x 1 have numbers 5 to 8: the even mask gives 16 + 1 = 17, answered as 24, and the odd
// mask 64 + 4 = 68, answered as 72.
FxU32 grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info) {
    const Call call = Begin("grTexTextureMemRequired", {D(evenOdd), Info(info)});
    if (call.injected) return Injected<FxU32>(call);
    if (info == nullptr || !glide::ValidInfo(info->smallLod, info->largeLod, info->aspectRatio, info->format))
        return call.Answer(FxU32{0});
    FxU32 bytes = 0;
    for (GrLOD_t lod = info->largeLod; lod <= info->smallLod; ++lod) {
        if (Included(lod, evenOdd)) bytes += LevelBytes(lod, info->aspectRatio, info->format);
    }
    return call.Answer(RoundUp8(bytes));
}GrMipMapId_t guTexAllocateMemory(GrChipID_t tmu, FxU8 odd_even_mask, int width, int height, GrTextureFormat_t fmt,
                                 GrMipMapMode_t mm_mode, GrLOD_t smallest_lod, GrLOD_t largest_lod,
                                 GrAspectRatio_t aspect, GrTextureClampMode_t s_clamp_mode,
                                 GrTextureClampMode_t t_clamp_mode, GrTextureFilterMode_t minfilter_mode,
                                 GrTextureFilterMode_t magfilter_mode, float lod_bias, FxBool trilinear) {
    const Call call = Begin("guTexAllocateMemory",
                            {D(tmu), D(odd_even_mask), D(width), D(height), D(fmt), D(mm_mode), D(smallest_lod),
                             D(largest_lod), D(aspect), D(s_clamp_mode), D(t_clamp_mode), D(minfilter_mode),
                             D(magfilter_mode), F(lod_bias), D(trilinear)});
    if (call.injected) return Injected<GrMipMapId_t>(call);
    TextureUnit* unit = glide::UnitOf(tmu);
    if (unit == nullptr || !glide::ValidInfo(smallest_lod, largest_lod, aspect, fmt))
        return call.Answer(GR_NULL_MIPMAP_HANDLE);
    // Only the levels of this mask are counted, matching what DownloadMipMap will store for the
    // same record.
    FxU32 bytes = 0;
    for (GrLOD_t lod = largest_lod; lod <= smallest_lod; ++lod) {
        if (Included(lod, odd_even_mask)) bytes += LevelBytes(lod, aspect, fmt);
    }
    // guNext is 0 after guTexMemReset, so the larger of the two makes the first block start at the
    // unit's lowest address. The 64-bit type keeps the sum in the next test from wrapping.
    const u64 base = std::max(unit->guNext, unit->scenario.minAddress);
    // A block may end exactly at maxAddress but not beyond it. On refusal guNext has not moved, so
    // a smaller request can still succeed afterwards.
    if (base + RoundUp8(bytes) > unit->scenario.maxAddress) return call.Answer(GR_NULL_MIPMAP_HANDLE);
    // Blocks follow one another and are not freed singly; guTexMemReset gives them all back at
    // once. From an empty default unit, a block of 65536 bytes gets address 0 and the next one
    // starts at 65536.
    unit->guNext = static_cast<FxU32>(base + RoundUp8(bytes));
    GrMipMapInfo info{};
    info.valid = FXTRUE;
    info.width = width;
    info.height = height;
    info.aspect_ratio = aspect;
    info.format = fmt;
    info.mipmap_mode = mm_mode;
    info.magfilter_mode = magfilter_mode;
    info.minfilter_mode = minfilter_mode;
    info.s_clamp_mode = s_clamp_mode;
    info.t_clamp_mode = t_clamp_mode;
    info.lod_bias = lod_bias;
    info.lod_min = smallest_lod;
    info.lod_max = largest_lod;
    info.tmu = tmu;
    info.odd_even_mask = odd_even_mask;
    // The base address, unit and mask recorded here are what later downloads and guTexSource work
    // with.
    info.tmu_base_address = static_cast<FxU32>(base);
    info.trilinear = trilinear;
    State& state = TheState();
    state.mipmaps.push_back(info);
    // The handle is the index of the record. Records are only added at the end until guTexMemReset
    // clears them, so a handle keeps its meaning up to that point.
    return call.Answer(static_cast<GrMipMapId_t>(state.mipmaps.size() - 1));
}

FxBool guTexChangeAttributes(GrMipMapId_t mmid, int width, int height, GrTextureFormat_t fmt,
                             GrMipMapMode_t mm_mode, GrLOD_t smallest_lod, GrLOD_t largest_lod,
                             GrAspectRatio_t aspect, GrTextureClampMode_t s_clamp_mode,
                             GrTextureClampMode_t t_clamp_mode, GrTextureFilterMode_t minFilterMode,
                             GrTextureFilterMode_t magFilterMode) {
    const Call call = Begin("guTexChangeAttributes",
                            {D(mmid), D(width), D(height), D(fmt), D(mm_mode), D(smallest_lod), D(largest_lod),
                             D(aspect), D(s_clamp_mode), D(t_clamp_mode), D(minFilterMode), D(magFilterMode)});
    if (call.injected) return Injected<FxBool>(call);
    std::vector<GrMipMapInfo>& mipmaps = TheState().mipmaps;
    if (mmid >= mipmaps.size()) return call.Answer(FXFALSE);
    // Changes the record only. The unit, base address, mask and reserved room stay as allocated,
    // so the new shape has to fit in the old block. A unit already using this mip map holds its
    // own copy of the shape and sees the change only after another guTexSource.
    GrMipMapInfo& info = mipmaps[mmid];
    info.width = width;
    info.height = height;
    info.format = fmt;
    info.mipmap_mode = mm_mode;
    info.lod_min = smallest_lod;
    info.lod_max = largest_lod;
    info.aspect_ratio = aspect;
    info.s_clamp_mode = s_clamp_mode;
    info.t_clamp_mode = t_clamp_mode;
    info.minfilter_mode = minFilterMode;
    info.magfilter_mode = magFilterMode;
    return call.Answer(FXTRUE);
}

// Does the same as grTexCombineFunction; only the recorded name differs.
void guTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc) {
    if (Begin("guTexCombineFunction", {D(tmu), D(fnc)}).injected) return;
    SetTextureCombineFunction(tmu, fnc);
}

void guTexDownloadMipMap(GrMipMapId_t mmid, const void* src, const GuNccTable* nccTable) {
    if (Begin("guTexDownloadMipMap", {D(mmid), P(src), P(nccTable)}).injected) return;
    const std::vector<GrMipMapInfo>& mipmaps = TheState().mipmaps;
    if (mmid >= mipmaps.size() || src == nullptr) return;
    const GrMipMapInfo& m = mipmaps[mmid];
    // Rebuilds the texture description from the record. The const_cast is needed because GrTexInfo
    // holds a plain pointer; DownloadMipMap only reads through it. The nccTable argument is
    // recorded but not downloaded.
    const GrTexInfo info{m.lod_min, m.lod_max, m.aspect_ratio, m.format, const_cast<void*>(src)};
    DownloadMipMap(m.tmu, m.tmu_base_address, m.odd_even_mask, info);
}

// Stores one level and moves the caller's pointer past it, so calls from the largest level to the
// smallest walk through an image that holds them all.
void guTexDownloadMipMapLevel(GrMipMapId_t mmid, GrLOD_t lod, const void** src) {
    if (Begin("guTexDownloadMipMapLevel", {D(mmid), D(lod), P(src)}).injected) return;
    const std::vector<GrMipMapInfo>& mipmaps = TheState().mipmaps;
    if (mmid >= mipmaps.size() || src == nullptr || *src == nullptr) return;
    const GrMipMapInfo& m = mipmaps[mmid];
    TextureUnit* unit = glide::UnitOf(m.tmu);
    // lod_max is the largest image and so the lowest number, which is why it is the lower bound. A
    // level outside the record leaves the caller's pointer where it was.
    if (unit == nullptr || lod < m.lod_max || lod > m.lod_min) return;
    const FxU32 bytes = LevelBytes(lod, m.aspect_ratio, m.format);
    // Only the storing depends on the mask. The pointer moves on for a skipped level too, by 65536
    // for a 256 x 256 one-byte level, because the image still contains it.
    if (Included(lod, m.odd_even_mask)) {
        Store(*unit, m.tmu_base_address + LevelOffset(lod, m.lod_max, m.aspect_ratio, m.format, m.odd_even_mask),
              static_cast<const FxU8*>(*src), bytes);
    }
    *src = static_cast<const FxU8*>(*src) + bytes;
}

// Answers the handle last given to guTexSource for this unit, or GR_NULL_MIPMAP_HANDLE after
// guTexMemReset or for a unit number out of range.
GrMipMapId_t guTexGetCurrentMipMap(GrChipID_t tmu) {
    const Call call = Begin("guTexGetCurrentMipMap", {D(tmu)});
    if (call.injected) return Injected<GrMipMapId_t>(call);
    const glide::TextureUnitState* unit = UnitState(tmu);
    return call.Answer(unit ? unit->currentMipMap : GR_NULL_MIPMAP_HANDLE);
}

// Gives a pointer to the record itself, so writes through it change the mip map. It holds only
// until the next guTexAllocateMemory, which may move the list, or guTexMemReset, which empties it.
// An unknown handle or an injected failure gives null.
GrMipMapInfo* guTexGetMipMapInfo(GrMipMapId_t mmid) {
    if (Begin("guTexGetMipMapInfo", {D(mmid)}).injected) return nullptr;
    std::vector<GrMipMapInfo>& mipmaps = TheState().mipmaps;
    return mmid < mipmaps.size() ? &mipmaps[mmid] : nullptr;
}

FxU32 guTexMemQueryAvail(GrChipID_t tmu) {
    const Call call = Begin("guTexMemQueryAvail", {D(tmu)});
    if (call.injected) return Injected<FxU32>(call);
    const TextureUnit* unit = glide::UnitOf(tmu);
    if (unit == nullptr) return call.Answer(FxU32{0});
    const FxU32 next = std::max(unit->guNext, unit->scenario.minAddress);
    // The same start and limit as in guTexAllocateMemory, so a block of exactly this size still
    // fits. After one 65536-byte block in a default unit, 2097144 - 65536 = 2031608 are left. The
    // test avoids an unsigned difference below zero.
    return call.Answer(next < unit->scenario.maxAddress ? unit->scenario.maxAddress - next : FxU32{0});
}

void guTexMemReset() {
    if (Begin("guTexMemReset", {}).injected) return;
    State& state = TheState();
    // Handles given out before are void from here on, and their numbers will be used again for new
    // mip maps.
    state.mipmaps.clear();
    // Goes through all boards and not just the selected one, because the list of mip maps is
    // shared between them. The texels in memory and the sources set on the units stay as they are.
    for (glide::Board& board : state.boards) {
        for (TextureUnit& unit : board.units) unit.guNext = 0;
    }
    for (glide::TextureUnitState& unit : state.render.units) unit.currentMipMap = GR_NULL_MIPMAP_HANDLE;
}

void guTexSource(GrMipMapId_t id) {
    if (Begin("guTexSource", {D(id)}).injected) return;
    const std::vector<GrMipMapInfo>& mipmaps = TheState().mipmaps;
    // An unknown handle leaves both the source and the current mip map of every unit unchanged.
    if (id >= mipmaps.size()) return;
    const GrMipMapInfo& m = mipmaps[id];
    // The unit comes from the record, so the caller names only the handle. The source is a copy of
    // the record's address, mask and shape as they are now.
    SetSource(m.tmu, m.tmu_base_address, m.odd_even_mask, GrTexInfo{m.lod_min, m.lod_max, m.aspect_ratio, m.format,
                                                                    nullptr});
    if (glide::TextureUnitState* unit = UnitState(m.tmu)) unit->currentMipMap = id;
}

}  // namespace win
