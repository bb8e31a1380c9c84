// The cast marker: dropped on the water with a right click, dragged with the
// left button, spun while the pointer hovers over it, and kept within the
// angler's reach of the rod.
#include "fishing/marker.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "app/gamehooks.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/shape.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishingmedia.h"
#include "fishing/pole.h"
#include "platform/win/user.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakeview.h"
#include "world/mainbuffer.h"
#include "world/water.h"

namespace fishing {

// Update turns the mouse state into one action per call: a drop, a drag step, a hover spin or
// grab, or, while the marker is hidden, a press of the cast button. PickWaterPoint carries a mouse
// pixel out to the lake and WorldToViewPoint carries a world point back to a pixel, so both must
// keep the same camera axes and scaling. A picked position goes through ClampToCastRange before
// the transform is rebuilt. The no-draw flag, dragging and previousLeft carry the state from one
// call to the next.
f32 MarkerView::CastReach() const {
    if (gCaster != nullptr) return gCaster->castRange;
    const i32 type = gCasterPrefs.castType;
    // A type outside the table, such as -1 or kCastTypeCount, reads the default entry instead of
    // indexing past the ends.
    return kCastRanges[type >= 0 && type < kCastTypeCount ? type : kDefaultCastType];
}
void MarkerView::HideChildWindows() const { fishing::HideChildWindows(); }
void MarkerView::ShowChildWindows() const { fishing::ShowChildWindows(); }
void MarkerView::SendPanelEvent(u32 id, u32 event) const { SendHotspotEvent(id, event); }
GSBuffer* MarkerView::ViewBuffer() const { return world::Main3DBuffer(); }
GS3DCamera* MarkerView::ViewCamera() const { return world::gKovraCamera; }
f32 MarkerView::DepthAt(f32 x, f32 y) const { return world::GetDepthAt(x, y); }
void MarkerView::ViewToScreen(i32* x, i32* y) const {
    win::POINT p{*x, *y};
    // The comma keeps both assignments under the if, so without a window, or when the conversion
    // fails, x and y stay in view coordinates.
    if (gApp.mainWindow != nullptr && win::ClientToScreen(gApp.mainWindow, &p)) *x = p.x, *y = p.y;
}

const MarkerView& GameMarkerView() {
    static const MarkerView game;
    return game;
}

namespace {

// No angler counts as idle, so the marker can still be dropped and grabbed without one.
bool AnglerIdle() { return gCaster == nullptr || gCaster->action == 0; }

// The mouse is over the 3D view: the view's buffer is the one under it.
bool MouseInView(const MarkerView& view) {
    const GSBuffer* buffer = view.ViewBuffer();
    // Without the null test, a view that has no buffer would match a mouse that is over no buffer.
    return buffer != nullptr && gInput.buffer == buffer;
}

// The view's pixel size from its camera's viewport.
bool ViewSize(const GS3DCamera* camera, i32* w, i32* h) {
    if (camera == nullptr) return false;
    *w = camera->viewport[2] - camera->viewport[0];
    *h = camera->viewport[3] - camera->viewport[1];
    // Refusing an empty viewport keeps zero out of the divisions by w and h in PickWaterPoint.
    return *w > 0 && *h > 0;
}

}  // namespace

f32 Marker::HeightAt(f32 x, f32 y) const {
    const f32 water = world::Water::GetHeightAt(x, y, lakeView);
    // With the level at 100 and a depth of 3 the ground is 97, so water at 100 wins; the ground
    // counts only where it rises above the water.
    const f32 ground = lakeView.WaterLevel() - view->DepthAt(x, y);
    return std::max(water, ground);
}

Marker::Marker(const char* shapeName, const FishingMedia& media, const world::LakeView& lakeView)
    : world::Object(shapeName, lakeView), media(media) {
    SetSequence(0);
    duration = kSpinDuration;
    time = 0;
    dragging = 0;
    ScaleToSize(kLength);
    Point3F boat{0, 0, 0};
    f32 heading = 0;
    if (gBoat != nullptr) {
        boat = gBoat->position;
        heading = gBoat->rotation.z;
    }
    const f32 bearing = heading + kStartBearing;
    // A bearing of 0 points along +y. With the boat's heading at 0 the offset is about -3.12 in x
    // and 14.67 in y.
    position.x = boat.x - std::sin(bearing) * kStartDistance;
    position.y = boat.y + std::cos(bearing) * kStartDistance;
    position.z = world::gWater != nullptr ? world::Water::GetHeightAt(position.x, position.y, lakeView)
                                          : lakeView.WaterLevel();
    priority = kPriority;
    // The marker exists from here on but stays hidden until a right click in Update clears this
    // flag.
    objectFlags |= world::ObjectFlag::kNoDraw;
    InsertInList(&world::GameObjectList);
    UpdateTransform();
}

// Sends a ray from the eye through the mouse pixel and meets it with the flat lake level. On
// false, out is left untouched, so callers keep their old position.
bool Marker::PickWaterPoint(Point3F* out) {
    GS3DCamera* camera = view->ViewCamera();
    i32 w = 0, h = 0;
    if (!MouseInView(*view) || !ViewSize(camera, &w, &h)) return false;
    camera->UpdateTransform();
    const f32 mx = static_cast<f32>(gInput.mouseX), my = static_cast<f32>(gInput.mouseY);
    // Camera space: x right, y forward (the focal distance), z up; screen y runs down.
    const Point3F ray{(mx - static_cast<f32>(w / 2)) * camera->viewWidth / static_cast<f32>(w), camera->nearPlane,
                      (static_cast<f32>(h / 2) - my) * camera->viewHeight / static_cast<f32>(h)};
    Point3F world{};
    RotateVector(&ray, &camera->transform, &world);
    const f32 level = lakeView.WaterLevel();
    const Point3F& eye = camera->position;
    const f32 above = eye.z - level;
    // A ray level with or above the horizon meets the water far away.
    const f32 down = std::max(-world.z, 1e-6f);
    // Similar triangles: an eye 10 m above the level, with a ray falling 2 for every 5 forward,
    // meets the water 25 m out.
    out->x = eye.x + world.x * above / down;
    out->y = eye.y + world.y * above / down;
    out->z = eye.z - above;
    out->z = HeightAt(out->x, out->y);
    return true;
}

void Marker::ClampToCastRange() {
    if (gPole == nullptr) return;
    const f32 reachLine = view->CastReach();
    const Point3F& rod = gPole->position;
    const f32 dx = position.x - rod.x, dy = position.y - rod.y;
    const f32 d = std::sqrt(dx * dx + dy * dy);
    const f32 height = std::fabs(rod.z - lakeView.WaterLevel());
    // The horizontal reach of a line of the cast's length from the rod's height.
    f32 reach = 0;
    if (reachLine > 0) {
        const f32 r = height / reachLine;
        // Pythagoras with the line as the slanted side: a 30 m line from a rod 3 m up reaches
        // about 29.85 m. A rod higher than the line is long gives 0, not the root of a negative
        // number.
        reach = std::sqrt(std::max(0.0f, 1.0f - r * r)) * reachLine;
    }
    if (d <= reach) return;
    if (d > 0) {
        // Scaling both offsets keeps the direction from the rod: (30, 40) is 50 m away, and a
        // reach of 25 m makes it (15, 20).
        position.x = rod.x + dx * reach / d;
        position.y = rod.y + dy * reach / d;
    }
    // The point has moved, so the height picked for the old one no longer applies.
    position.z = HeightAt(position.x, position.y);
}

void Marker::Update() {
    position.z = HeightAt(position.x, position.y);
    const bool inView = MouseInView(*view);
    GS3DCamera* camera = view->ViewCamera();
    i32 viewW = 0, viewH = 0;
    ViewSize(camera, &viewW, &viewH);
    const bool hidden = (objectFlags & world::ObjectFlag::kNoDraw) != 0;
    const bool leftPressed = (gInput.left & GSBUTTON_PRESSED) != 0;

    // A right click on the water (not on the control panel strip) drops the marker.
    const i32 panel = gAppScreenHooks.ControlPanelHeight();
    // In a view 480 pixels high with a 100 pixel panel, rows 0 to 379 accept the click. With no
    // camera viewH stays 0.
    if (inView && (gInput.right & GSBUTTON_PRESSED) != 0 && gInput.mouseY < viewH - panel && AnglerIdle()) {
        objectFlags &= ~world::ObjectFlag::kNoDraw;
        Point3F at{};
        // If the pick fails, the marker shows again at the place it last had.
        if (PickWaterPoint(&at)) position = at;
        ClampToCastRange();
        UpdateTransform();
        return;
    }

    if (dragging) {
        media.JoystickMoveCursor();
        Point3F at{};
        if (PickWaterPoint(&at)) position = at;
        ClampToCastRange();
        // A drag ends only with the mouse in the view. A release outside it goes unnoticed here,
        // and the marker follows the pointer until the next press inside.
        if (MouseInView(*view)) {
            const bool released = (previousLeft & GSBUTTON_DOWN) != 0 && gInput.left == 0;
            if (leftPressed || released) {
                dragging = 0;
                dropX = gInput.mouseX;
                dropY = gInput.mouseY;
                view->ShowChildWindows();
                UpdateTransform();
                return;
            }
        }
    } else if (inView && AnglerIdle() && !hidden && instance != nullptr && camera != nullptr) {
        // Hover: the marker's screen rectangle from its projected box corners.
        UpdateTransform();
        const Box3F& box = instance->shape->bounds;
        i32 left = 0, top = 0, right = 0, bottom = 0;
        for (i32 c = 0; c < 8; ++c) {
            // The three bits of c choose min or max on each axis: c = 5 takes max x, min y and max
            // z.
            const Point3F corner{(c & 1) ? box.max.x : box.min.x, (c & 2) ? box.max.y : box.min.y,
                                 (c & 4) ? box.max.z : box.min.z};
            Point3F world{};
            TransformPoint(&corner, &transform, &world);
            i32 x = 0, y = 0;
            WorldToViewPoint(camera, world, &x, &y);
            if (c == 0 || x < left) left = x;
            if (c == 0 || x > right) right = x;
            if (c == 0 || y < top) top = y;
            if (c == 0 || y > bottom) bottom = y;
        }
        const i32 mx = gInput.mouseX, my = gInput.mouseY;
        if (mx >= left && mx <= right && my >= top && my <= bottom) {
            if (!leftPressed) {
                constexpr f32 kTurn = 2.0f * std::numbers::pi_v<f32>;
                // The step is per call, not per elapsed time, so the spin follows the frame rate.
                rotation.z += kHoverSpin;
                if (rotation.z > kTurn) rotation.z -= kTurn;
            } else {
                gInput.left = 0;  // the click is the grab's
                dragging = 1;
                view->HideChildWindows();
            }
        }
    } else if (inView && AnglerIdle() && hidden && leftPressed) {
        // A click on the water without a marker casts, as the cast button does.
        view->SendPanelEvent(kCastControl, 1);
    }
    // After a grab this stores the cleared 0, so a release counts only once a later call has seen
    // the button held.
    previousLeft = gInput.left;
    UpdateTransform();
}

void WorldToViewPoint(GS3DCamera* camera, const Point3F& point, i32* x, i32* y) {
    *x = 0;
    *y = 0;
    if (camera == nullptr) return;
    camera->UpdateTransform();
    const i32 left = camera->viewport[0], top = camera->viewport[1];
    const i32 right = camera->viewport[2], bottom = camera->viewport[3];
    // World to camera space: the transpose of the camera's rotation.
    const f32* r = camera->transform.m;
    const Point3F d{point.x - camera->position.x, point.y - camera->position.y, point.z - camera->position.z};
    // Each row of the matrix is one camera axis in world space, so the three dot products give the
    // offset to the right, forward and up.
    const f32 cx = d.x * r[0] + d.y * r[1] + d.z * r[2];
    const f32 cy = d.x * r[3] + d.y * r[4] + d.z * r[5];
    const f32 cz = d.x * r[6] + d.y * r[7] + d.z * r[8];
    // A point level with or behind the camera lands far out and is clamped onto an edge.
    const f32 depth = std::max(cy, 1e-6f);
    const f32 w = static_cast<f32>(right - left), h = static_cast<f32>(bottom - top);
    // With cx 2, near plane 1, depth 10, view width 0.8 and 640 pixels, the point lies 160 pixels
    // right of the centre, at x = 480.
    const f32 px = camera->viewWidth > 0 ? cx * camera->nearPlane / depth * w / camera->viewWidth : 0.0f;
    const f32 py = camera->viewHeight > 0 ? cz * camera->nearPlane / depth * h / camera->viewHeight : 0.0f;
    const auto whole = [](f32 v) {
        // Far-off points would overflow the conversion: keep them well outside the view.
        return static_cast<i32>(std::clamp(v, -1.0e6f, 1.0e6f));
    };
    *x = std::clamp(whole(px) + (right - left) / 2, left, right);
    *y = std::clamp((bottom - top) / 2 - whole(py), top, bottom);
}

void PlaceCursorOnMarker() {
    if (gMarker == nullptr) return;
    const MarkerView& view = *gMarker->view;
    GS3DCamera* camera = view.ViewCamera();
    i32 w = 0, h = 0;
    if (!ViewSize(camera, &w, &h)) return;
    i32 x = 0, y = 0;
    gMarker->UpdateTransform();
    WorldToViewPoint(camera, gMarker->position, &x, &y);
    // WorldToViewPoint clamps off-view points onto an edge, so an edge value is taken as off view.
    // Each axis is centred by itself, and before ViewToScreen, while x and y are still view
    // pixels.
    if (x == 0 || x >= w) x = w / 2;
    if (y == 0 || y >= h) y = h / 2;
    view.ViewToScreen(&x, &y);
    SetMousePosition(x, y);
    LatchInput();
}

void CreateMarker() {
    // A second call keeps the existing marker. A failed allocation leaves gMarker null, which
    // PlaceCursorOnMarker checks for.
    if (gMarker == nullptr) gMarker = new (std::nothrow) Marker(Marker::kShapeName);
}

void DestroyMarker() {
    delete gMarker;
    // Clearing the pointer lets CreateMarker build a new marker later.
    gMarker = nullptr;
}

}  // namespace fishing
