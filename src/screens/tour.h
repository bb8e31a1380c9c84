// The narrated preview tour: twelve pages in a pop-up window over the main
// menu, each an animated picture stepped in time with its narration, or a
// short movie; the tour moves on when a page's narration or movie ends.
#pragma once

#include "platform/basetypes.h"
#include "screens/movieplayer.h"

inline constexpr u32 kTourFrameId = 26900;      // the page frame
inline constexpr u32 kTourFirstPageId = 26901;  // 26901..26912 go to pages 0..11
inline constexpr u32 kTourPreviousId = 26913;
inline constexpr u32 kTourNextId = 26914;
inline constexpr u32 kTourCloseId = 26915;
inline constexpr u32 kTourPictureId = 26916;
inline constexpr i32 kTourPages = 12;
inline constexpr char kTourVolume[] = "GS3DPreview.gsv";
// The key under which every page of the tour keeps its placement.
inline constexpr char kTourPlacement[] = "Preview";
// The sound options while the tour runs: every option but music (bit 4).
inline constexpr u32 kTourSoundOptions = 0xFFFFFFFBu;
// Narration starts this long after a page opens; the next page follows this
// long (page time) after the narration or movie ended.
inline constexpr u32 kTourNarrationDelayMs = 750;
inline constexpr u32 kTourNextPageMs = 2000;

// One page: its interface file, its narrations (0 ends the list) and the
// seconds after which its picture steps (-1 ends the list), or its movie.
struct TourPage {
    const char* file;
    i32 narration[4];
    f32 steps[4];
    const char* movie;  // null: a narrated page
};
const TourPage& GetTourPage(i32 page);

// Opens the tour on its first page (or brings it to the top); automatic:
// opened by the main menu's idle watcher, it then ends on any input and
// after its last page shows the publisher splash. The pages' movies, and the
// splash's, play on the player.
void OpenPreview(bool automatic, const MoviePlayer& movies = GameMoviePlayer());
// Switches to the page file; null closes the tour window.
void ShowPreviewPage(const char* page);
// The page a navigation control leads to from the current page (previous
// and next wrap round), or -1 for no change (the page already shown, or
// another control).
i32 PreviewTargetPage(i32 current, u32 id);

bool PreviewOpen();
bool PreviewAutomatic();
i32 PreviewPage();

// Back to the state at program start (tests).
void ResetPreviewForTesting();
