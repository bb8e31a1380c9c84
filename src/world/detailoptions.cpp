// The detail options and their records in the settings file.
#include "world/detailoptions.h"

#include "app/mainwindow.h"
#include "app/startup.h"
#include "applib/settings.h"
#include "base/numbertext.h"
#include "engine3d/buffer3d.h"
#include "gfx/surface.h"
#include "world/mainbuffer.h"

namespace world {

// Keeps the two detail records in memory and moves them to and from the settings file. Loading
// overwrites each field with a range-limited value, using what the field already holds as the
// fallback; saving writes the same keys back unchecked. Both loops pair a record with its section
// by index, so they must share one section table.
DetailOptions gDetailOptions[2];

namespace {

constexpr const char* kRecordSections[2] = {"HardwareOptions", "SoftwareOptions"};

f32 ReadFraction(const char* section, const char* key, f32 fallback) {
    f64 read = fallback;
    ParseFloat(GetIniString(section, key, FormatFixed(fallback, 6).c_str(), nullptr), &read);
    const f32 value = static_cast<f32>(read);
    // The negated test catches NaN because comparisons with it are false: -0.2 and NaN give 0, 1.7
    // gives 1.
    if (!(value >= 0.0f)) return 0.0f;  // NaN too
    return value > 1.0f ? 1.0f : value;
}

void WriteFraction(const char* section, const char* key, f32 value) {
    PutIniString(section, key, FormatFixed(value, 6).c_str(), nullptr);
}

}  // namespace

// Returns a reference, so edits through it reach the record that SaveDetailOptions writes.
DetailOptions& CurrentDetailOptions() { return gDetailOptions[gMainWindow.IsHardwareRendering() ? 1 : 0]; }

void LoadDetailOptions() {
    for (i32 i = 0; i < 2; ++i) {
        DetailOptions& o = gDetailOptions[i];
        const char* s = kRecordSections[i];
        // The clamp to 0..1 makes the narrowing to u8 lossless.
        o.waterTrans = static_cast<u8>(ReadIniIntClamped(s, "WaterTrans", o.waterTrans, 0, 1));
        o.rain = static_cast<u8>(ReadIniIntClamped(s, "Rain", o.rain, 0, 1));
        o.walls = static_cast<u8>(ReadIniIntClamped(s, "Walls", o.walls, 0, 1));
        o.waterAnim = ReadIniIntClamped(s, "WaterAnim", o.waterAnim, 0, 2);
        o.culling = ReadFraction(s, "Culling", o.culling);
        o.visibleDist = ReadFraction(s, "VisibleDist", o.visibleDist);
    }
}

void SaveDetailOptions() {
    for (i32 i = 0; i < 2; ++i) {
        const DetailOptions& o = gDetailOptions[i];
        const char* s = kRecordSections[i];
        PutIniInt(s, "WaterTrans", o.waterTrans, nullptr);
        PutIniInt(s, "Rain", o.rain, nullptr);
        PutIniInt(s, "Walls", o.walls, nullptr);
        PutIniInt(s, "WaterAnim", o.waterAnim, nullptr);
        WriteFraction(s, "Culling", o.culling);
        WriteFraction(s, "VisibleDist", o.visibleDist);
    }
}

bool IsWaterTransparencyOn() {
    GS3DBuffer* buffer = Main3DBuffer();
    if (buffer == nullptr || buffer->Surface() == nullptr) return false;
    // Reads record 1 directly, so the answer does not depend on IsHardwareRendering.
    return (buffer->Surface()->GetAccelerationLevel() & 1) != 0 && gDetailOptions[1].waterTrans != 0;
}

}  // namespace world
