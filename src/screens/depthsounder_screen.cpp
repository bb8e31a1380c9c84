// The depth sounder's display object, its three-dimensional view and the
// in-game pop-up (see depthsounder.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/gametime.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/dirty.h"
#include "applib/font.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "base/hooktable.h"
#include "base/random.h"
#include "base/runtimerand.h"
#include "engine3d/shape.h"
#include "fishing/boat.h"
#include "fishing/fish.h"
#include "fishing/fishmanager.h"
#include "screens/depthsounder.h"
#include "screens/navscreen_screen.h"
#include "screens/screenhelpers.h"
#include "screens/simpanel.h"
#include "screens/simpanel_screen.h"
#include "sound/soundstate.h"
#include "world/lake.h"
#include "world/object.h"

// Runs the depth sounder in two views, a scrolling chart in mode 2 and a three-dimensional lake
// bed in mode 3, for the game's pop-up and the navigation screen's panel.
// UpdateDepthSounderDisplay sends an event to the area control; AreaEvent updates gSonar and, in
// mode 3, the echoes, then asks for a redraw. AreaDraw paints the view, and for the chart it also
// picks the echo and advances the picture. SetupSounderArea must come first. The echo list and the
// chart scale are shared state outside gSonar.
SonarDisplay* gSonar = nullptr;
SounderHooks gSounderHooks;
KV_HOOK_TABLE(SounderHooks, gSounderHooks, PlayRangeSound);

namespace {

constexpr u32 kPopupId = 14000, kModeId = 14003, kCloseId = 14002, kDepthId = 14004, kAreaId = 14005,
              kTemperatureId = 14006;
constexpr u32 kIndicatorId = 14001;
constexpr u32 kPingIntervalMs = 5000;
bool gPopupShown = false;
NavEchoSampler gNavEchoes;
GameEchoSampler gGameEchoes;
GameTimer gPingTimer{0, GAMETIMER_NO_LIMIT};
// False until the first ping, which may therefore sound without waiting for the timer.
bool gPinged = false;
// Kept when gSonar is deleted, so reopening with the same icon name loads nothing again.
GSBitmapTable* gFishIcons = nullptr;
std::string gFishIconsName;
GSFont* gSounderFont = nullptr;

f32 LakeDepth(f32 x, f32 y) { return world::GetDepthAt(x, y); }

EchoIndicator gIndicator;

// The cast gives null both for an absent control and for one that is no button, so callers need a
// single test.
GSIButton* IndicatorButton() { return dynamic_cast<GSIButton*>(FindHotspot(kIndicatorId, 0)); }

// An echo starts the indicator's animation.
void StartIndicator() {
    if (GSIButton* b = IndicatorButton()) gIndicator.Start(b->frameCount);
}

// Every draw of the display moves a running indicator on one frame.
void StepIndicator() {
    GSIButton* b = IndicatorButton();
    if (b == nullptr) {
        // With the button gone the run is dropped, so a button that appears later does not pick it
        // up halfway.
        gIndicator = EchoIndicator{};
        return;
    }
    const i32 offset = gIndicator.Step(b->frameCount);
    // A negative offset means there is no frame to show, and the button keeps the one it has.
    if (offset < 0) return;
    const u32 frame = b->firstFrame + static_cast<u32>(offset);
    if (b->currentFrame == frame) return;
    b->currentFrame = frame;
    SetHotspotRedraw(1, kIndicatorId, 0);
}

// An echo: the ping (at most once in five seconds of game time) and the
// indicator.
void SonarPing() {
    if (!gPinged || gPingTimer.Elapsed(false) >= kPingIntervalMs) {
        gPinged = true;
        // The timer is restarted only when the sound plays, so echoes in between do not put off
        // the next ping.
        gPingTimer.Elapsed(true);
        PlaySoundEffect(kSounderPingSound);
    }
    // The indicator is not held back by the ping's interval: each echo starts it.
    StartIndicator();
}

f32 FishActivity() {
    return fishing::gFishManager != nullptr ? static_cast<f32>(fishing::gFishManager->RateActivity(nullptr, 0)) : 0.0f;
}

// The lake's fish in list order.
i32 CollectFish(SonarFish* out, i32 max) {
    i32 n = 0;
    for (world::Object* o = world::FishList.next; o != nullptr && n < max; o = o->next) {
        // Objects in the list that are not fish are skipped and take up no place in the output.
        auto* fish = dynamic_cast<fishing::Fish*>(o);
        if (fish == nullptr) continue;
        out[n++] = SonarFish{fish, fish->position.x, fish->position.y, fish->position.z, fish->weight};
    }
    return n;
}

// The three-dimensional view's echoes for this step.
void UpdateEchoes(const fishing::Boat& boat, f32 waterLevel) {
    const f32 bx = boat.position.x, by = boat.position.y;
    // DrawChartStep sets the same field to 20, so each view has to put its own width back on every
    // step.
    gSonarEchoes.window = 180.0f;
    gSonarEchoes.Age(bx, by, !gSonar->inGame);
    if (!gSonar->inGame) {
        i32 size = 0;
        if (PickNavEcho(gNavEchoes, bx, by, FishActivity, &size)) {
            // Beside the boat, in mid-water: deeper for the larger fish.
            const f32 z = gSonar->boatZ * static_cast<f32>(3 - size) / 4.0f;
            // With boatZ at -40, size 0 lies at -30, size 1 at -20 and size 2 at -10. Sideways, a
            // remainder of 0 puts the echo 20 below the boat's x and 39 puts it 19 above.
            gSonarEchoes.Add(bx - 20.0f + static_cast<f32>(RuntimeRand() % 40), by, z);
            SonarPing();
        }
        return;
    }
    // Room for eight times as many fish as there are echoes, so that the choice is made from more
    // than can be shown. Fish further down the list are not considered once it is full.
    SonarFish fish[kSonarEchoCount * 8];
    const i32 count = CollectFish(fish, static_cast<i32>(std::size(fish)));
    // One ping answers the whole rebuild, however many echoes it reports.
    if (RebuildGameEchoes(gSonarEchoes, bx, by, waterLevel, fish, count) > 0) SonarPing();
}

// The first piece of cover of the wet scenery within 20 of the boat: its
// shape's height (negative: none).
f32 CoverHeightNear(f32 bx, f32 by) {
    for (world::Object* o = world::WetSceneryList.next; o != nullptr; o = o->next) {
        // The test is a square around the boat, 20 to each side, and the first match in list order
        // wins even if another piece is nearer.
        if (std::fabs(o->position.x - bx) > 20.0f || std::fabs(o->position.y - by) > 20.0f) continue;
        // Cover without a shape gives 0, which stays distinct from the negative value for no
        // cover.
        if (o->instance == nullptr || o->instance->shape == nullptr) return 0.0f;
        const Box3F& box = o->instance->shape->bounds;
        return box.max.z - box.min.z;
    }
    return -1.0f;
}

// The pixel writes below bypass the buffer's drawing operations, which
// record what they touch: the area is recorded here, so that it reaches the
// screen with the frame.
void RecordAreaDirty(GSBuffer* buffer, i32 x, i32 y, i32 w, i32 h) {
    // Nothing is recorded for a buffer that keeps no dirty list or has its recording flag off.
    if (buffer->dirty == nullptr || (buffer->drawFlags & GSBUF_DIRTY) == 0) return;
    GSRect clip{};
    buffer->GetClipRect(&clip);
    buffer->dirty->Add(x, y, w, h, &clip);
}

// Holds a buffer's pixels for raw access over a scope.
struct PixelLock {
    // Tying the release to the destructor covers the early returns as well, such as the one in
    // DrawChart for an area that is too small.
    explicit PixelLock(GSBuffer* b) : buffer(b) { buffer->Prepare(0); }
    ~PixelLock() { buffer->Unprepare(0); }
    // A copy would release the same buffer a second time.
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;
    GSBuffer* buffer;
};

// One chart step with its echo.
void DrawChartStep(GSBuffer* buffer) {
    fishing::Boat* boat = fishing::gBoat;
    // Without a boat the chart goes on at the position that the last Update stored.
    const f32 bx = boat != nullptr ? boat->position.x : gSonar->boatX;
    const f32 by = boat != nullptr ? boat->position.y : gSonar->boatY;
    const f32 depthFeet = std::max(-gSonar->boatZ, 0.0f) * kFeetPerMetre;
    // Stays negative unless the game's sampler supplies a depth; DrawChart then chooses a row at
    // random.
    f32 echoDepth = -1.0f;
    i32 size = 0;
    bool echo;
    if (gSonar->inGame) {
        SonarFish fish[kSonarEchoCount * 8];
        const i32 count = CollectFish(fish, static_cast<i32>(std::size(fish)));
        echo = gGameEchoes.Pick(bx, by, boat != nullptr ? boat->position.z : 0.0f, fish, count, &echoDepth, &size);
    } else {
        gSonarEchoes.window = 20.0f;
        echo = PickNavEcho(gNavEchoes, bx, by, FishActivity, &size);
    }
    if (echo) SonarPing();
    gSonar->DrawChart(buffer, depthFeet, CoverHeightNear(bx, by), echo, echoDepth, size);
}

// The fish icons of the host: loaded once per name.
GSBitmapTable* FishIcons(const char* name) {
    // A different name replaces the table, and a load that returned null is tried again on the
    // next call.
    if (gFishIcons == nullptr || gFishIconsName != name) {
        if (gFishIcons != nullptr) gFishIcons->Remove();
        gFishIcons = LoadBitmapTable(name, 0);
        gFishIconsName = name;
    }
    return gFishIcons;
}

void WriteReadout(u32 id, char* text, i32 size) {
    if (FindHotspot(id, 0) == nullptr) return;
    SetEditBuffer(id, text, size);
    RepaintControlBackground(id, 0);
    SetHotspotRedraw(1, id, 0);
}

u32 AreaEvent(GSHotspot* h, u32) {
    if (gSonar == nullptr) return 0;
    fishing::Boat* boat = fishing::gBoat;
    world::Lake* lake = world::gLake;
    if (boat != nullptr && lake != nullptr) {
        gSonar->Update(boat->position.x, boat->position.y, boat->rotation.z, LakeDepth,
                       lake->weather.waterTemperature, lake->weather.clock.day);
        // The chart picks its echoes while drawing, so they are gathered here only for the
        // three-dimensional view.
        if (gSonar->mode == 3) {
            // The order matters: Update has set boatZ, heading and gridOrigin, UpdateEchoes may
            // add entries in lake coordinates, and ViewEchoes then converts them for drawing.
            UpdateEchoes(*boat, lake->waterLevel);
            gSonar->ViewEchoes();
        }
    }
    WriteReadout(kDepthId, gSonar->depthText, sizeof gSonar->depthText);
    WriteReadout(kTemperatureId, gSonar->temperatureText, sizeof gSonar->temperatureText);
    h->redrawCount = std::max(h->redrawCount, 1);
    return 0;
}

void AreaDraw(GSHotspot* h) {
    if (gSonar == nullptr) return;
    StepIndicator();
    if (gSonar->mode == 3) {
        gSonar->Draw3D(h->buffer);
    } else {
        // Each draw is a chart step: a redraw for any other reason also moves the chart on by one
        // column.
        DrawChartStep(h->buffer);
    }
}

void PopupInit(ProgInterface*, const char*) {
    SetupSounderArea(2);
    gPopupShown = true;
    CheckCommandItem(CommandId::kDepthSounder, true);
}

u32 PopupCommand(u32 id, u32 argument) {
    if (id == kInterfaceClosingId) {
        // The font goes first, while gSounderFont can still be taken off the area's buffer if that
        // control is found.
        ReleaseSounderFont();
        gPopupShown = false;
        CheckCommandItem(CommandId::kDepthSounder, false);
        delete gSonar;
        // AreaEvent and AreaDraw test for null, so an event that arrives after closing has no
        // effect.
        gSonar = nullptr;
    } else if (id == kCloseId) {
        // This only starts the closing; the display object is deleted when the closing command
        // comes in.
        ToggleSimDepthSounder(0);
    } else if (id == kModeId && gSonar != nullptr) {
        gSonar->mode = gSonar->mode == 2 ? 3 : 2;
        // Makes the next chart step wipe the area, which still holds the picture of the other
        // view.
        gSonar->clearRequest = true;
    }
    return argument;
}

}  // namespace

void SonarDisplay::SetRect(i32 x, i32 y, i32 w, i32 h) {
    areaX = x;
    areaY = y;
    areaW = w;
    areaH = h;
}

// Takes one reading at the boat and rebuilds the grid around it in view coordinates. The range
// must be settled before the projection is fitted, since the fit uses it.
void SonarDisplay::Update(f32 x, f32 y, f32 boatHeading, f32 (*depthAt)(f32, f32), i32 lakeTemperature, i32 day) {
    boatX = x;
    boatY = y;
    heading = boatHeading;
    const f32 depth = depthAt ? depthAt(x, y) : 0.0f;
    boatZ = -depth;
    const f32 lowest = BuildSonarGrid(x, y, heading, depthAt, grid);
    const SonarPoint origin = grid[0];
    // Kept so that ViewEchoes can use the very origin of this grid. It is the untransformed point,
    // copied before the loop overwrites grid[0].
    gridOrigin = origin;
    for (SonarPoint& p : grid) p = SonarViewPoint(p, origin, heading);
    bool bang = false;
    if (range.Update(-lowest, &bang)) {
        if (bang) gSounderHooks.PlayRangeSound();
        projection.Fit(areaX, areaY, areaW, areaH, range.range);
    }
    // Clamping at 0 keeps ground above the water from giving a negative depth.
    std::snprintf(depthText, sizeof depthText, "%s", DepthReadoutText(std::max(depth, 0.0f) * kFeetPerMetre).c_str());
    std::snprintf(temperatureText, sizeof temperatureText, "%s",
                  TemperatureReadoutText(SounderTemperature(lakeTemperature, x, y, day)).c_str());
}

// Uses the grid's origin and heading, so that echoes line up with the lake bed. The lake
// coordinates stay untouched in the entry, which allows a fresh conversion after the boat has
// moved or turned.
void SonarDisplay::ViewEchoes() {
    for (SonarEcho& e : gSonarEchoes.entries) {
        if (!e.Live()) continue;
        const SonarPoint v = SonarViewPoint(SonarPoint{e.x, e.y, e.z}, gridOrigin, heading);
        e.viewX = v.x;
        e.viewY = v.y;
        e.viewZ = v.z;
    }
}

void SonarDisplay::DrawEchoes(GSBuffer* buffer) const {
    GSBitmap* icon = fishIcons != nullptr ? fishIcons->GetBitmap(0) : nullptr;
    const u32 old = buffer->SetColor(echoColour);
    for (const SonarEcho& e : gSonarEchoes.entries) {
        if (!e.Live()) continue;
        GSLine l{};
        projection.Project(e.viewX, e.viewY, e.viewZ, &l.x1, &l.y1);
        // The second end has the same place at height 0, so the line runs from the echo straight
        // up to the surface.
        projection.Project(e.viewX, e.viewY, 0.0f, &l.x2, &l.y2);
        // The icon is left out when it would start at or above the area's top edge; the line is
        // drawn all the same.
        if (icon != nullptr && l.y1 - 6 > areaY) buffer->Draw(icon, l.x1, l.y1 - 6, 0);
        buffer->DrawLine(&l);
    }
    buffer->SetColor(old);
}

// Adds one column to the chart and returns whether the scale changed. The history exists only as
// pixels, so the buffer must still hold the previous step's picture. The scroll comes first, then
// the clearing of the label strip, the new column, the labels and last the echo icon.
bool SonarDisplay::DrawChart(GSBuffer* buffer, f32 depthFeet, f32 coverHeight, bool echo, f32 echoDepth,
                             i32 echoSize) {
    if (buffer == nullptr) return false;
    // The chart works on the pixels themselves: a buffer on a drawing
    // surface has them only while it is locked.
    const PixelLock lock{buffer};
    // The new column lies at width - 19 and the scale uses height - 12, so the smallest accepted
    // area leaves 1 for each.
    if (buffer->pixels == nullptr || buffer->bytesPerPixel != 1 || areaW < 20 || areaH < 13) return false;
    const i32 x = areaX, y = areaY, w = areaW, h = areaH;
    GSRect clip{};
    buffer->GetClipRect(&clip);
    buffer->SetClipRect(x, y, w, h);
    // The raw writes below need limits that respect both the clip rectangle and the buffer's
    // edges.
    const i32 left = std::max(buffer->clipX, 0), top = std::max(buffer->clipY, 0);
    const i32 right = std::min(buffer->clipX + buffer->clipWidth, buffer->width);
    const i32 bottom = std::min(buffer->clipY + buffer->clipHeight, buffer->height);
    auto fill = [&](i32 fx, i32 fy, i32 fw, i32 fh, u8 colour) {
        for (i32 row = std::max(fy, top); row < std::min(fy + fh, bottom); ++row)
            for (i32 col = std::max(fx, left); col < std::min(fx + fw, right); ++col)
                buffer->pixels[static_cast<std::size_t>(row) * buffer->stride + col] = colour;
    };
    // The chart moves one pixel to the left.
    const i32 scrollFrom = std::max(x + 1, left + 1), scrollTo = std::min(x + 1 + w - 14, right);
    // For an area at x 0 and 100 wide, pixels 1 to 86 move to 0 to 85. That drags a few label
    // pixels along, but the strip from 82 is wiped next and column 81 is rewritten.
    for (i32 row = top; row < bottom && scrollTo > scrollFrom; ++row) {
        u8* line = buffer->pixels + static_cast<std::size_t>(row) * buffer->stride;
        // Source and destination overlap by all but one pixel, which memmove allows and memcpy
        // does not.
        std::memmove(line + scrollFrom - 1, line + scrollFrom, static_cast<std::size_t>(scrollTo - scrollFrom));
    }
    if (clearRequest) {
        fill(x, y, w, h, kChartBackground);
        clearRequest = false;
    }
    fill(x + w - 18, y + 1, 18, h - 2, kChartBackground);
    RecordAreaDirty(buffer, x, y, w, h);

    // The new scale depends on the previous one as well as on the depth. Columns already drawn are
    // not rescaled.
    const i32 scale = StepChartScale(gChartScale, depthFeet);
    const bool changed = scale != gChartScale;
    gChartScale = scale;
    const i32 xc = x + w - 19;
    std::vector<u8> column(static_cast<std::size_t>(h));
    ChartColumnInput in;
    in.height = h;
    in.depthFeet = depthFeet;
    in.scale = scale;
    in.scaleChanged = changed;
    in.boatX = boatX;
    in.boatY = boatY;
    in.coverHeight = coverHeight;
    in.ink = ink;
    // The returned row counts from the top of the column; adding y makes it a buffer row, the
    // lower limit for an echo of known depth.
    const i32 bottomRow = DrawChartColumn(column.data(), in) + y;
    if (xc >= left && xc < right)
        for (i32 k = 0; k < h; ++k)
            if (y + k >= top && y + k < bottom)
                buffer->pixels[static_cast<std::size_t>(y + k) * buffer->stride + xc] = column[static_cast<std::size_t>(k)];
    if (changed) PlaySoundEffect(kSounderScaleSound);

    const u32 oldColour = buffer->SetColor(ink);
    // Six labels from 0 to the full scale: a scale of 50 gives 0, 10, 20, 30, 40 and 50. With a
    // height of 112 they stand 20 rows apart.
    for (i32 i = 0; i <= 5; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "%3d", i * scale / 5);
        buffer->DrawText(label, x + w - 18, y + 1 + i * ((h - 12) / 5));
    }
    buffer->SetColor(oldColour);

    if (echo) {
        // Rows per unit of scale: height 112 and scale 50 give 2, so an echo at 15 lies 30 rows
        // down. The maximum prevents a division by zero.
        const f32 p = static_cast<f32>(h - 12) / static_cast<f32>(std::max(scale, 1));
        i32 iconTop;
        if (echoDepth >= 0.0f) {
            iconTop = std::min(static_cast<i32>(echoDepth * p + static_cast<f32>(y)), bottomRow);
        } else {
            const i32 m = std::min(static_cast<i32>(depthFeet), 65);
            const i32 r = static_cast<i32>(static_cast<f32>(m) * p + 1.0f);
            // For a depth of 30 at 2 rows per foot r is 61, so the offset runs from 0 to 60. The
            // cap of 65 above limits how deep a random echo can lie.
            iconTop = y + (r > 0 ? GetRandom() % r : 0);
        }
        iconTop = std::max(iconTop, y);
        GSBitmap* icon = fishIcons != nullptr ? fishIcons->GetBitmap(std::clamp(echoSize, 0, 2)) : nullptr;
        // Drawn into the chart's pixels to the left of the new column, so later steps scroll the
        // icon along with the history.
        if (icon != nullptr) buffer->Draw(icon, xc - 22, iconTop, 0);
    }
    buffer->SetClipRect(&clip);
    return changed;
}

// Draw3D calls this while it holds the pixel lock. Rows and columns are limited by the clip
// rectangle, which the caller must have set to the area beforehand.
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
            // Both ends of an edge count, so the rows of the corners themselves are filled too.
            if ((row < std::min(y0, y1)) || (row > std::max(y0, y1))) continue;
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

// Paints the grid and echoes that the last Update and ViewEchoes stored, and samples no depths
// itself. The caller's clip rectangle and colour are put back at the end.
void SonarDisplay::Draw3D(GSBuffer* buffer) const {
    if (buffer == nullptr) return;
    const PixelLock lock{buffer};
    GSRect clip{};
    buffer->GetClipRect(&clip);
    buffer->SetClipRect(areaX, areaY, areaW, areaH);
    const u32 oldColour = buffer->SetColor(kChartBackground);
    const GSRect area{areaX, areaY, areaW, areaH};
    for (i32 row = area.y; row < area.y + area.height && buffer->pixels != nullptr; ++row)
        for (i32 x = area.x; x < area.x + area.width; ++x)
            if (row >= 0 && row < buffer->height && x >= 0 && x < buffer->width && buffer->bytesPerPixel == 1)
                buffer->pixels[static_cast<std::size_t>(row) * buffer->stride + x] = kChartBackground;
    RecordAreaDirty(buffer, areaX, areaY, areaW, areaH);
    buffer->SetColor(ink);
    auto line = [&](f32 X0, f32 Y0, f32 z0, f32 X1, f32 Y1, f32 z1) {
        GSLine l{};
        projection.Project(X0, Y0, z0, &l.x1, &l.y1);
        projection.Project(X1, Y1, z1, &l.x2, &l.y2);
        buffer->DrawLine(&l);
    };
    // The depth scale: seven levels, their labels at the near end.
    const f32 step = range.range / 6.0f;
    for (i32 i = 0; i <= 6; ++i) {
        // Depth runs down from 0, so the last level lies at the full range, where the two upright
        // lines of the scale also end.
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
    // Neighbouring cells share corners, so each grid point is projected once here and looked up by
    // index afterwards.
    for (i32 i = 0; i < kSonarRows * kSonarColumns; ++i) projection.Project(grid[i].x, grid[i].y, grid[i].z, &px[i], &py[i]);
    for (i32 r = 0; r < kSonarRows - 1; ++r) {
        for (i32 c = kSonarColumns - 2; c >= 0; --c) {
            const i32 idx[4] = {r * kSonarColumns + c, (r + 1) * kSonarColumns + c, (r + 1) * kSonarColumns + c + 1,
                                r * kSonarColumns + c + 1};
            i32 xs[4], ys[4];
            for (i32 k = 0; k < 4; ++k) {
                xs[k] = px[idx[k]];
                ys[k] = py[idx[k]];
            }
            // The fill covers whatever earlier cells left underneath, which gives hidden lines
            // without a depth test.
            FillSonarPolygon(buffer, xs, ys, 4, kChartBackground);
            for (i32 k = 0; k < 4; ++k) {
                const GSLine l{xs[k], ys[k], xs[(k + 1) % 4], ys[(k + 1) % 4]};
                buffer->DrawLine(&l);
            }
            // Repeated after each cell, because the next fill may blank out part of an echo. Drawn
            // once before the cells, the echoes would be covered.
            DrawEchoes(buffer);
            buffer->SetColor(ink);
        }
    }
    // The boat's arrow at the surface.
    buffer->SetColor(echoColour);
    line(75, -40, 0, 75, -20, 0);
    line(85, -30, 0, 75, -20, 0);
    line(65, -30, 0, 75, -20, 0);
    buffer->SetColor(oldColour);
    buffer->SetClipRect(&clip);
}

void SetupSounderArea(i32 mode) {
    // One display object serves both the pop-up and the panel, so setting up either discards the
    // state of the other.
    delete gSonar;
    gSonar = new SonarDisplay;
    gIndicator = EchoIndicator{};
    gSonar->mode = mode;
    gSonar->clearRequest = true;
    // The pop-up of the game starts on the chart, the navigation screen's
    // panel on the three-dimensional view.
    gSonar->inGame = mode == 2;
    gSonar->fishIcons = FishIcons(gSonar->inGame ? "SimFish.gsb" : "NavMapFish.gsb");
    GSHotspot* area = FindHotspot(kAreaId, 0);
    // The object and its icons stay, but without the control there is no rectangle, colour or font
    // to set.
    if (area == nullptr) return;
    static const u8 kBlack[3] = {0, 0, 0};
    static const u8 kRed[3] = {255, 0, 0};
    // FindNearest may give a negative index; it becomes 0, as the cast to a byte would wrap it to
    // a high colour number.
    gSonar->ink = static_cast<u8>(std::max(ScreenPalette().FindNearest(kBlack, 10, 236), 0));
    gSonar->echoColour = static_cast<u8>(std::max(ScreenPalette().FindNearest(kRed, 10, 236), 0));
    HookControl(kAreaId, AreaDraw, AreaEvent);
    gSonar->SetRect(area->x, area->y, area->width, area->height);
    SetHotspotFlags(GSHS_TRACK, kAreaId, 0);
    // The area's labels in the sounder's font; without it they keep the
    // buffer's way of drawing text.
    ReleaseSounderFont();
    gSounderFont = LoadFont(kSounderFontName);
    if (gSounderFont != nullptr && area->buffer != nullptr) area->buffer->SetFont(gSounderFont);
}

void ReleaseSounderFont() {
    if (gSounderFont == nullptr) return;
    GSHotspot* area = FindHotspot(kAreaId, 0);
    // The buffer is detached before the font is removed, so it keeps no pointer to it. A different
    // font set in the meantime is left in place.
    if (area != nullptr && area->buffer != nullptr && area->buffer->font == gSounderFont) area->buffer->SetFont(nullptr);
    gSounderFont->Remove();
    gSounderFont = nullptr;
}

void UpdateDepthSounderDisplay() {
    // The display stands still while the program menu is open over it.
    if (gProgramMenu != nullptr && gProgramMenu->IsActive()) return;
    if (FindHotspot(kAreaId, 0) != nullptr) SendHotspotEvent(kAreaId, 0);
}

namespace {

// The pop-up shares its control ids with the navigation screen's sounder
// panel, so it is known by its handle.
InterfaceHandle gPopup = 0;

// The open pop-up: the one of the handle, else one loaded by other means
// (never the panel's).
ProgInterface* OpenPopup() {
    // The handle is tried first; searching by control id could find the navigation panel, which
    // the test below rules out.
    if (ProgInterface* popup = InterfaceByHandle(gPopup)) return popup;
    auto* holder = dynamic_cast<ProgInterface*>(GetButtonInterface(kPopupId, 0));
    if (holder == nullptr || (gNavDepthSounder != nullptr && holder == gNavDepthSounder->iface)) return nullptr;
    return holder;
}

}  // namespace

bool ToggleSimDepthSounder(i32 show) {
    const bool open = FindHotspot(kPopupId, 0) != nullptr;
    // Negative flips the state, 0 closes, positive opens. The flip goes by gPopupShown and not by
    // the control, whose id the panel shares.
    const bool want = show < 0 ? !gPopupShown : show != 0;
    if (want) {
        if (!open) {
            OpenVolume("SimDepth.gsv", 1);
            gPopup = OpenPopupInterface("SimDepth.gsi", PopupCommand, PopupInit, nullptr);
        } else {
            BringControlWindowToTop(kPopupId);
        }
    } else {
        // Closing by handle ends exactly the interface that OpenPopup found, where the shared
        // control id would be ambiguous.
        if (ProgInterface* popup = OpenPopup()) CloseInterface(popup->handle);
        gPopup = 0;
        gPopupShown = false;
        // Back on the control panel's sounder button, when the panel is up.
        if (screens::gSimPanel.open) MoveCursorToButton(screens::kPanelDepthSounderId, 1);
    }
    return gPopupShown;
}
