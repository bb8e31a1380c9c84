// The preview tour: its page table, the page switch, and the per-frame
// routines of the picture that start the narration, step the picture and
// move on to the next page.
#include "screens/tour.h"

#include "app/gamehooks.h"
#include "app/gametime.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "app/shellmedia.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/settings.h"
#include "base/gsfile.h"
#include "media/movie.h"
#include "screens/frontend.h"
#include "sound/sound.h"
#include "sound/soundstate.h"

namespace {

// Runs the tour as a chain of event callbacks on the picture: PageInit picks the routine for the
// page, that routine plays narration or movie, and NextPageWatcher then notifies PageHandler,
// which opens the following page. The shared state t carries the page, the timer and the narration
// between them. Rows are in page order, and the switch in PageInit depends on that order. A
// narration list ends at 0, and step times, in seconds, end at -1.
constexpr TourPage kPages[kTourPages] = {
    {"01Introduction.gsi", {4110, 0}, {4.5f, 9.0f, 13.5f, -1}, nullptr},
    {"02GetLaunched.gsi", {4111, 0}, {2.9f, 7.0f, -1}, nullptr},
    {"03TourneyPlay.gsi", {4112, 4113, 0}, {5.2f, -1}, nullptr},
    {"04Navigation.gsi", {4114, 0}, {4.0f, 18.5f, -1}, nullptr},
    {"05ViewControls.gsi", {4115, 4116, 0}, {-1}, nullptr},
    {"06TrollMotor.gsi", {4117, 0}, {-1}, nullptr},
    {"07Casting.gsi", {0}, {-1}, "Avis\\HowTo7.AVI"},
    {"08Fighting.gsi", {0}, {-1}, "Avis\\HowTo8.AVI"},
    {"09Tackle.gsi", {4118, 0}, {-1}, nullptr},
    {"10TipNHelp.gsi", {4119, 4120, 4121, 0}, {-1}, nullptr},
    {"11MultiPlayer.gsi", {4122, 0}, {-1}, nullptr},
    {"12StillChamp.gsi", {4123, 0}, {-1}, nullptr},
};
constexpr i32 kLastPage = kTourPages - 1;
constexpr i32 kStepsPerChange = 4;
constexpr u32 kPressSound = 3001;

// The fields from pageTimer to pending belong to the page shown and are set anew by PageInit; the
// others last across page changes.
struct Tour {
    bool open = false;
    i32 page = 0;
    bool automatic = false;
    bool endedByInput = false;
    u32 savedOptions = 0;
    GameTimer pageTimer{0, GAMETIMER_NO_LIMIT};
    bool narrationStarted = false;
    i32 narration = 0;
    i32 step = 0;     // the next step time (timed pages) or narration (lists)
    i32 pending = 0;  // picture frames still to step
    const MoviePlayer* movies = &GameMoviePlayer();
};
Tour t;

u32 NextPageWatcher(GSHotspot* h, u32);

bool NarrationPlaying(i32 id) { return GSSound::IsPlaying(static_cast<u32>(id)) != 0; }
// -1 stops every sound.
void StopTourSound(i32 id) { GSSound::Stop(static_cast<u32>(id)); }
// Sets the sound options bit by bit, through the shell's menu checks.
void SetTourSoundOptions(u32 options) {
    // Only bits that differ are sent to the shell: with 4 set now and 5 wanted, just bit 1 is
    // switched on.
    const u32 now = GameSound().options;
    for (u32 bit = 1; bit <= 32; bit <<= 1)
        if (((now ^ options) & bit) != 0) RunningMedia().SetSoundOption(bit, (options & bit) != 0);
}

// Steps the picture one frame while frames are pending.
void StepPicture(GSHotspot* h) {
    if (t.pending <= 0) return;
    // Counted down before the frame check, so steps that find the picture at its last frame are
    // used up rather than kept.
    --t.pending;
    auto* picture = dynamic_cast<GSIButton*>(h);
    if (picture == nullptr || picture->currentFrame >= picture->LastFrame()) return;
    ++picture->currentFrame;
    AskRedraw(h);
}

void StartNarration(i32 id) {
    t.narration = id;
    PlaySoundEffect(static_cast<u32>(id));
}

// Starts the narration after the delay; false while waiting.
bool NarrationDue(u32 ms, i32 id) {
    // Once started, this lets the caller through on every later event. The step and pending counts
    // are cleared only at the start, so the routines below can rely on them from then on.
    if (t.narrationStarted) return true;
    if (ms < kTourNarrationDelayMs) return false;
    t.narrationStarted = true;
    t.step = 0;
    t.pending = 0;
    StartNarration(id);
    return true;
}

u32 TimedSteps(GSHotspot* h, u32) {
    const TourPage& page = kPages[t.page];
    const u32 ms = t.pageTimer.Elapsed(false);
    if (!NarrationDue(ms, page.narration[0])) return 0;
    // Times count from the opening of the page, not from the start of the narration: 2.9 is
    // reached at 2900 ms. One call takes at most one step, and a negative entry or the fourth step
    // ends the list.
    if (t.step < 4 && page.steps[t.step] >= 0 && ms >= static_cast<u32>(page.steps[t.step] * 1000.0f)) {
        ++t.step;
        t.pending = kStepsPerChange;
    }
    StepPicture(h);
    // Replacing the callback is how the page passes to its waiting stage; this routine isn't
    // called for the picture again until a page sets it up anew.
    if (!NarrationPlaying(t.narration)) h->eventCallback = NextPageWatcher;
    return 0;
}

// Page 2: the first narration with one timed change, then the second
// narration with a change of its own.
u32 TwoNarrations(GSHotspot* h, u32) {
    const TourPage& page = kPages[t.page];
    const u32 ms = t.pageTimer.Elapsed(false);
    if (!NarrationDue(ms, page.narration[0])) return 0;
    // Step goes to 1 and stays there, so the timed change happens once.
    if (t.step == 0 && ms >= static_cast<u32>(page.steps[0] * 1000.0f)) {
        t.step = 1;
        t.pending = kStepsPerChange;
    }
    if (!NarrationPlaying(t.narration)) {
        // The narration last started tells which half of the page has ended: after the first the
        // second begins, after the second the wait for the next page does.
        if (t.narration == page.narration[0]) {
            StartNarration(page.narration[1]);
            t.pending = kStepsPerChange;
        } else {
            h->eventCallback = NextPageWatcher;
        }
    }
    StepPicture(h);
    return 0;
}

u32 NarrationList(GSHotspot* h, u32) {
    const TourPage& page = kPages[t.page];
    const u32 ms = t.pageTimer.Elapsed(false);
    if (!NarrationDue(ms, page.narration[0])) return 0;
    if (!NarrationPlaying(t.narration)) {
        // Here step is the index of the narration playing. On page 9 it runs 4119, 4120, 4121, and
        // the 0 after them ends the list; the bound of 4 keeps the index inside the array.
        if (t.step + 1 < 4 && page.narration[t.step + 1] > 0) {
            ++t.step;
            StartNarration(page.narration[t.step]);
            t.pending = kStepsPerChange;
        } else {
            h->eventCallback = NextPageWatcher;
        }
    }
    StepPicture(h);
    return 0;
}

u32 PageMovie(GSHotspot* h, u32) {
    if (t.pageTimer.Elapsed(false) < kTourNarrationDelayMs) return 0;
    // Switched before the movie plays, so a further event can't start it twice. A movie that isn't
    // found still leads on to the next page.
    h->eventCallback = NextPageWatcher;
    if (const char* path = FindFile(kPages[t.page].movie)) {
        win::HWND window = h->buffer != nullptr ? h->buffer->GetWindow() : nullptr;
        t.movies->Play(window, path, h->x, h->y, 0, 0, 0);
    }
    // Restarts the wait here, so the time spent in Play doesn't count towards the next page.
    t.pageTimer.Elapsed(true);
    return 0;
}

// The timer normally still runs from the opening of the page, so a narration longer than the limit
// is followed by the next page at once. The notification reaches PageHandler with the picture's
// id.
u32 NextPageWatcher(GSHotspot* h, u32) {
    if (t.pageTimer.Elapsed(false) < kTourNextPageMs) return 0;
    AskRedraw(h);
    return GSEV_CONSUMED | GSEV_NOTIFY;
}

// Put on the frame only in an automatic tour. The flag lets PageHandler tell this notification
// from others of the frame; without input the frame handles its events as usual.
u32 EndOnInput(GSHotspot* h, u32 flags) {
    if ((gInput.left & GSBUTTON_PRESSED) != 0 || (gInput.right & GSBUTTON_PRESSED) != 0 || gInput.keyCode != 0 ||
        gMovieInterrupted != 0) {
        t.endedByInput = true;
        return GSEV_NOTIFY;
    }
    return h->HandleEvent(flags);
}

u32 PressSound(GSHotspot* h, u32 flags) {
    // The button handles the event first, because the test below needs the frame this event has
    // chosen. Comparing it with the frame last drawn keeps the sound to the change and not to
    // every event while the button is down.
    const u32 result = h->HandleEvent(flags);
    auto* button = dynamic_cast<GSIButton*>(h);
    if (button != nullptr && button->currentFrame == button->firstFrame + 2 && button->drawnFrame !=
                                                                                   static_cast<i32>(button->currentFrame))
        PlaySoundEffect(kPressSound);
    return result;
}

void PageInit(ProgInterface*, const char*) {
    // Needed on every page, since the closing of the page before has put the saved options back.
    SetTourSoundOptions(kTourSoundOptions);
    for (u32 id = kTourFirstPageId; id <= kTourCloseId; ++id)
        if (GSHotspot* h = FindHotspot(id, 0)) h->eventCallback = PressSound;
    if (t.automatic)
        if (GSHotspot* frame = FindHotspot(kTourFrameId, 0)) {
            frame->flags |= GSHS_TRACK;
            frame->eventCallback = EndOnInput;
        }
    t.narrationStarted = false;
    t.narration = 0;
    t.step = 0;
    t.pending = 0;
    t.pageTimer.Elapsed(true);
    if (GSHotspot* picture = FindHotspot(kTourPictureId, 0)) {
        picture->flags |= GSHS_TRACK;
        // Pages count from 0 here, so case 2 is the third row of the table. Changing a row's
        // narrations or movie may call for another routine here.
        switch (t.page) {
            case 2: picture->eventCallback = TwoNarrations; break;
            case 4:
            case 9: picture->eventCallback = NarrationList; break;
            case 6:
            case 7: picture->eventCallback = PageMovie; break;
            default: picture->eventCallback = TimedSteps; break;
        }
    }
}

void GoToPage(i32 page) {
    // PreviewTargetPage answers -1 for the page already shown, which leaves it running
    // undisturbed.
    if (page < 0) return;
    // Set before the page is opened, because PageInit reads it to choose the picture's routine.
    t.page = page;
    ShowPreviewPage(kPages[page].file);
}

void CloseTour() {
    ShowPreviewPage(nullptr);
    StopTourSound(t.narration);
    t.page = 0;
    t.narration = 0;
}

u32 PageHandler(u32 id, u32) {
    const bool automatic = t.automatic;
    // A button press turns the automatic tour into a manual one. The cases that aren't the user's
    // choice, such as the picture running out or an interface closing, put the value back.
    t.automatic = false;
    switch (id) {
        case kTourPictureId:
            if (t.page < kLastPage) {
                t.automatic = automatic;
                // Moving on by itself uses the same step as the Next button.
                GoToPage(PreviewTargetPage(t.page, kTourNextId));
            } else if (automatic) {
                CloseTour();
                t.automatic = automatic;
                OpenPalmekScreen(*t.movies);
            }
            break;
        case kTourPreviousId:
        case kTourNextId: GoToPage(PreviewTargetPage(t.page, id)); break;
        case kTourCloseId: CloseTour(); break;
        case kTourFrameId:
            if (automatic && t.endedByInput) CloseTour();
            break;
        case kInterfaceClosingId:
            t.automatic = automatic;
            StopTourSound(-1);
            SetTourSoundOptions(t.savedOptions);
            break;
        default:
            if (id >= kTourFirstPageId && id < kTourFirstPageId + kTourPages) {
                GoToPage(PreviewTargetPage(t.page, id));
                break;
            }
            t.automatic = automatic;
            return id;
    }
    return 0;
}

}  // namespace


// A page number out of range gives the first page.
const TourPage& GetTourPage(i32 page) { return kPages[page < 0 || page > kLastPage ? 0 : page]; }

// Previous and Next wrap round: Next on the last page gives 0, and Previous on 0 gives the last
// page. The current page's own button and unknown ids give -1.
i32 PreviewTargetPage(i32 current, u32 id) {
    if (id == kTourPreviousId) return current == 0 ? kLastPage : current - 1;
    if (id == kTourNextId) return current == kLastPage ? 0 : current + 1;
    if (id >= kTourFirstPageId && id < kTourFirstPageId + kTourPages) {
        const i32 page = static_cast<i32>(id - kTourFirstPageId);
        return page == current ? -1 : page;
    }
    return -1;
}

void OpenPreview(bool automatic, const MoviePlayer& movies) {
    t.automatic = automatic;
    t.movies = &movies;
    t.endedByInput = false;
    gMovieInterrupted = 0;
    // An open tour is only brought forward, but the new automatic flag and movie player already
    // apply to it. Saving the options again here would store the tour's own settings as the
    // user's.
    if (t.open) {
        BringControlWindowToTop(kTourFrameId);
        return;
    }
    t.savedOptions = GameSound().options;
    SetTourSoundOptions(kTourSoundOptions);
    PutIniString("PopupInfo", kTourPlacement, nullptr, nullptr);
    OpenVolume(kTourVolume, 1);
    t.page = 0;
    ShowPreviewPage(kPages[0].file);
}

void ShowPreviewPage(const char* page) {
    // The old page is closed before the new one opens, since both use the same control ids.
    if (t.open && FindHotspot(kTourFrameId, 0) != nullptr) ClosePopupInterface(kTourFrameId);
    t.open = false;
    if (page == nullptr) return;
    // Every page opens where the tour stands: one placement, "Preview".
    OpenPopupInterfaceAs(page, kTourPlacement, PageHandler, PageInit, nullptr);
    // Judged by the frame control, so a page that failed to open leaves the tour closed.
    t.open = FindHotspot(kTourFrameId, 0) != nullptr;
}

// The control is looked up as well, because the flag isn't cleared when the window is closed from
// elsewhere.
bool PreviewOpen() { return t.open && FindHotspot(kTourFrameId, 0) != nullptr; }
bool PreviewAutomatic() { return t.automatic; }
i32 PreviewPage() { return t.page; }

void ResetPreviewForTesting() {
    // Forgets the state only; an open window isn't closed and the sound options aren't restored.
    t = Tour{};
}
