// The cast page of the tackle box: one of the seven casts, with a short
// demonstration movie played in the page's movie area. The angler keeps the
// cast type; the page and the program menu's cast items follow it.
#pragma once

#include "fishing/caster.h"
#include "platform/basetypes.h"

class GSHotspot;
class StreamIO;

inline constexpr u32 kCastReplayId = 26800;
inline constexpr u32 kCastButtonFirst = 26801;  // 26801..26807 for cast types 0..6
inline constexpr u32 kCastPictureId = 26808;
inline constexpr u32 kCastMovieAreaId = 26809;
inline constexpr i32 kCastButtonCount = 7;

// What the page keeps: the cast button checked, and whether the movie was
// asked for and is to start at the next update.
struct CastPageState {
    u32 castButton = kCastButtonFirst + fishing::kDefaultCastType;
    bool playRequested = false;
    bool playNow = false;
};

// The demonstration movie of a cast type 0..6 (null outside).
const char* CastMovieName(i32 type);

void InitCastPage();
u32 CastPageHandler(u32 controlId, u32 arg);
void ShowCastPage(bool shown);
// The page and castButton follow a cast type chosen elsewhere; with the box
// open it switches to the cast page and asks for the movie. Types outside
// 0..6 are ignored.
void SelectCastType(i32 type);
// The saved record: one i16, castButton. False when the stream is null or
// not open, or (reading) the record is short. A read id outside 26801..26807
// is brought into that range.
bool LoadCastType(StreamIO* file);
bool SaveCastType(StreamIO* file);

// The event routines of the cast buttons and of the movie area.
u32 CastButtonEvent(GSHotspot* button, u32 flags);
u32 CastMovieEvent(GSHotspot* area, u32 flags);

u32 CastButton();
bool CastPlayRequested();
