// A raster table whose every entry records its call: "Name(arg, arg)" with
// integers in decimal, floats with %g and pointers by a name the test gives
// them ("null" for null, "?" for an unnamed one). The two haze queries answer
// the last haze mode and value set (or the starting values the test puts in);
// the other entries with results answer false or null.
#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "gfx/rastertable.h"

namespace matfill_test {

struct RasterRecorder {
    std::vector<std::string> log;
    std::vector<f32> floats;  // every float argument, in call order, unrounded
    // Keyed by address and searched while the call is recorded, so an object must be entered
    // before it is passed to an entry.
    std::map<const void*, std::string> names;
    u32 hazeMode = 8;
    f32 hazeValue = 0.0f;
};

// Not owned, and not checked for null by the entries. Plain function pointers cannot carry a
// recorder, hence the shared pointer.
inline RasterRecorder* gRecorder = nullptr;

// The position of a name is its entry's index in MakeRecordingTable, so both lists must change
// together.
inline constexpr const char* kEntryNames[GFXRasterTable::kEntryCount] = {
    "Clear", "DrawPoint", "DrawLine", "DrawRect", "FillRect", "DrawBitmap", "DrawBitmapSub",
    "DrawBitmapStretch", "DrawSurface", "DrawTextAt", "DrawTextInRect", "Begin3D", "End3D", "AddVertex",
    "AddVertexTex", "AddVertexColour", "AddVertexTexColour", "EmitPolygon", "SetShadeMode", "SetHazeMode",
    "SetAlphaMode", "SetColour", "SetColourIndex", "SetHazeColour", "SetHazeColourIndex", "SetLightColour",
    "SetLightIntensity", "SetHazeValue", "SetAlpha", "SetTransparency", "SetTexture", "SetTextureMode",
    "SetPerspectiveCorrection", "RegisterTexture", "RegisterLightMap", "LookUpTexture", "AllocLightMap",
    "GetLightMap", "ReplaceLightMap", "RefreshTexture", "SetCacheOption", "SetFillTextureSize",
    "FlushTextureCache", "SetDepthTest", "ClearDepth", "SetTextureRepeat", "RefreshBitmapTexture",
    "AllowPerspectiveCorrection", "SetDepthScale", "GetHazeMode", "GetHazeValue"};

// Overload resolution prefers this to the template for an f32. The value is stored first because
// %g keeps six significant digits: a third is logged as 0.333333.
inline std::string FormatArg(f32 v) {
    gRecorder->floats.push_back(v);
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

template <typename T>
std::string FormatArg(T v) {
    if constexpr (std::is_pointer_v<T>) {
        // A function pointer cannot be static_cast to const void*, so it never reaches the name
        // lookup.
        if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
            return v == nullptr ? "null" : "fn";
        } else {
            if (v == nullptr) return "null";
            auto it = gRecorder->names.find(static_cast<const void*>(v));
            return it != gRecorder->names.end() ? it->second : "?";
        }
    } else {
        static_assert(std::is_integral_v<T>);
        // Small integer types and bool are promoted to int here, so a u8 of 65 gives "65", not a
        // letter, and true gives "1".
        return std::to_string(v);
    }
}

template <std::size_t I, typename R, typename... A>
R Record(GFXSurface*, A... args) {
    std::string call = kEntryNames[I];
    // Braces guarantee evaluation from left to right, which also fixes the order in floats.
    // Without arguments the list is empty and the call reads "End3D()".
    const std::vector<std::string> parts{FormatArg(args)...};  // in argument order
    call += '(';
    for (std::size_t i = 0; i < parts.size(); ++i) call += (i == 0 ? "" : ", ") + parts[i];
    call += ')';
    gRecorder->log.push_back(call);

    // Chosen at compile time, so the casts are only instantiated for these two signatures.
    if constexpr (I == 19) {  // SetHazeMode
        ((gRecorder->hazeMode = static_cast<u32>(args)), ...);
    } else if constexpr (I == 27) {  // SetHazeValue
        ((gRecorder->hazeValue = static_cast<f32>(args)), ...);
    }
    // The queries are logged like other calls before they answer, so reading the haze shows up in
    // an expected sequence.
    if constexpr (I == 49) {
        return gRecorder->hazeMode;
    } else if constexpr (I == 50) {
        return gRecorder->hazeValue;
    } else if constexpr (!std::is_void_v<R>) {
        return R{};
    }
}

// Deduces the result and argument types from the slot itself, so the recorder matches its
// signature exactly.
template <std::size_t I, typename R, typename... A>
void Install(R (*&slot)(GFXSurface*, A...)) {
    slot = &Record<I, R, A...>;
}

// A table with every entry a recorder.
inline GFXRasterTable MakeRecordingTable() {
    GFXRasterTable t{};
    // The compiler does not check the index against the slot: a wrong number would still build but
    // log another entry's name.
    Install<0>(t.Clear);
    Install<1>(t.DrawPoint);
    Install<2>(t.DrawLine);
    Install<3>(t.DrawRect);
    Install<4>(t.FillRect);
    Install<5>(t.DrawBitmap);
    Install<6>(t.DrawBitmapSub);
    Install<7>(t.DrawBitmapStretch);
    Install<8>(t.DrawSurface);
    Install<9>(t.DrawTextAt);
    Install<10>(t.DrawTextInRect);
    Install<11>(t.Begin3D);
    Install<12>(t.End3D);
    Install<13>(t.AddVertex);
    Install<14>(t.AddVertexTex);
    Install<15>(t.AddVertexColour);
    Install<16>(t.AddVertexTexColour);
    Install<17>(t.EmitPolygon);
    // Record tests for 19, 27, 49 and 50 by number, so renumbering the haze entries means changing
    // it too.
    Install<18>(t.SetShadeMode);
    Install<19>(t.SetHazeMode);
    Install<20>(t.SetAlphaMode);
    Install<21>(t.SetColour);
    Install<22>(t.SetColourIndex);
    Install<23>(t.SetHazeColour);
    Install<24>(t.SetHazeColourIndex);
    Install<25>(t.SetLightColour);
    Install<26>(t.SetLightIntensity);
    Install<27>(t.SetHazeValue);
    Install<28>(t.SetAlpha);
    Install<29>(t.SetTransparency);
    Install<30>(t.SetTexture);
    Install<31>(t.SetTextureMode);
    Install<32>(t.SetPerspectiveCorrection);
    Install<33>(t.RegisterTexture);
    Install<34>(t.RegisterLightMap);
    Install<35>(t.LookUpTexture);
    Install<36>(t.AllocLightMap);
    Install<37>(t.GetLightMap);
    Install<38>(t.ReplaceLightMap);
    Install<39>(t.RefreshTexture);
    Install<40>(t.SetCacheOption);
    Install<41>(t.SetFillTextureSize);
    Install<42>(t.FlushTextureCache);
    Install<43>(t.SetDepthTest);
    Install<44>(t.ClearDepth);
    Install<45>(t.SetTextureRepeat);
    Install<46>(t.RefreshBitmapTexture);
    Install<47>(t.AllowPerspectiveCorrection);
    Install<48>(t.SetDepthScale);
    Install<49>(t.GetHazeMode);
    Install<50>(t.GetHazeValue);
    return t;
}

}  // namespace matfill_test
