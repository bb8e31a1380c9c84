// The lake map screen's opening, pictures, drawing and position read-out
// (see photomap.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/gametime.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/anim.h"
#include "applib/buffer.h"
#include "applib/font.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "applib/scrollbar.h"
#include "applib/sessionfacts.h"
#include "base/gsfile.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/fishingmedia.h"
#include "screens/navscreen.h"
#include "screens/photomap.h"
#include "screens/screenhelpers.h"
#include "screens/simpanel.h"
#include "screens/smallmap.h"
#include "screens/travel.h"
#include "screens/waypoint.h"
#include "sound/soundstate.h"
#include "world/lake.h"
#include "world/laketerrain.h"

// Opens the lake map screen, draws it and follows the mouse over it. Opening stores the return
// target and media, then ShowInterface receives the command handler and the init function, which
// loads the pictures, resets the state and hooks the map and read-out controls. From then on the
// event functions update gTopoPicture and raise a control's redrawCount, and the draw functions
// paint from that state. Clicks and weigh-in requests leave the map as a notify result for
// TopoPhotoCommand to act on.
TopoPicture gTopoPicture;

namespace {

constexpr u32 kTopoScreenId = 13000;
constexpr u32 kNavigationContext = 22000;
constexpr i32 kTopoScreenCode = 2;
constexpr i32 kWeighInTag = 1;
constexpr u32 kDotColour = 0x10000u | 0x7C00u;  // RGB555 red
constexpr u32 kWhiteLabel = 0x10000u | 0x7FFFu;
constexpr u32 kRedLabel = 0x10000u | 0x7C00u;
constexpr i32 kRestOnTileMs = 250;
constexpr f32 kDeepEnough = 0.6f;
constexpr u32 kEnterKey = 13;
// All groups, wrapping, following the mouse, the active control and the window.
constexpr u32 kTopoFocusFlags = 0x3D00;

// The blink and the hover rest are timed separately, because restarting one must not disturb the
// other.
GameTimer gTopoBlinkTimer{0, GAMETIMER_NO_LIMIT};
GameTimer gHoverTimer{0, GAMETIMER_NO_LIMIT};
bool gStateOneSoundPlayed = false;

bool TournamentOrCareer() { return gSession.GameMode() != 0; }

void LakeSize(f32* w, f32* h) {
    *w = world::gLake ? world::gLake->extentX : 16640.0f;
    *h = world::gLake ? world::gLake->extentY : 12680.0f;
}

GSRect MapRect(const GSHotspot* h) { return GSRect{h->x, h->y, h->width, h->height}; }

u32 TopoMapEvent(GSHotspot* h, u32 flags) {
    TopoPicture& p = gTopoPicture;
    u32 result = 0;
    if (TournamentOrCareer()) {
        const bool anyDown = ((gInput.left | gInput.right | gInput.middle) & GSBUTTON_DOWN) != 0;
        const bool pressed = (gInput.left & GSBUTTON_PRESSED) != 0;
        // The button's rectangle is relative to the map's corner, so the control's position is
        // added before the mouse is compared.
        const i32 bx = h->x + p.button.x, by = h->y + p.button.y;
        const bool inside = gInput.mouseX >= bx && gInput.mouseX < bx + p.button.width && gInput.mouseY >= by &&
                            gInput.mouseY < by + p.button.height;
        // The last frame index of the button's tag: 3 frames give 2, and an empty tag gives 0
        // instead of -1. Without a picture 2 is assumed.
        const i32 last = p.picture ? std::max(0, p.picture->GetTagFrameCount(kWeighInTag) - 1) : 2;
        // Kept from before the step so that only a newly raised request is passed on below.
        const bool wasRequested = p.weighIn.request;
        if (p.weighIn.Step(inside, anyDown, pressed, last)) h->redrawCount = std::max(h->redrawCount, 1);
        // The flag is cleared again only when the screen is initialised, so the sound plays once
        // per opening.
        if (p.weighIn.state == 1 && !gStateOneSoundPlayed) {
            gStateOneSoundPlayed = true;
            PlaySoundEffect(0);
        }
        if (p.weighIn.request && !wasRequested) {
            // The request moves from the button to gTopo, where the command handler looks for it.
            // Clearing the button's copy lets a later press count as new.
            gTopo.weighInRequest = true;
            p.weighIn.request = false;
            result = GSEV_CONSUMED | GSEV_NOTIFY;
        }
    }
    f32 bx, by, heading, lakeW, lakeH;
    BoatSpot(&bx, &by, &heading);
    LakeSize(&lakeW, &lakeH);
    i32 dx, dy;
    TopoPixel(bx, by, MapRect(h), lakeW, lakeH, &dx, &dy);
    if (p.blink.Step(static_cast<i32>(gTopoBlinkTimer.Elapsed(true)))) h->redrawCount = 2;
    // Init sets the stored dot to -1, -1, so the first event normally finds a difference and
    // places it. Later this catches a boat that has moved or a map control that has shifted.
    if (dx != p.dotX || dy != p.dotY) {
        p.dotX = dx;
        p.dotY = dy;
        h->redrawCount = 2;
    }
    if ((flags & GSEV_INSIDE) && ((gInput.left | gInput.right) & (GSBUTTON_PRESSED | GSBUTTON_DOUBLE)) != 0)
        result = GSEV_CONSUMED | GSEV_NOTIFY;
    return result;
}

void TopoMapDraw(GSHotspot* h) {
    TopoPicture& p = gTopoPicture;
    GSBuffer* buffer = h->buffer;
    if (buffer == nullptr) return;
    // The old clip rectangle is put back at the end; in between, labels and marks near the edge
    // cannot spill outside the map.
    GSRect clip{};
    buffer->GetClipRect(&clip);
    buffer->SetClipRect(h->x, h->y, h->width, h->height);
    if (p.picture != nullptr) {
        p.picture->DrawFrame(gTopo.photo ? 1 : 0, h->x, h->y, 0);
        // Frames 0 and 1 are chart and photo, so the button's states start at frame 2: state 2
        // draws frame 4. These frames are drawn at the map's corner, which is why the button's
        // rectangle is relative to it.
        if (TournamentOrCareer()) p.picture->DrawFrame(p.weighIn.state + 2, h->x, h->y, 0);
    }
    f32 lakeW, lakeH;
    LakeSize(&lakeW, &lakeH);
    const GSRect map = MapRect(h);
    auto* self = dynamic_cast<GSIButton*>(h);
    GSFont* previousFont = p.font != nullptr ? buffer->SetFont(p.font) : nullptr;
    const i32 count = gWaypointHooks.Count();
    for (i32 i = 0; i < count; ++i) {
        const WaypointView w = gWaypointHooks.Get(i);
        i32 px, py;
        TopoPixel(w.x, w.y, map, lakeW, lakeH, &px, &py);
        // The mark is the control's second frame, so a control with a single frame falls through
        // to the cross.
        if (self != nullptr && self->iface != nullptr && self->iface->anim != nullptr && self->frameCount > 1) {
            self->iface->anim->DrawFrame(static_cast<i32>(self->firstFrame) + 1, px - 4, py - 6, 0);
        } else {
            // Without a mark picture: a small cross in the label's colour.
            buffer->SetColor(gTopo.photo ? kWhiteLabel : kRedLabel);
            for (i32 k = -2; k <= 2; ++k) {
                const GSPoint a{px + k, py}, b{px, py + k};
                buffer->PutPixel(&a);
                buffer->PutPixel(&b);
            }
        }
        // Without a font the width counts as 0, and the label changes sides only when its start
        // alone reaches the limit.
        const i32 width = p.font != nullptr ? p.font->GetTextWidth(w.name, -1, true) : 0;
        buffer->SetColor(gTopo.photo ? kWhiteLabel : kRedLabel);
        buffer->DrawText(w.name, WaypointLabelX(px, width), py - 6);
    }
    if (p.font != nullptr) buffer->SetFont(previousFont);
    if (p.blink.visible) {
        buffer->SetColor(kDotColour);
        const u32 old = buffer->SetFlags(GSBUF_FILLED);
        const GSEllipse dot{p.dotX, p.dotY, 2, 2};
        buffer->DrawEllipse(&dot);
        // Filling is switched off only if it was off before, which leaves the buffer's flags as
        // they were found.
        if ((old & GSBUF_FILLED) == 0) buffer->ClearFlags(GSBUF_FILLED);
    }
    buffer->SetClipRect(&clip);
}

bool WaypointDialogOpen() {
    return FindHotspot(27700, 0) != nullptr || FindHotspot(27750, 0) != nullptr || FindHotspot(27775, 0) != nullptr;
}

u32 TopoReadout(GSHotspot* readout, u32) {
    TopoPicture& p = gTopoPicture;
    // While a waypoint dialog is up, the read-out keeps its last text instead of following the
    // mouse across the map.
    if (WaypointDialogOpen()) return 0;
    const GSHotspot* map = FindHotspot(kTopoMapId, 0);
    if (map == nullptr || gInput.buffer != map->buffer) return 0;
    const i32 mx = gInput.mouseX, my = gInput.mouseY;
    if (mx < map->x || my < map->y || mx >= map->x + map->width || my >= map->y + map->height) return 0;
    f32 lakeW, lakeH, x, y;
    LakeSize(&lakeW, &lakeH);
    TopoLakePoint(mx, my, MapRect(map), lakeW, lakeH, &x, &y);
    // Points on the map are never negative, so the -1 set by init makes the first reading count as
    // a move.
    const bool moved = x != p.lastX || y != p.lastY;
    world::KovraTerrain* terrain = world::gLake ? world::gLake->terrain : nullptr;
    // Without a terrain there is no tile to wait for, so the point counts as loaded.
    const bool tileLoaded = terrain == nullptr || terrain->IsTileLoaded(x, y, nullptr);
    if (moved) gHoverTimer.Elapsed(true);
    // On a tile that is not loaded, GetDepthAt is put off until the mouse has rested there: 250 ms
    // is still too short, 251 ms is enough. Each move restarts the wait, so sweeping across the
    // map uses GetTileDepthAt instead.
    const bool waited = !moved && !tileLoaded && gHoverTimer.Elapsed(false) > static_cast<u32>(kRestOnTileMs);
    if (!moved && !waited) return 0;
    p.lastX = x;
    p.lastY = y;
    f32 depth = 0.0f;
    if (tileLoaded || waited) {
        depth = world::GetDepthAt(x, y);
    } else if (terrain != nullptr) {
        depth = terrain->GetTileDepthAt(x, y);
    }
    LatLong position;
    ComputeLatLong(&position, x, y);
    std::snprintf(p.readout, sizeof p.readout, "%s", FormatLatLong(position));
    static const u8 kWhite[3] = {255, 255, 255};
    static const u8 kGrey[3] = {128, 128, 128};
    // The text colour carries the depth: white from 0.6 upwards, grey below. It is stored as a
    // palette index because the draw function runs separately.
    p.readoutColour = ScreenPalette().FindNearest(depth >= kDeepEnough ? kWhite : kGrey, 0, 256);
    readout->redrawCount = std::max(readout->redrawCount, 1);
    return 0;
}

void TopoReadoutDraw(GSHotspot* h) {
    GSBuffer* buffer = h->buffer;
    if (buffer == nullptr) return;
    // The background is repainted first, since a new text does not cover all the pixels of the
    // previous one.
    RepaintControlBackground(kTopoReadoutId, 0);
    GSRect clip{};
    buffer->GetClipRect(&clip);
    buffer->SetClipRect(h->x, h->y, h->width, h->height);
    // A negative index is raised to 0, as the cast to unsigned would turn it into a huge colour
    // value.
    buffer->SetColor(static_cast<u32>(std::max(gTopoPicture.readoutColour, 0)));
    buffer->DrawText(gTopoPicture.readout, h->x + 2, h->y);
    buffer->SetClipRect(&clip);
}

void TopoPhotoInit(ProgInterface*, const char*) {
    UpdateMenuForScreen(kNavigationContext);
    EnableCommandItem(CommandId::kLakeMap, false);
    EnableCommandItem(CommandId::kNavScreen, true);
    EnableCommandItem(CommandId::kFishing, true);
    gAppCareerHooks.SetCurrentScreen(kTopoScreenCode);
    // The reload is done once per request, before the map is first drawn with the waypoint list.
    if (gWaypointDialog.reloadRequest) {
        world::gLakeHooks.LoadWaypoints();
        gWaypointDialog.reloadRequest = false;
    }
    TopoPicture& p = gTopoPicture;
    // The map draws and follows the mouse itself; what it notices still
    // goes to the screen's handler.
    HookControl(kTopoMapId, TopoMapDraw, TopoMapEvent);
    // Releases a picture left from an earlier opening before its pointer is overwritten. The font
    // is different: it is loaded once and kept between openings.
    FreeTopoPicture();
    p.picture = LoadAnim("LakePhotos.gsa");
    if (p.font == nullptr) p.font = LoadFont("TopoPhotoWayPoint.gsf");
    // Each opening starts with the photo, whatever was shown last, and the switch's tag has to be
    // set to match.
    gTopo.photo = true;
    SetButtonTag(kTopoSwitchId, kTopoSwitchPhotoTag);
    p.blink = DotBlink{};
    // Drops the time that passed while the screen was closed, so the first blink step does not
    // receive it.
    gTopoBlinkTimer.Elapsed(true);
    p.weighIn = MapWeighInButton{};
    p.dotX = p.dotY = -1;
    p.lastX = p.lastY = -1.0f;
    p.readout[0] = '\0';
    HookControl(kTopoReadoutId, TopoReadoutDraw, TopoReadout);
    // Frame 2 is the button's first state, and its opaque part becomes the area tested against the
    // mouse. This has to follow the loading of the picture.
    if (TournamentOrCareer()) FindOpaqueRect(p.picture, 2, &p.button);
    ClearHotspotFlags(128, kTopoReadoutId, 0);
    gStateOneSoundPlayed = false;
}

// Esc goes back; the map keeps the focus once it has it, and the joystick
// moves the cursor over it (Enter still presses there); elsewhere the keys
// move the focus round the screen.
i32 TopoTabCallback() {
    const u32 key = gInput.keyCode;
    const u32 back = TopoEscapeKey(key);
    // Esc is tested before the focus, so it also works while the map holds the focus and swallows
    // other keys.
    if (back != 0) return static_cast<i32>(back);
    if (GetFocusId() == kTopoMapId) {
        gTopo.media->JoystickMoveCursor();
        return key == kEnterKey ? 0 : -1;
    }
    return static_cast<i32>(MoveFocus(key, gInput.modifiers | kTopoFocusFlags));
}

TabProcess gTopoTabs(TopoTabCallback, 0, 0, kTopoScreenId, kTopoMapId);

}  // namespace

// May be called repeatedly, as the pointer is cleared after the release: going back, closing and
// init all come through here.
void FreeTopoPicture() {
    if (gTopoPicture.picture != nullptr) gTopoPicture.picture->Remove();
    gTopoPicture.picture = nullptr;
}

void OpenTopoPhoto(i32 returnTarget) { OpenTopoPhoto(returnTarget, fishing::GameFishingMedia()); }

void OpenTopoPhoto(i32 returnTarget, const fishing::FishingMedia& media) {
    // Only the address is kept, so the media object must outlive the screen's use of it.
    gTopo.media = &media;
    OpenVolume("TopoPhoto.gsv", 1);
    screens::SimPanel::Close();
    fishing::DestroyCaster(false);
    // Must be set before the screen is shown, since the back command reads it to choose between
    // fishing and the navigation screen.
    if (returnTarget != -1) gTopo.returnTarget = returnTarget;
    ShowInterface("TopoPhoto.gsi", TopoPhotoCommand, TopoPhotoInit, &gMainProgramLoop);
}
