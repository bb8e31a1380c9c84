// The depth sounder's display object, its three-dimensional view and the
// in-game pop-up (see depthsounder.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/buffer.h"
#include "applib/hotspot.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "fishing/boat.h"
#include "screens/depthsounder.h"
#include "screens/screenhelpers.h"
#include "world/lake.h"

// Turns the boat's position into readout texts and a projected grid of the lake bed.
// SetupSounderArea creates the one gSonar object and ties AreaEvent and AreaDraw to the area
// control, so it has to run before a step can show anything. UpdateDepthSounderDisplay then sends
// that control an event, AreaEvent lets Update recompute grid, range and texts, and the redraw it
// asks for paints the stored result. The closing command deletes gSonar and sets it to null, which
// the callbacks test for.
SonarDisplay* gSonar = nullptr;
SounderHooks gSounderHooks;

namespace {

constexpr u32 kPopupId = 14000, kModeId = 14003, kCloseId = 14002, kDepthId = 14004, kAreaId = 14005,
              kTemperatureId = 14006;
constexpr u32 kMenuSounder = 55076;
bool gPopupShown = false;

f32 LakeDepth(f32 x, f32 y) { return world::GetDepthAt(x, y); }

// Does nothing when the control is not on screen. The background is repainted before the redraw is
// requested, so that new text does not land on top of the old.
void WriteReadout(u32 id, char* text, i32 size) {
    if (FindHotspot(id, 0) == nullptr) return;
    SetEditBuffer(id, text, size);
    RepaintControlBackground(id, 0);
    SetHotspotRedraw(1, id, 0);
}

// Without a boat or a lake the update is skipped and the texts of the last step are written again.
u32 AreaEvent(GSHotspot* h, u32) {
    if (gSonar == nullptr) return 0;
    fishing::Boat* boat = fishing::gBoat;
    world::Lake* lake = world::gLake;
    if (boat != nullptr && lake != nullptr)
        gSonar->Update(boat->position.x, boat->position.y, boat->rotation.z, LakeDepth,
                       lake->weather.waterTemperature, lake->weather.clock.day);
    WriteReadout(kDepthId, gSonar->depthText, sizeof gSonar->depthText);
    WriteReadout(kTemperatureId, gSonar->temperatureText, sizeof gSonar->temperatureText);
    // Taking the maximum keeps a higher redraw count that is already pending.
    h->redrawCount = std::max(h->redrawCount, 1);
    return 0;
}

void AreaDraw(GSHotspot* h) {
    if (gSonar != nullptr && gSonar->mode == 3) gSonar->Draw3D(h->buffer);
}

void PopupInit(ProgInterface*, const char*) {
    SetupSounderArea(2);
    gPopupShown = true;
    if (gProgramMenu != nullptr) gProgramMenu->CheckMenuItem(kMenuSounder, 8, 0);
}

u32 PopupCommand(u32 id, u32 argument) {
    if (id == kInterfaceClosingId) {
        gPopupShown = false;
        if (gProgramMenu != nullptr) gProgramMenu->CheckMenuItem(kMenuSounder, 0, 0);
        delete gSonar;
        gSonar = nullptr;
    } else if (id == kCloseId) {
        ToggleSimDepthSounder(0);
    } else if (id == kModeId && gSonar != nullptr) {
        gSonar->mode = gSonar->mode == 2 ? 3 : 2;
        gSonar->clearRequest = true;
    }
    return argument;
}

}  // namespace

// Update fits the projection to this rectangle, and does so only when the range changes, so the
// rectangle must be set before the first Update.
void SonarDisplay::SetRect(i32 x, i32 y, i32 w, i32 h) {
    areaX = x;
    areaY = y;
    areaW = w;
    areaH = h;
}

void SonarDisplay::Update(f32 x, f32 y, f32 boatHeading, f32 (*depthAt)(f32, f32), i32 lakeTemperature, i32 day) {
    boatX = x;
    boatY = y;
    heading = boatHeading;
    // A missing depth function counts as depth 0. Heights are measured from the surface and fall
    // below zero: a depth of 12 gives boatZ -12.
    const f32 depth = depthAt ? depthAt(x, y) : 0.0f;
    boatZ = -depth;
    const f32 lowest = BuildSonarGrid(x, y, heading, depthAt, grid);
    // The copy is needed because the loop overwrites grid[0] on its first pass; a reference would
    // shift the origin for the remaining points.
    const SonarPoint origin = grid[0];
    for (SonarPoint& p : grid) p = SonarViewPoint(p, origin, heading);
    bool bang = false;
    // The range works with positive depths, hence the sign change. The projection depends on the
    // range and is refitted only when that changes.
    if (range.Update(-lowest, &bang)) {
        if (bang) gSounderHooks.PlayRangeSound();
        projection.Fit(areaX, areaY, areaW, areaH, range.range);
    }
    std::snprintf(depthText, sizeof depthText, "%s", DepthReadoutText(std::max(depth, 0.0f) * kFeetPerMetre).c_str());
    std::snprintf(temperatureText, sizeof temperatureText, "%s",
                  TemperatureReadoutText(SounderTemperature(lakeTemperature, x, y, day)).c_str());
}

// Finds the leftmost and rightmost edge crossing of each row and fills between them. That suits
// shapes with one span per row; a notch in the side would be filled too. Buffers without one byte
// per pixel are left alone.
void FillSonarPolygon(GSBuffer* buffer, const i32* xs, const i32* ys, i32 count, u8 colour) {
    if (buffer == nullptr || buffer->pixels == nullptr || buffer->bytesPerPixel != 1 || count < 3) return;
    const i32 top = std::max(*std::min_element(ys, ys + count), buffer->clipY);
    const i32 bottom = std::min(*std::max_element(ys, ys + count), buffer->clipY + buffer->clipHeight - 1);
    for (i32 row = top; row <= bottom; ++row) {
        i32 lo = 0, hi = -1;
        bool any = false;
        for (i32 i = 0; i < count; ++i) {
            const i32 j = (i + 1) % count;
            const i32 y0 = ys[i], y1 = ys[j];
            if ((row < std::min(y0, y1)) || (row > std::max(y0, y1))) continue;
            // Integer interpolation along the edge: from (10, 0) to (20, 4), row 1 gives 10 + 10 *
            // 1 / 4 = 12. A level edge contributes both of its ends instead, which also avoids
            // dividing by zero.
            const i32 x = y0 == y1 ? std::min(xs[i], xs[j])
                                   : xs[i] + (xs[j] - xs[i]) * (row - y0) / (y1 - y0);
            const i32 x2 = y0 == y1 ? std::max(xs[i], xs[j]) : x;
            lo = any ? std::min(lo, x) : x;
            hi = any ? std::max(hi, x2) : x2;
            any = true;
        }
        if (!any) continue;
        lo = std::max(lo, buffer->clipX);
        hi = std::min(hi, buffer->clipX + buffer->clipWidth - 1);
        for (i32 x = lo; x <= hi; ++x) buffer->pixels[static_cast<std::size_t>(row) * buffer->stride + x] = colour;
    }
}

void SonarDisplay::Draw3D(GSBuffer* buffer) const {
    if (buffer == nullptr) return;
    GSRect clip{};
    buffer->GetClipRect(&clip);
    buffer->SetClipRect(areaX, areaY, areaW, areaH);
    const u32 oldColour = buffer->SetColor(kChartBackground);
    const GSRect area{areaX, areaY, areaW, areaH};
    // These writes go straight to the pixels, past the clip rectangle, so each one is checked
    // against the buffer's own size.
    for (i32 row = area.y; row < area.y + area.height && buffer->pixels != nullptr; ++row)
        for (i32 x = area.x; x < area.x + area.width; ++x)
            if (row >= 0 && row < buffer->height && x >= 0 && x < buffer->width && buffer->bytesPerPixel == 1)
                buffer->pixels[static_cast<std::size_t>(row) * buffer->stride + x] = kChartBackground;
    buffer->SetColor(ink);
    auto line = [&](f32 X0, f32 Y0, f32 z0, f32 X1, f32 Y1, f32 z1) {
        GSLine l{};
        projection.Project(X0, Y0, z0, &l.x1, &l.y1);
        projection.Project(X1, Y1, z1, &l.x2, &l.y2);
        buffer->DrawLine(&l);
    };
    // The depth scale: seven levels, their labels at the near end.
    const f32 step = range.range / 6.0f;
    // With a range of 60 the step is 10, and the levels lie at 0, -10 and so on to -60, labelled 0
    // to 60.
    for (i32 i = 0; i <= 6; ++i) {
        const f32 z = -step * static_cast<f32>(i);
        line(0, 120, z, 150, 120, z);
        line(0, -180, z, 0, 120, z);
        char label[16];
        std::snprintf(label, sizeof label, "%d", static_cast<i32>(step * static_cast<f32>(i)));
        i32 lx, ly;
        projection.Project(150, 120, z, &lx, &ly);
        buffer->DrawText(label, lx + 10, ly - 10);
    }
    line(150, 120, 0, 150, 120, -range.range);
    line(0, 120, 0, 0, 120, -range.range);
    // The cells, row by row from the near row, each row from the last column.
    i32 px[kSonarRows * kSonarColumns], py[kSonarRows * kSonarColumns];
    for (i32 i = 0; i < kSonarRows * kSonarColumns; ++i) projection.Project(grid[i].x, grid[i].y, grid[i].z, &px[i], &py[i]);
    for (i32 r = 0; r < kSonarRows - 1; ++r) {
        for (i32 c = kSonarColumns - 2; c >= 0; --c) {
            // The corners go round the cell, so that each one and its successor form an edge, both
            // for the fill and for the outline.
            const i32 idx[4] = {r * kSonarColumns + c, (r + 1) * kSonarColumns + c, (r + 1) * kSonarColumns + c + 1,
                                r * kSonarColumns + c + 1};
            i32 xs[4], ys[4];
            for (i32 k = 0; k < 4; ++k) {
                xs[k] = px[idx[k]];
                ys[k] = py[idx[k]];
            }
            // Blanking the cell before outlining it hides the lines of earlier cells that it
            // overlaps. The loop order therefore decides which lines stay visible.
            FillSonarPolygon(buffer, xs, ys, 4, kChartBackground);
            for (i32 k = 0; k < 4; ++k) {
                const GSLine l{xs[k], ys[k], xs[(k + 1) % 4], ys[(k + 1) % 4]};
                buffer->DrawLine(&l);
            }
        }
    }
    // The boat's arrow at the surface.
    line(75, -40, 0, 75, -20, 0);
    line(85, -30, 0, 75, -20, 0);
    line(65, -30, 0, 75, -20, 0);
    buffer->SetColor(oldColour);
    buffer->SetClipRect(&clip);
}

// Replaces any earlier display object. Without an area control the new object still exists, but
// has no rectangle, ink or callbacks.
void SetupSounderArea(i32 mode) {
    delete gSonar;
    gSonar = new SonarDisplay;
    gSonar->mode = mode;
    gSonar->clearRequest = true;
    GSHotspot* area = FindHotspot(kAreaId, 0);
    if (area == nullptr) return;
    static const u8 kBlack[3] = {0, 0, 0};
    // A negative search result becomes index 0 before the cast, which would otherwise turn -1 into
    // 255.
    gSonar->ink = static_cast<u8>(std::max(ScreenPalette().FindNearest(kBlack, 10, 236), 0));
    SetHotspotCallbacks(kAreaId, AreaDraw, AreaEvent, nullptr);
    gSonar->SetRect(area->x, area->y, area->width, area->height);
    SetHotspotFlags(GSHS_TRACK, kAreaId, 0);
}

void UpdateDepthSounderDisplay() {
    if (FindHotspot(kAreaId, 0) != nullptr) SendHotspotEvent(kAreaId, 0);
}

bool ToggleSimDepthSounder(i32 show) {
    const bool open = FindHotspot(kPopupId, 0) != nullptr;
    // A negative argument flips the present state, 0 closes and a positive one opens: -1 while the
    // pop-up is shown means close.
    const bool want = show < 0 ? !gPopupShown : show != 0;
    if (want) {
        if (!open) {
            OpenVolume("SimDepth.gsv", 1);
            OpenPopupInterface("SimDepth.gsi", PopupCommand, PopupInit, nullptr);
        } else {
            BringControlWindowToTop(kPopupId);
        }
    } else {
        if (open) ClosePopupInterface(kPopupId);
        gPopupShown = false;
    }
    return gPopupShown;
}
