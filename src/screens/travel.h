// Travel across the lake: the position read-out in degrees, minutes and
// seconds, the lake's route network (obstacle lines read from the lake's
// "Travel.gsa") with the route length search around them, the travel time of
// a run at 40 miles per hour and its text, and the fishing-area check.
#pragma once

#include <cstddef>
#include <string>

#include "platform/basetypes.h"

class GenericMessages;
const GenericMessages& GameGenericMessages();

// A lake position: north minutes, seconds, degrees, then west minutes,
// seconds, degrees (the order of the lake record's origin words).
struct LatLong {
    i32 northMinutes = 0;
    i32 northSeconds = 0;
    i32 northDegrees = 0;
    i32 westMinutes = 0;
    i32 westSeconds = 0;
    i32 westDegrees = 0;
};

// Lake units (metres) to a degree, a minute and a second.
inline constexpr i32 kUnitsPerDegree = 78850;
inline constexpr i32 kUnitsPerMinute = 1315;
inline constexpr i32 kUnitsPerSecond = 22;

// The position of (x, y) on a lake of that width and height whose centre
// lies at origin (six words in LatLong's order).
LatLong LatLongOnLake(f32 x, f32 y, f32 width, f32 height, const i32 origin[6]);
// The same on the current lake (its record's origin; a zero origin without a
// record; nothing changes without a lake).
void ComputeLatLong(LatLong* out, f32 x, f32 y);
// "N %3d° %02d' %02d"   W %3d° %02d' %02d"" in a static buffer (the degree
// sign is the byte 0xB0 of the game's character set).
const char* FormatLatLong(const LatLong& position);

// The travel time text of t seconds ("%d Hour%s%d Minute%s" or
// "%d Minute%s") and the time of a route of d lake units at 40 mph, seconds.
std::string TravelTimeText(f32 seconds);
f32 TravelSecondsForDistance(f32 distance);

// ---- route network -----------------------------------------------------------------------------
inline constexpr i32 kRouteTableSize = 900;
inline constexpr i32 kRouteMaxSegments = kRouteTableSize - 1;
inline constexpr i32 kRouteMaxFrames = 48;
// The lake map picture the network is drawn on: 615 x 407 pixels at (13, 12).
inline constexpr i32 kRouteMapWidth = 615;
inline constexpr i32 kRouteMapHeight = 407;
inline constexpr i32 kRouteMapX = 13;
inline constexpr i32 kRouteMapBottom = 419;
// Deeper nestings of the two searches add nothing.
inline constexpr i32 kRouteMaxNesting = 100;

struct RouteSegment {
    i32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // map pixels
    i32 visited = 0;
};

struct RouteNetwork {
    RouteSegment segments[kRouteTableSize] = {};
    i32 count = 0;  // segments in use; segments[count] is all zero
};

// Reads the obstacle lines from the bytes of a route animation's "ANM:"
// chunk into net (emptied first). Each line is joined to earlier end points
// closer than 3 pixels. Stops at the end of the command stream, at an unknown
// command, at a command cut short, past the 48th frame or at 899 segments;
// false (net empty) when the header or frame table does not fit the bytes.
bool ParseRouteAnimation(const u8* data, std::size_t size, RouteNetwork* net);

// Whether segment g crosses the line from t to s (integer arithmetic,
// inclusive ranges); a segment starting exactly at t never does.
bool SegmentsCross(i32 tx, i32 ty, i32 sx, i32 sy, const RouteSegment& g);

// The route length over net between two points given in map pixels, in map
// pixels (the caller scales it); the visited flags are reset first.
f32 RouteLengthOnNetwork(RouteNetwork* net, i32 sx, i32 sy, i32 tx, i32 ty);

// A lake point in map pixels (lake of that width and height).
i32 MapPixelX(f32 x, f32 width);
i32 MapPixelY(f32 y, f32 height);

// Loads the current lake's network from "Travel.gsa" unless it holds that
// lake's already; false when it cannot be read (tried again next time).
bool LoadRouteNetwork();
// Forgets the loaded network, so the next search reads the file again.
void ResetRouteNetwork();

// Route length in lake units from (bx, by) to the target on the current lake;
// -1 when the network cannot be loaded or there is no lake.
f32 RouteLength(f32 bx, f32 by, f32 tx, f32 ty);

// Seconds of travel from the boat to the target and its text (written into
// text, size bytes, when not null). In network mode 1 the result is 0 and the
// text is emptied. A failed or negative route length falls back to the
// straight line.
f32 GetTravelTime(char* text, std::size_t size, f32 tx, f32 ty);

// True when the point lies inside the fishing area; outside, the warning is
// shown in the boxes given unless the player ticked "Don't show again".
bool CheckFishingArea(f32 x, f32 y, const GenericMessages& boxes = GameGenericMessages());
// Lets the fishing-area warning show again (tests).
void ResetFishingAreaWarning();

// The network mode: the game type of a network game in progress (1: a
// network tournament, where travel is free and has no text), 0 outside
// network games.
i32 TravelNetworkMode();
// The player's boat (fishing::gBoat) as travel moves it: its x, y and
// heading (radians; none: at the origin), whether it fits at (x, y) with its
// present rotation (none: never), and its move to (x, y), with the heading
// when withHeading.
void BoatSpot(f32* x, f32* y, f32* heading);
bool BoatFits(f32 x, f32 y);
void PlaceBoat(f32 x, f32 y, bool withHeading, f32 heading);

// Moves the boat to (x, y) (the heading too when withHeading), marks the game
// changed and, outside network games, advances the lake clock by seconds.
void TravelBoatTo(f32 x, f32 y, bool withHeading, f32 heading, f32 seconds);

// Travel to a clicked point (waypointName null) or a waypoint: the trip's
// message from the position read-out and the travel time; outside network
// mode 1 a trip of 300 s or more is asked first in the boxes given (false
// when refused). The caller has checked that the boat fits and the point is
// inside the area.
bool ConfirmAndTravel(f32 x, f32 y, const char* waypointName, bool withHeading, f32 heading,
                      const GenericMessages& boxes = GameGenericMessages());
// The message ConfirmAndTravel shows (tests).
std::string TravelMessage(f32 x, f32 y, const char* waypointName, const char* timeText);
