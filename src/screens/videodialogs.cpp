// The video dialogs: the clip plays once, at the dialog's first frame, in the
// dialog's window; the dialog ends when it is over.
#include "screens/videodialogs.h"

#include <string>

#include "app/screens.h"
#include "applib/hotspot.h"
#include "base/gsfile.h"
#include "media/movie.h"
#include "platform/win/user.h"

namespace {

// Runs a dialog around one movie and reports whether it played. RunVideo resets the shared state
// and opens the dialog, VideoInit hooks PlayRoutine to the frame, and VideoHandler ends the dialog
// when that frame's id arrives. The result is read from the state after the dialog returns, so
// only one video dialog can run at a time.
struct Video {
    std::string file;
    bool started = false;
    bool played = false;
    const MoviePlayer* movies = &GameMoviePlayer();
};
Video v;

win::HWND WindowOf(GSHotspot* h) { return h->buffer != nullptr ? h->buffer->GetWindow() : nullptr; }

u32 PlayRoutine(GSHotspot* h, u32) {
    if (v.started) return 0;
    // Set before Play, so that a call arriving while the clip runs does not start it again.
    v.started = true;
    win::HWND window = WindowOf(h);
    v.played = v.movies->Play(window, v.file.c_str(), h->x + kVideoInsetX, h->y + kVideoInsetY, 0, 0, 0);
    if (window != nullptr) win::ShowWindow(window, win::SW_HIDE);
    AskRedraw(h);
    return GSEV_CONSUMED | GSEV_NOTIFY;
}

void VideoInit(ProgInterface*, const char*) {
    if (GSHotspot* h = FindHotspot(kVideoFrameId, 0)) {
        h->flags |= GSHS_TRACK;
        h->eventCallback = PlayRoutine;
        if (win::HWND window = WindowOf(h)) win::ShowWindow(window, win::SW_HIDE);
    }
}

u32 VideoHandler(u32 id, u32) {
    if (id != kVideoFrameId) return id;
    EndDialogInterface(nullptr, 0);
    return 0;
}

bool RunVideo(const char* dialog, const char* file, const MoviePlayer& movies) {
    // A null name becomes an empty one, since std::string cannot be assigned from null.
    v.file = file != nullptr ? file : "";
    // Only the address is kept, so the player must outlive the dialog.
    v.movies = &movies;
    v.started = false;
    v.played = false;
    OpenVolume("Video.gsv", 1);
    RunDialogInterface(dialog, VideoHandler, VideoInit, nullptr);
    return v.played;
}

}  // namespace

bool MoviePlayer::Play(win::HWND window, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags) const {
    KovraMovie movie;
    return movie.Play(window, file, x, y, width, height, flags);
}

const MoviePlayer& GameMoviePlayer() {
    static const MoviePlayer game;
    return game;
}

bool PlayProTipVideo(const char* file, bool soundOnly, const MoviePlayer& movies) {
    // Sound alone needs no window, so it bypasses the dialog and its shared state.
    if (soundOnly) return movies.Play(nullptr, file, 0, 0, 0, 0, MovieFlag::kAudioOnly);
    return RunVideo("Video.gsi", file, movies);
}

bool PlayLessonMovie(const char* file, const MoviePlayer& movies) { return RunVideo("Video2.gsi", file, movies); }
