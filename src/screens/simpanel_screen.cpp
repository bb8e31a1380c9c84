#include "screens/simpanel_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/gametime.h"
#include "app/mainwindow.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "engine3d/buffer3d.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "app/joystick.h"
#include "world/gamecursor.h"
#include "world/mainbuffer.h"
#include "world/object.h"
#include "world/viewwindows.h"
#include "screens/hoverbutton.h"
#include "screens/depthsounder.h"
#include "screens/frontend.h"
#include "screens/livewell.h"
#include "screens/navscreen_screen.h"
#include "screens/protips.h"
#include "screens/readouts.h"
#include "screens/screenhelpers.h"
#include "screens/simpanel.h"
#include "screens/simpanel_answers.h"
#include "screens/tacklebox.h"

namespace screens {

namespace {

constexpr u32 kLureReadoutId = 22026;
constexpr u32 kCastReadoutId = 22019;
constexpr u32 kRodReadoutId = 22020;
constexpr u32 kCastTextId = 22036;
constexpr u32 kRodTextIds[] = {22030, 22032};
// The text controls, each repainting what lies under it before drawing.
constexpr u32 kTextIds[] = {22030, 22032, 22036, 22029, 22031, 22034, 22035};
constexpr u32 kIdleDecorationId = 22007;
constexpr u32 kAlarmLampId = 22021;
constexpr u32 kGaugeCapLeftId = 22022;
constexpr u32 kGaugeCapRightId = 22023;
constexpr u32 kReelLampId = 22025;
constexpr u32 kMotorCaptionId = 22034;
constexpr u32 kReelHandleId = 22014;
constexpr u32 kSpareHoverAreaId = 22018;
// The latched left-button word after the aim button's click: held, so that
// the click's release does not drop the marker at once.
constexpr u32 kAimClickLeftWord = GSBUTTON_HELD;
constexpr i32 kCastAimAction = 10;
constexpr i32 kFightAction = 8;
constexpr f32 kNeedleStep = 0.034906586f;  // 2 degrees
constexpr u32 kChatButtonId = 25002;
// The game cursors over the line bar: the hand while it holds the mouse,
// the arrow over the drag buttons.
constexpr i32 kLineBarCursor = 1;
constexpr i32 kArrowCursor = -4;

struct Strip {
    ProgInterface* iface = nullptr;
    i32 panelHeight = 0;
    i32 volumeResult = 1;
    bool knobGrabbed = false;
    bool stoppedAtZero = false;
    i32 knobDrawn = 0;  // the knob offset the slider shows
    // The cast button's press point while it holds the mouse.
    i32 pressX = 0, pressY = 0;
    // The line out and the aiming percentage the line bar last saw.
    f32 barLineOut = -1.0f;
    i32 barPower = -1;
    // The needle: the angle it drew last and the box of its pixels.
    f32 needleAngle = 1000.0f;
    GSRect needleBox{};
    std::vector<u8> underNeedle;  // the pixels of needleBox before the needle was drawn
    u8 needleColour = 0;
    u8 gaugeRed = 0, gaugeYellow = 0;
};
Strip gStrip;

// The needle record: a copy of the navigation button's hotspot, made once
// and kept for the program's life; its rectangle and buffer are taken
// afresh at every opening.
GSHotspot& Needle() {
    static GSHotspot* needle = new GSHotspot;
    return *needle;
}

bool OutboardBusy() { return BoatMotorKind() == 1 && !AnglerIdle(); }

// The boat's heading (radians).
f32 BoatHeading() { return fishing::gBoat != nullptr ? fishing::gBoat->rotation.z : 0.0f; }

// The width and height of the view the strip lies under (0: the interface's own).
i32 TargetWidth() {
    GSBuffer* view = world::Main3DBuffer();
    return view != nullptr ? view->width : 0;
}
i32 TargetHeight() {
    GSBuffer* view = world::Main3DBuffer();
    return view != nullptr ? view->height : 0;
}

// Puts the strip onto the 3D view (taking it off needs nothing).
void ShowStrip(GSBuffer* buffer, bool visible) {
    if (visible) world::DrawInterfaceOn3DView(buffer, 64, 64);
}

// The cast of the cast button (no angler, or an idle one): action 3 and the aim at the marker.
void StartCast() {
    fishing::SetCasterAction(3);
    if (fishing::gCaster != nullptr) fishing::gCaster->AimAtMarker(3);
}

// The angler's aiming percentage (0..100), the line bar's length while
// aiming: the gesture cast's pull strength.
i32 CastPower() { return fishing::gGesture.pull; }

// Stops the boat motor's running sound and zeroes its throttle and rudder fields.
void StopMotor() {
    if (fishing::gBoat == nullptr) return;
    for (i32 id = fishing::BoatSound::kTrollingLevel0; id <= fishing::BoatSound::kOutboardLevel0 + 2; ++id)
        fishing::gBoat->surroundings->StopSound(id);
    fishing::gBoat->throttle = 0;
    fishing::gBoat->rudder = 0;
}

// The aim button's click: the marker shown and put into placing mode, the
// mouse pointer on it and the main window's child windows hidden; false
// when there is no marker.
bool PlaceMarker() {
    if (fishing::gMarker == nullptr) return false;
    fishing::gMarker->objectFlags &= ~world::ObjectFlag::kNoDraw;
    fishing::gMarker->dragging = 1;
    fishing::PlaceCursorOnMarker();
    fishing::HideChildWindows();
    return true;
}

u8 NearestColour(GSBuffer* buffer, u8 r, u8 g, u8 b, i32 last) {
    const u8 rgb[3] = {r, g, b};
    const GSPalette* palette = buffer != nullptr ? buffer->palette : nullptr;
    if (palette == nullptr) return static_cast<u8>(10);
    return static_cast<u8>(palette->FindNearest(rgb, 10, last - 10 + 1));
}

void FillRect(GSBuffer* buffer, i32 x, i32 y, i32 w, i32 h, u8 colour) {
    const u32 old = buffer->SetColor(colour);
    for (i32 row = y; row < y + h; ++row) {
        GSLine line{x, row, x + w - 1, row};
        if (w > 0) buffer->DrawLine(&line);
    }
    buffer->SetColor(old);
}

void ShowHide(u32 id, bool show) {
    if (show)
        ClearHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
    else
        SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
}

// Gives the control its drawing and event routines; its notify (the
// panel's command handler) stays.
void SetRoutines(u32 id, GSHotspotDraw draw, GSHotspotEvent event) {
    if (GSHotspot* h = FindHotspot(id, 0)) {
        h->drawCallback = draw;
        h->eventCallback = event;
    }
}

void RedrawWhole() {
    if (gStrip.iface != nullptr) SetHotspotRedraw(1, 0, gStrip.iface->id);
}

// ---- routines of the controls --------------------------------------------------------------

void DrawSlider(GSHotspot* hotspot) {
    auto* button = static_cast<GSIButton*>(hotspot);
    button->GSIButton::Draw();
    if (hotspot->buffer == nullptr) return;
    // The knob: a bar across the slot at the knob offset.
    gStrip.knobDrawn = gSimPanel.knob;
    FillRect(hotspot->buffer, hotspot->x + 6, hotspot->y + gSimPanel.knob + 12, 17, 8, gStrip.needleColour);
}

u32 CastButtonEvent(GSHotspot* hotspot, u32 flags) {
    auto* button = static_cast<GSIButton*>(hotspot);
    // The mouse in the strip's coordinates: while the button holds the
    // mouse, the focus step puts the cursor on it and the latched position
    // is the view's again.
    i32 mx = 0, my = 0;
    GetMousePosition(button->buffer, &mx, &my);
    if (AnglerAction() == kCastAimAction) fishing::SetAimPoint(mx, my, -1);
    // The point a press and a drag are measured at: the joystick's cursor
    // when the input comes from the joystick.
    const bool joystick = InputFromJoystick();
    i32 px = mx, py = my;
    if (joystick) gSimPanel.game->JoystickCursor(&px, &py);
    const bool inside = (flags & GSEV_INSIDE) != 0;
    const bool down = (gInput.left & GSBUTTON_DOWN) != 0;
    u32 result = 0;
    u32 frame = button->currentFrame;
    if (gHotspots.active != button) {
        if (!down) frame = inside ? button->firstFrame + 1 : button->firstFrame;
        if (inside && (gInput.left & GSBUTTON_PRESSED) != 0) {
            gHotspots.active = button;
            gStrip.pressX = px;
            gStrip.pressY = py;
            frame = button->firstFrame + 2;
            result = GSEV_CONSUMED;
        }
    } else if (!down) {
        frame = button->firstFrame;
        gHotspots.active = nullptr;
        result = GSEV_CONSUMED | GSEV_NOTIFY;
    } else if (CastDragStartsAim(gStrip.pressX, gStrip.pressY, px, py)) {
        // A drag aims instead of casting.
        gHotspots.active = nullptr;
        frame = button->firstFrame;
        fishing::SetAimPoint(px, py, joystick ? 1 : 0);
        fishing::SetCasterAction(kCastAimAction);
    } else {
        frame = button->firstFrame + 2;
        result = GSEV_CONSUMED;
    }
    if (frame != button->currentFrame) {
        button->currentFrame = frame;
        AskRedraw(button);
    }
    RolloverSound(button->id, frame == button->firstFrame + 1, frame == button->firstFrame);
    return result;
}

bool MouseOver(u32 id) {
    const GSHotspot* h = FindHotspot(id, 0);
    return h != nullptr && gInput.buffer == h->buffer && gInput.mouseX >= h->x && gInput.mouseX < h->x + h->width &&
           gInput.mouseY >= h->y && gInput.mouseY < h->y + h->height;
}

// The event routine of a control as the mouse leaves it, without its notify.
void SendMouseAway(u32 id) {
    GSHotspot* h = FindHotspot(id, 0);
    if (h == nullptr) return;
    if (h->eventCallback != nullptr)
        h->eventCallback(h, 0);
    else
        h->HandleEvent(0);
}

// The line bar follows the line out (and the aim), and holds the mouse
// while the line is out, so that a press anywhere reels; the drag buttons
// keep their clicks. An idle angler frees it.
u32 LineBarEvent(GSHotspot* hotspot, u32) {
    // A modal dialog (the quit question, the fish-caught dialog) gets the mouse.
    if (DialogDepth > 0) return 0;
    const i32 action = AnglerAction();
    if (action != kCastAimAction) {
        const f32 lineOut = LineOutMetres();
        const i32 power = CastPower();
        if (lineOut != gStrip.barLineOut || power != gStrip.barPower) {
            gStrip.barLineOut = lineOut;
            gStrip.barPower = power;
            AskRedraw(hotspot);
        }
    }
    if (action == 0) {
        if (gHotspots.active == hotspot) gHotspots.active = nullptr;
        return 0;
    }
    if (action >= 7 && action <= 9) {
        if (MouseOver(kPanelDragUpId) || MouseOver(kPanelDragDownId)) {
            world::SetGameCursor(kArrowCursor, 0);
            if (gHotspots.active == hotspot) gHotspots.active = nullptr;
            return 0;
        }
        world::SetGameCursor(kLineBarCursor, 0);
        gHotspots.active = hotspot;
        // The other controls see the mouse leave them while the bar holds it.
        for (u32 id : {kPanelDragUpId, kPanelDragDownId, kReelHandleId, kPanelDragIndicatorId, kReelLampId,
                       kPanelGaugeId, kGaugeCapLeftId, kGaugeCapRightId, kAlarmLampId, kPanelCastButtonId,
                       kChatButtonId})
            SendMouseAway(id);
        // A push button held down takes the mouse whatever the event: the bar keeps it.
        gHotspots.active = hotspot;
        ::gAppNetHooks.ChatUpdateHover();
        return GSEV_CONSUMED;
    }
    world::SetGameCursor(kLineBarCursor, 0);
    return GSEV_CONSUMED;
}

void SetDragIndicator() {
    if (GSIButton* b = FindButton(kPanelDragIndicatorId)) {
        const u32 frame = b->firstFrame + static_cast<u32>(std::clamp(ReelDrag(), 0, 4));
        if (frame != b->currentFrame) {
            b->currentFrame = frame;
            AskRedraw(b);
        }
    }
}

u32 GaugeEvent(GSHotspot* hotspot, u32) {
    // The rod's gauge values; the reel state is steady, the bar smoothed.
    const f32 a = fishing::gPole != nullptr ? fishing::gPole->strainGauge[0] : 0.0f;
    const f32 b = fishing::gPole != nullptr ? fishing::gPole->strainGauge[1] : 0.0f;
    const i32 s = 1, noSmoothing = 0;
    if (GaugeStep(&gSimPanel.gauge, a, b, s, hotspot->width, noSmoothing != 0)) AskRedraw(hotspot);
    if (GSIButton* lamp = FindButton(kReelLampId)) {
        lamp->currentFrame = lamp->firstFrame + static_cast<u32>(std::clamp(s, 0, 2));
        AskRedraw(lamp);
    }
    return 0;
}

void DrawGauge(GSHotspot* hotspot) {
    if ((hotspot->flags & GSHS_DISABLED) != 0 || hotspot->buffer == nullptr) return;
    static_cast<GSIButton*>(hotspot)->GSIButton::Draw();
    const Gauge& g = gSimPanel.gauge;
    FillRect(hotspot->buffer, hotspot->x + g.left, hotspot->y, g.right - g.left, hotspot->height,
             g.alarm ? gStrip.gaugeRed : gStrip.gaugeYellow);
    GSIButton* left = FindButton(kGaugeCapLeftId);
    GSIButton* right = FindButton(kGaugeCapRightId);
    if (left != nullptr) {
        left->Move(hotspot->x + g.left - left->width - left->x, hotspot->y + (hotspot->height - left->height) / 2 - left->y, 0);
        left->Draw();
    }
    if (right != nullptr) {
        right->Move(hotspot->x + g.right - right->x, hotspot->y + (hotspot->height - right->height) / 2 - right->y, 0);
        right->Draw();
    }
}

u32 AlarmLampEvent(GSHotspot* hotspot, u32) {
    // The rod raises its strain-sound word each time the strain sound plays;
    // the lamp reads and clears it.
    i32* word = fishing::gPole != nullptr ? &fishing::gPole->strainSoundPlayed : nullptr;
    i32 none = 0;
    AlarmLampStep(&gSimPanel.gauge, word != nullptr ? word : &none);
    auto* lamp = static_cast<GSIButton*>(hotspot);
    const u32 frame = lamp->firstFrame + static_cast<u32>(gSimPanel.gauge.lampOffset);
    if (frame != lamp->currentFrame) {
        lamp->currentFrame = frame;
        AskRedraw(lamp);
    }
    return 0;
}

// While the line is reeled in the reel handle turns back a frame a pass
// with the left button held.
u32 ReelEvent(GSHotspot* hotspot, u32) {
    const i32 action = AnglerAction();
    if ((action == 7 || action == 8) && (gInput.left & GSBUTTON_DOWN) != 0) {
        auto* reel = static_cast<GSIButton*>(hotspot);
        reel->currentFrame = reel->currentFrame <= reel->firstFrame ? reel->LastFrame() : reel->currentFrame - 1;
        AskRedraw(reel);
    }
    return 0;
}

void SwitchMotor() {
    const i32 kind = BoatMotorKind() ^ 1;
    SetBoatMotorKind(kind);
    gSimPanel.throttleValue = 0;
    gSimPanel.knob = kKnobStop;
    SetBoatThrottle(0.0f, kind);
    CheckCommandItem(CommandId::kTrollingMotor + static_cast<u32>(kind), true);
    CheckCommandItem(CommandId::kTrollingMotor + static_cast<u32>(kind ^ 1), false);
    if (FindButton(kPanelThrottleId) != nullptr) {
        RepaintControlBackground(kPanelThrottleId, 0);
        SetHotspotRedraw(1, kPanelThrottleId, 0);
    }
    WriteMotorName();
    PlayPanelSound(kind == 0 ? 3181 : 3185);
}

// Opening step 5: the menu's items of the water, the controls' routines,
// flags, texts and the needle.
void InitialiseControls() {
    // However the player came to the water (the maps, Quick Fish, Quick
    // Start, a tournament day, a trip opened), its items are there.
    UpdateMenuForScreen(static_cast<i32>(kPanelBackgroundId));
    LoadText(22000, "AlphaDemo.gst", 0);
    LoadText(22100, "SimPanel.gst", 0);
    gSimPanel.upReleased = gSimPanel.downReleased = true;
    for (u32 id : {22027u, 22028u, 22025u, 22024u, 22022u, 22023u, 22021u, 22029u, 22031u})
        SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
    SetRoutines(kPanelCastButtonId, nullptr, CastButtonEvent);
    SetRoutines(kPanelThrottleId, DrawSlider, ThrottleSliderEvent);
    SetRoutines(kPanelLineBarId, DrawLineBar, LineBarEvent);
    SetRoutines(kReelHandleId, nullptr, ReelEvent);
    gStrip.barLineOut = -1.0f;
    gStrip.barPower = -1;
    SetRoutines(kLureReadoutId, DrawLurePicture, LurePictureEvent);
    SetRoutines(kRodReadoutId, nullptr, RodReadoutEvent);
    SetRoutines(kCastReadoutId, nullptr, CastReadoutEvent);
    SetRoutines(kPanelMotorButtonId, nullptr, MotorReadoutEvent);
    SetHoverPushButtonRoutines();
    for (u32 id : kTextIds)
        if (GSHotspot* h = FindHotspot(id, 0)) h->drawCallback = DrawTextOverBackground;
    SetHotspotFlags(GSHS_TRACK, kSpareHoverAreaId, 0);
    ClearHotspotFlags(GSHS_NO_EVENTS, kSpareHoverAreaId, 0);
    for (u32 id : {kPanelDragIndicatorId, kLureReadoutId, kPanelAimId, kReelHandleId, kPanelLineBarId})
        SetHotspotFlags(GSHS_TRACK, id, 0);
    SetHotspotFlags(GSHS_TRACK | GSHS_ESCAPE, kPanelCastButtonId, 0);
    SetHotspotFlags(GSHS_TRACK, kPanelThrottleId, 0);
    SetHotspotFlags(GSHS_TRACK | GSHS_NOTIFY, kCastReadoutId, 0);
    SetHotspotFlags(GSHS_TRACK | GSHS_NOTIFY, kRodReadoutId, 0);
    if (GSIButton* cast = FindButton(kPanelCastButtonId)) cast->frameCount = std::max(cast->frameCount / 2, 1u);
    gSimPanel.knob = kKnobStop;
    SetHotspotRedraw(1, kPanelThrottleId, 0);

    GSBuffer* buffer = gStrip.iface->buffer;
    gStrip.needleColour = NearestColour(buffer, 152, 124, 40, 245);
    gStrip.gaugeRed = NearestColour(buffer, 255, 0, 0, 244);
    gStrip.gaugeYellow = NearestColour(buffer, 255, 255, 0, 244);
    // All the panel's texts in the colour nearest to black.
    if (GSHotspot* caption = FindHotspot(kMotorCaptionId, 0)) {
        const u8 ink = NearestColour(caption->buffer, 0, 0, 0, 245);
        for (u32 id : {22027u, 22028u, 22029u, 22030u, 22031u, 22032u, 22034u, 22035u, 22036u})
            if (auto* text = dynamic_cast<MyEditButton*>(FindHotspot(id, 0))) text->textColour = ink;
    }

    // The heading needle over the navigation button.
    RemoveHotspots(kPanelNeedleId, 0);
    if (GSHotspot* nav = FindHotspot(kPanelNavButtonId, 0)) {
        GSHotspot& needle = Needle();
        static_cast<GSRect&>(needle) = gSimPanel.needleRect;
        needle.id = kPanelNeedleId;
        needle.group = nav->group;
        needle.flags = (nav->flags & ~(GSHS_FOCUSABLE | GSHS_BUTTON | GSHS_NEW)) | GSHS_NOTIFY | GSHS_TRACK;
        needle.buffer = static_cast<GSBuffer*>(gSimPanel.needleBuffer);
        needle.next = needle.prev = needle.chain = nullptr;
        needle.drawCallback = DrawHeadingNeedle;
        needle.eventCallback = HeadingNeedleEvent;
        needle.notifyCallback = nullptr;
        needle.redrawCount = 1;
        gStrip.needleAngle = 1000.0f;
        gStrip.needleBox = GSRect{};
        gStrip.underNeedle.clear();
        AddHotspot(&needle);
    }
    SetDragIndicator();
    InitialiseReadouts();
    UpdateSimPanelControls();
}

void Layout() {
    ProgInterface* iface = gStrip.iface;
    const i32 target = TargetWidth();
    const i32 width = target > 0 ? target : iface->width;
    const i32 extra = width - iface->width;
    for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next) {
        if (h->group != iface->id || (h->flags & GSHS_BUTTON) == 0) continue;
        const i32 dx = AnchorShift(PanelAnchor(h->id), extra);
        if (dx != 0) static_cast<GSIButton*>(h)->Move(dx, 0, 1);
    }
    // The strip buffer: as wide as the view, as high as the interface.
    GSBuffer* current = iface->buffer;
    if (current == nullptr || current->width != width || current->height != gStrip.panelHeight) {
        const i32 depth = current != nullptr ? 8 * current->bytesPerPixel : 8;
        GSBuffer* previous = gMainWindow.mainBuffer != nullptr ? gMainWindow.mainBuffer->MakeCurrent() : nullptr;
        auto own = std::make_unique<GS3DBuffer>(width, gStrip.panelHeight, depth, false);
        own->SetWindow(PaletteHolderWindow());
        own->CreateSurface();
        // The strip is presented on the 3D view's window, under the view.
        own->SetWindow(gMainWindow.childWindow);
        if (previous != nullptr) GSBuffer::SetCurrent(previous);
        if (own->Surface() != nullptr) {
            GSPalette palette("SimPanel.pal");
            own->SetPalette(&palette);
            own->SetFlags(GSBUF_DIRTY);
            if (iface->ownsBuffer != 0) delete iface->buffer;
            iface->ownsBuffer = 1;
            iface->SetBuffer(own.release());
        }
    }
    iface->buffer->Clear(0);
    // Strip row 0 lies panelHeight rows above the view's bottom edge, so that
    // view coordinates map onto the strip and the strip onto its window.
    const i32 targetHeight = TargetHeight();
    iface->buffer->originX = 0;
    iface->buffer->originY = targetHeight > 0 ? gStrip.panelHeight - targetHeight : 0;
    iface->width = width;
    gSimPanel.needleRect = PanelNavButtonRect();
    gSimPanel.needleBuffer = iface->buffer;
    RedrawWhole();
}

}  // namespace

void SimPanelGame::ToggleControlPanel() const { ::screens::ToggleControlPanel(); }

void SimPanelGame::ToggleDepthSounder() const { ToggleSimDepthSounder(-1); }

void SimPanelGame::ToggleTackleBox() const { ::ToggleTackleBox(-1); }

void SimPanelGame::ToggleLiveWell() const { ::screens::ToggleLiveWell(-1); }

void SimPanelGame::Pause() const { PauseGame(); }

void SimPanelGame::OpenNavScreen() const { ::OpenNavScreen(); }

void SimPanelGame::CreateCaster(i32 view) const {
    fishing::CreateCaster(fishing::gCaster != nullptr ? fishing::gCaster->gender : 0, view);
}

void SimPanelGame::ShowPositionMessage() const { ShowBoatPositionMessage(); }

// The stick's position (0..65535, centre 0x8000) is the 16.16 fraction of the
// view; 0 without an enabled joystick.
void SimPanelGame::JoystickCursor(i32* x, i32* y) const {
    const JoystickController& stick = TheJoystick();
    const i32 jx = stick.enabled != 0 ? static_cast<i32>(stick.x) : 0;
    const i32 jy = stick.enabled != 0 ? static_cast<i32>(stick.y) : 0;
    *x = static_cast<i32>(static_cast<f64>(jx) / 65536.0 * 320.0);
    *y = static_cast<i32>(static_cast<f64>(jy) / 65536.0 * 240.0);
}

void SimPanelGame::JoystickMoveCursor() const { TheJoystick().MoveCursor(); }

void SimPanelGame::ShowHelpTopic(i32 topic) const { ::ShowHelpTopic(topic); }

const SimPanelGame& GameSimPanel() {
    static const SimPanelGame game;
    return game;
}

GSRect PanelNavButtonRect() {
    GSHotspot* nav = FindHotspot(kPanelNavButtonId, 0);
    return nav != nullptr ? static_cast<GSRect>(*nav) : GSRect{};
}

bool CastMarkerPlacing() { return fishing::gMarker != nullptr && fishing::gMarker->dragging != 0; }

ProgInterface* SimPanelInterface() { return gStrip.iface; }

GSInterface* ToggleControlPanel() {
    SimPanel::SetShowMode(-1);
    GSInterface* const panel = SimPanelInterface();
    CheckCommandItem(CommandId::kControlPanel, panel != nullptr && panel->buffer != nullptr);
    return panel;
}

void LayoutSimPanelStrip() {
    if (gStrip.iface == nullptr) return;
    Layout();
    ShowStrip(gStrip.iface->buffer, true);
    SimPanel::SetShowMode(ShowModeAfterLayout(gSimPanel.showMode));
}

void ShowSimPanelStrip(bool visible, bool changed) {
    if (gStrip.iface == nullptr) return;
    ProgInterface* iface = gStrip.iface;
    auto* strip = dynamic_cast<GS3DBuffer*>(iface->buffer);
    iface->height = visible ? gStrip.panelHeight : 0;
    if (strip == nullptr) return;
    if (visible) {
        strip->ClearRenderFlags(RenderFlag::kTransparentTexels, false);
        strip->SetWindow(gMainWindow.childWindow);
        if (changed) {
            // Everything again: the view drew over these rows while hidden.
            RedrawWhole();
            const GSRect whole{0, 0, strip->width, strip->height};
            strip->Update(&whole);
        }
    } else {
        strip->SetRenderFlags(RenderFlag::kTransparentTexels, false);
        strip->SetWindow(nullptr);
    }
}

namespace SimPanel {

void Update() {
    ProgInterface* iface = gStrip.iface;
    if (!gSimPanel.open || iface == nullptr || iface->buffer == nullptr) return;
    GSBuffer* strip = iface->buffer;
    GSBuffer* view = world::Main3DBuffer();
    const i32 viewHeight = TargetHeight();
    const bool menuOpen = gProgramMenu != nullptr && gProgramMenu->IsActive();
    if (gHotspots.active == nullptr && !menuOpen && viewHeight > 0 && (gInput.buffer == view || gInput.buffer == strip)) {
        static GameTimer hoverTimer{0, GAMETIMER_NO_LIMIT};
        // The mouse in view coordinates.
        const i32 x = gInput.mouseX - (gInput.buffer == strip ? strip->originX : 0);
        const i32 y = gInput.mouseY - (gInput.buffer == strip ? strip->originY : 0);
        const bool visible = iface->height != 0;
        switch (HoverStep(x, y, strip->width, viewHeight, gStrip.panelHeight, visible, gSimPanel.showMode,
                          hoverTimer.Elapsed(false))) {
            case HoverAction::kShow: SetShowMode(2); break;
            case HoverAction::kHide: SetShowMode(0); break;
            case HoverAction::kRestartTimer: hoverTimer.Elapsed(true); break;
            case HoverAction::kNone: break;
        }
    }
    // The strip is drawn onto the view's window, so the mouse arrives in the
    // view's coordinates: over the strip's rows it becomes the strip's.
    if (view == nullptr || iface->height == 0) return;
    const i32 top = -strip->originY;
    auto inRows = [&](i32 y) { return y >= top && y < top + strip->height; };
    if (gLiveInput.click.buffer == view && inRows(gLiveInput.click.y)) {
        gLiveInput.click.buffer = strip;
        gLiveInput.click.x += strip->originX;
        gLiveInput.click.y += strip->originY;
    }
    if (gInput.buffer == view && inRows(gInput.mouseY)) {
        gInput.buffer = strip;
        gInput.mouseX += strip->originX;
        gInput.mouseY += strip->originY;
    }
}

}  // namespace SimPanel

i32 SimPanelVisibleHeight() { return gStrip.iface != nullptr ? gStrip.iface->height : 0; }

f32 NeedleAngleDrawn() { return gStrip.needleAngle; }

bool LoadSimPanelStrip() {
    if (gStrip.iface != nullptr) return true;
    gStrip.volumeResult = OpenVolume("SimPanel.gsv", 1) & 0xFF;
    ProgInterface* iface = LoadInterface("SimPanel.gsi", kInterfaceAtOrigin, HandleSimPanelControl);
    if (iface == nullptr) return false;
    gStrip.iface = iface;
    gStrip.panelHeight = iface->height;
    gStrip.knobGrabbed = gStrip.stoppedAtZero = false;
    Layout();
    InitialiseControls();
    ShowStrip(iface->buffer, true);
    return true;
}

void DestroySimPanelStrip() {
    if (gStrip.iface == nullptr) return;
    RemoveHotspots(kPanelNeedleId, 0);
    if (gHotspots.active != nullptr && gHotspots.active->group == gStrip.iface->id) gHotspots.active = nullptr;
    ShowStrip(gStrip.iface->buffer, false);
    UnloadText(22000);
    UnloadText(22100);
    delete gStrip.iface;
    gStrip.iface = nullptr;
    StopMotor();
}

void UpdateSimPanelControls() {
    if (gStrip.iface == nullptr) return;
    const bool fight = AnglerAction() == kFightAction;
    for (u32 id = kAlarmLampId; id <= kReelLampId; ++id) ShowHide(id, fight);
    for (u32 id : {kIdleDecorationId, kPanelProTipId, kPanelLiveWellId, kPanelDepthSounderId, kPanelNavButtonId,
                   kPanelRudderLeftId, kPanelRudderRightId, kPanelThrottleId, kMotorCaptionId, kPanelMotorNameId,
                   kPanelMotorButtonId})
        ShowHide(id, !fight);
    if (fight) {
        SetRoutines(kPanelGaugeId, DrawGauge, GaugeEvent);
        SetRoutines(kAlarmLampId, nullptr, AlarmLampEvent);
        SetHotspotFlags(GSHS_TRACK, kPanelGaugeId, 0);
        SetHotspotFlags(GSHS_TRACK, kAlarmLampId, 0);
        for (u32 id : {kGaugeCapLeftId, kGaugeCapRightId, kReelLampId}) SetHotspotFlags(GSHS_NO_EVENTS, id, 0);
        gSimPanel.gauge = Gauge{};
    }
    RedrawWhole();
}

// The cast button keeps its routine while the line is reeled: the reel
// handle turns by its own routine, and the line bar holds the mouse.
void SetSimPanelReelHandler(bool) {
    if (gStrip.iface == nullptr) return;
    SetRoutines(kPanelCastButtonId, nullptr, CastButtonEvent);
}

i32 LineBarLength(bool aiming, i32 castPower, f32 lineOutMetres, i32 width) {
    if (aiming) return static_cast<i32>(static_cast<f32>(castPower) * 0.01f * static_cast<f32>(width));
    const f32 spool = 1.0f - std::min(1.0f, lineOutMetres * 0.016404200f);
    return std::max(static_cast<i32>(spool * static_cast<f32>(width)), 1);
}

void DrawLineBar(GSHotspot* hotspot) {
    GSBuffer* buffer = hotspot->buffer;
    if (buffer == nullptr) return;
    auto* bar = static_cast<GSIButton*>(hotspot);
    const bool aiming = AnglerAction() == kCastAimAction;
    bar->currentFrame = aiming ? bar->firstFrame + 1 : bar->firstFrame;
    const i32 length = LineBarLength(aiming, CastPower(), LineOutMetres(), hotspot->width);
    // What lies under the bar shows beyond its end.
    RepaintControlBackground(hotspot->id, 0);
    GSRect clip{};
    buffer->GetClipRect(&clip);
    const i32 x = std::max(clip.x, hotspot->x), y = std::max(clip.y, hotspot->y);
    const i32 right = std::min(clip.x + clip.width, hotspot->x + std::min(length, hotspot->width));
    const i32 bottom = std::min(clip.y + clip.height, hotspot->y + hotspot->height);
    if (right > x && bottom > y) {
        buffer->SetClipRect(x, y, right - x, bottom - y);
        bar->drawnFrame = -1;
        bar->GSIButton::Draw();
        buffer->SetClipRect(&clip);
    }
}

u32 ThrottleSliderEvent(GSHotspot* hotspot, u32 flags) {
    // The keys and the commands set the throttle too (S stops the boat, M
    // changes the motor, the arrows step it), under the outboard also while
    // the angler is busy: the knob shows where they put it.
    if (gSimPanel.knob != gStrip.knobDrawn) {
        RepaintControlBackground(hotspot->id, 0);
        AskRedraw(hotspot);
    }
    if (OutboardBusy()) return 0;
    RolloverSound(hotspot->id, (flags & GSEV_INSIDE) != 0, (flags & GSEV_INSIDE) == 0);
    const i32 dx = gInput.mouseX - hotspot->x;
    i32 dy = gInput.mouseY - hotspot->y;
    const bool down = (gInput.left & GSBUTTON_DOWN) != 0;
    if ((flags & GSEV_INSIDE) != 0 && (gInput.left & GSBUTTON_PRESSED) != 0 && gHotspots.active != hotspot) {
        gHotspots.active = hotspot;
        gStrip.knobGrabbed = SliderGrabsKnob(dx, dy, gSimPanel.knob);
    }
    if (!down && gHotspots.active == hotspot) {
        gHotspots.active = nullptr;
        gStrip.knobGrabbed = gStrip.stoppedAtZero = false;
        return 0;
    }
    if (gHotspots.active != hotspot || gStrip.stoppedAtZero) return gHotspots.active == hotspot ? GSEV_CONSUMED : 0;
    if (gInput.buffer != hotspot->buffer) dy = 1;
    const f32 boatThrottle = gSimPanel.throttleValue;
    const SliderResult r = SliderPosition(dy, gStrip.knobGrabbed, boatThrottle);
    gStrip.stoppedAtZero = r.stoppedAtZero;
    gSimPanel.knob = r.knob;
    gSimPanel.throttleValue = r.throttle;
    RepaintControlBackground(hotspot->id, 0);
    AskRedraw(hotspot);
    SetBoatThrottle(r.throttle, BoatMotorKind());
    return GSEV_CONSUMED | GSEV_NOTIFY;
}

namespace {

// The pixels of the box within the buffer (the part a needle may cover).
GSRect InsideBuffer(const GSBuffer* buffer, const GSRect& box) {
    const i32 x = std::max(box.x, 0), y = std::max(box.y, 0);
    const i32 right = std::min(box.x + box.width, buffer->width);
    const i32 bottom = std::min(box.y + box.height, buffer->height);
    return right > x && bottom > y ? GSRect{x, y, right - x, bottom - y} : GSRect{};
}

// Copies the rows of the box out of the buffer (save) or back into it.
void CopyUnderNeedle(GSBuffer* buffer, const GSRect& box, bool save) {
    if (box.width <= 0 || box.height <= 0) return;
    const std::size_t row = static_cast<std::size_t>(box.width * buffer->bytesPerPixel);
    if (save) gStrip.underNeedle.resize(row * static_cast<std::size_t>(box.height));
    if (gStrip.underNeedle.size() != row * static_cast<std::size_t>(box.height)) return;
    buffer->Prepare(0);
    if (buffer->pixels != nullptr) {
        for (i32 j = 0; j < box.height; ++j) {
            u8* at = buffer->pixels + static_cast<std::ptrdiff_t>(box.y + j) * buffer->stride +
                     static_cast<std::ptrdiff_t>(box.x) * buffer->bytesPerPixel;
            u8* kept = gStrip.underNeedle.data() + row * static_cast<std::size_t>(j);
            if (save)
                std::copy(at, at + row, kept);
            else
                std::copy(kept, kept + row, at);
        }
    }
    buffer->Unprepare(0);
}

// Erases the needle drawn last: the pixels saved under it come back (what
// no control paints, such as the strip's own clear colour), then, with the
// clip narrowed to its box, the controls of its group lying under the box
// are drawn again, back to front as the draw pass paints them, so that a
// control that changed meanwhile shows as it is now.
void EraseNeedle(GSHotspot* needle) {
    GSBuffer* buffer = needle->buffer;
    GSRect clip{};
    buffer->GetClipRect(&clip);
    const GSRect& box = gStrip.needleBox;
    const i32 x = std::max(box.x, clip.x), y = std::max(box.y, clip.y);
    const i32 right = std::min(box.x + box.width, clip.x + clip.width);
    const i32 bottom = std::min(box.y + box.height, clip.y + clip.height);
    if (box.width <= 0 || box.height <= 0 || right <= x || bottom <= y) return;
    CopyUnderNeedle(buffer, InsideBuffer(buffer, box), false);
    buffer->SetClipRect(x, y, right - x, bottom - y);
    GSBuffer* previous = GSBuffer::SetCurrent(buffer);
    for (GSHotspot* h = gHotspots.tail; h != nullptr; h = h->prev) {
        if (h == needle || h->group != needle->group || h->buffer != buffer) continue;
        if (!(h->x < right && h->x + h->width > x && h->y < bottom && h->y + h->height > y)) continue;
        if (auto* button = dynamic_cast<GSIButton*>(h)) button->drawnFrame = -1;
        if (h->drawCallback != nullptr)
            h->drawCallback(h);
        else
            h->Draw();
    }
    buffer->SetClipRect(&clip);
    GSBuffer::SetCurrent(previous);
}

}  // namespace

void DrawHeadingNeedle(GSHotspot* hotspot) {
    GSHotspot* nav = FindHotspot(kPanelNavButtonId, 0);
    if (nav != nullptr && (nav->flags & GSHS_DISABLED) != 0) return;
    GSBuffer* buffer = hotspot->buffer;
    if (buffer == nullptr) return;
    EraseNeedle(hotspot);
    const f32 angle = BoatHeading() + 3.14159265f;
    const i32 cx = hotspot->x + hotspot->width / 2;
    const i32 cy = hotspot->y + hotspot->height / 2;
    // The pixels first, then their box, whose contents are saved before the
    // needle is drawn over them.
    GSPoint points[121];
    i32 count = 0;
    i32 minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
    for (i32 j = 0; j >= -10; --j) {
        for (i32 i = j; i <= -j; ++i) {
            const f32 px = 0.5f * static_cast<f32>(i), py = 0.5f * static_cast<f32>(j);
            const f32 r = std::sqrt(px * px + py * py);
            const f32 a = std::atan2(-px, py) + angle;
            const GSPoint p{static_cast<i32>(static_cast<f32>(cx) - r * std::sin(a)),
                            static_cast<i32>(static_cast<f32>(cy) - r * std::cos(a))};
            points[count++] = p;
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
    gStrip.needleBox = GSRect{minX, minY, maxX - minX + 1, maxY - minY + 1};
    CopyUnderNeedle(buffer, InsideBuffer(buffer, gStrip.needleBox), true);
    const u32 old = buffer->SetColor(gStrip.needleColour);
    for (i32 k = 0; k < count; ++k) buffer->PutPixel(&points[k]);
    buffer->SetColor(old);
}

u32 HeadingNeedleEvent(GSHotspot* hotspot, u32 flags) {
    const f32 angle = BoatHeading() + 3.14159265f;
    if (std::fabs(angle - gStrip.needleAngle) >= kNeedleStep) {
        gStrip.needleAngle = angle;
        AskRedraw(hotspot);
    }
    if ((flags & GSEV_INSIDE) != 0 && hotspot->redrawCount > 0) hotspot->redrawCount = 2;
    return 0;
}

u32 HandleSimPanelControl(u32 id, u32 arg) {
    if (id == kInterfaceClosingId) return arg;
    gSimPanel.lastKey = 0;
    const bool idle = AnglerIdle();
    switch (id) {
        case kPanelProTipId: PlayProTip(); break;
        case kPanelLiveWellId: ToggleLiveWell(1); break;
        case kPanelDepthSounderId: gSimPanel.game->ToggleDepthSounder(); break;
        case kPanelNavButtonId: gSimPanel.game->OpenNavScreen(); break;
        case kPanelRudderLeftId:
        case kPanelRudderRightId:
            if (!OutboardBusy()) SteerBoat(id == kPanelRudderLeftId ? 1 : -1);
            break;
        case kPanelCastButtonId:
            if (idle) StartCast();
            if (GSHotspot* bar = FindHotspot(kPanelLineBarId, 0)) gHotspots.active = bar;
            return GSEV_CONSUMED;
        case kPanelDragUpId: SetReelDrag(std::min(ReelDrag() + 1, 4)); SetDragIndicator(); break;
        case kPanelDragDownId: SetReelDrag(std::max(ReelDrag() - 1, 0)); SetDragIndicator(); break;
        case kPanelAttractantId: SetLureAttractant(12); break;
        case kPanelAimId:
            if (idle && PlaceMarker()) gInput.left = kAimClickLeftWord;
            break;
        case kPanelMotorButtonId: SwitchMotor(); break;
        case kPanelLureButtonId:
        case kLureReadoutId:
            if (idle) OpenTackleBoxAt('L');
            break;
        case kCastReadoutId:
        case kCastTextId:
            if (idle) OpenTackleBoxAt('C');
            break;
        case kRodReadoutId:
        case kRodTextIds[0]:
        case kRodTextIds[1]:
            if (idle) OpenTackleBoxAt('R');
            break;
        default: break;
    }
    return arg;
}

i32 SimPanelTabCallback(u32 key, bool fromJoystick) {
    if (DialogDepth > 0 || FindHotspot(kHallOfFameId, 0) != nullptr || gStrip.iface == nullptr) return 0;
    if (!AnglerIdle()) return -1;
    // Above the strip the joystick moves the mouse cursor. Esc from the
    // keyboard still goes on, to close a pop-up the mouse is not over.
    GSBuffer* view = world::Main3DBuffer();
    if (view != nullptr && gInput.buffer == view && !(key == 27 && !fromJoystick) &&
        gInput.mouseY < TargetHeight() - SimPanelVisibleHeight()) {
        gSimPanel.game->JoystickMoveCursor();
        return -1;
    }
    if (CastMarkerPlacing()) return -1;
    if (key == 38 || key == 40) {
        if (gHotspots.focusId == kPanelThrottleId || !fromJoystick) return -1;
    }
    if ((key == 37 || key == 39) && !fromJoystick) return -1;
    if (KeyHeld(37) || KeyHeld(39)) return -1;
    return 0;
}

namespace {
i32 SimPanelTabs() { return SimPanelTabCallback(gInput.keyCode, InputFromJoystick()); }
TabProcess gSimPanelTabs(SimPanelTabs, 2, 0, 0, 0);
}  // namespace

}  // namespace screens
