// The video dialogs: the clip plays once, at the dialog's first frame, in the
// dialog's window; the dialog ends when it is over.
#include "screens/videodialogs.h"

#include <string>

#include "app/screens.h"
#include "applib/hotspot.h"
#include "base/gsfile.h"
#include "media/movie.h"
#include "platform/win/user.h"
#include "screens/frontend.h"

namespace {

struct Video {
    std::string file;
    bool started = false;
    bool played = false;
};
Video v;

win::HWND WindowOf(GSHotspot* h) { return h->buffer != nullptr ? h->buffer->GetWindow() : nullptr; }

u32 PlayRoutine(GSHotspot* h, u32) {
    if (v.started) return 0;
    v.started = true;
    win::HWND window = WindowOf(h);
    v.played = gFrontEndHooks.PlayMovie(window, v.file.c_str(), h->x + kVideoInsetX, h->y + kVideoInsetY, 0, 0, 0);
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

bool RunVideo(const char* dialog, const char* file) {
    v.file = file != nullptr ? file : "";
    v.started = false;
    v.played = false;
    OpenVolume("Video.gsv", 1);
    RunDialogInterface(dialog, VideoHandler, VideoInit, nullptr);
    return v.played;
}

}  // namespace

bool PlayProTipVideo(const char* file, bool soundOnly) {
    if (soundOnly) return gFrontEndHooks.PlayMovie(nullptr, file, 0, 0, 0, 0, MovieFlag::kAudioOnly);
    return RunVideo("Video.gsi", file);
}

bool PlayLessonMovie(const char* file) { return RunVideo("Video2.gsi", file); }
