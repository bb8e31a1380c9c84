// Position read-out, route network and travel time (see travel.h).
#include "screens/travel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/gamehooks.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/anim.h"
#include "applib/sessionfacts.h"
#include "base/gsbfile.h"
#include "fishing/boat.h"
#include "screens/messagebox.h"
#include "world/lake.h"
#include "world/lakedata.h"

// Works out how long a boat trip takes and then makes it. ConfirmAndTravel gets its seconds from
// GetTravelTime, which relies on RouteLength: LoadRouteNetwork fills a cached table of obstacle
// lines through ParseRouteAnimation, and Route measures a path around them in map pixels, with
// ChainEnd choosing the points to go round. Longer trips are confirmed with a message built on the
// position read-out, then TravelBoatTo places the boat and advances the clock. The cached network
// carries the search's visited flags, so two searches must not run at once.
i32 TravelNetworkMode() { return gSession.network.inProgress ? gSession.GameMode() : 0; }

void BoatSpot(f32* x, f32* y, f32* heading) {
    const fishing::Boat* boat = fishing::gBoat;
    *x = boat ? boat->position.x : 0.0f;
    *y = boat ? boat->position.y : 0.0f;
    *heading = boat ? boat->rotation.z : 0.0f;
}

bool BoatFits(f32 x, f32 y) {
    fishing::Boat* boat = fishing::gBoat;
    if (!boat) return false;
    const Point3F at{x, y, boat->position.z};
    return boat->CanPlaceAt(&at, &boat->rotation);
}

void PlaceBoat(f32 x, f32 y, bool withHeading, f32 heading) {
    fishing::Boat* boat = fishing::gBoat;
    if (!boat) return;
    const Point3F at{x, y, boat->position.z};
    boat->SetPosition(&at);
    if (withHeading) boat->rotation.z = heading;
}

namespace {

constexpr f64 kPi = 3.14159265358979323846;
constexpr f64 kTwoPi = 2.0 * kPi;

// One axis of the read-out: whole degrees, minutes and seconds of v units.
void SplitUnits(f32 v, i32* degrees, i32* minutes, i32* seconds) {
    *degrees = static_cast<i32>(v * 1.2682308e-5f);
    // Division and remainder cut toward zero, so a negative offset gives parts of zero or below: v
    // = -1400 leaves 0 degrees, -1 minute and -3 seconds.
    const i32 r = static_cast<i32>(v) % kUnitsPerDegree;  // sign of v
    *minutes = r / kUnitsPerMinute;
    *seconds = (r % kUnitsPerMinute) / kUnitsPerSecond;
}

// Adds the offset to the origin's degrees, minutes and seconds. Negative
// seconds and minutes borrow from the next unit; a sum of 60 or more wraps
// without a carry (the read-out has always done so).
void AddToOrigin(i32 originDeg, i32 originMin, i32 originSec, i32 g, i32 m, i32 s, i32* deg, i32* min,
                 i32* sec) {
    i32 seconds = originSec + s;
    i32 borrow = 0;
    // With an origin of 45 degrees 0' 0" and parts 0, -1, -3, the seconds become 57 with one
    // minute borrowed, the minutes 0 - 1 - 1 = -2 become 58 with one degree borrowed, and the
    // result is 44 degrees 58' 57".
    while (seconds < 0) {
        seconds += 60;
        ++borrow;
    }
    seconds %= 60;
    i32 minutes = originMin + m - borrow;
    borrow = 0;
    while (minutes < 0) {
        minutes += 60;
        ++borrow;
    }
    minutes %= 60;
    *deg = originDeg + g - borrow;
    *min = minutes;
    *sec = seconds;
}

// The bounds may come in either order and count as inside, so merely touching an end point is a
// crossing.
bool Between(i64 v, i64 a, i64 b) { return std::min(a, b) <= v && v <= std::max(a, b); }
bool Overlap(i64 a0, i64 a1, i64 b0, i64 b1) {
    return std::max(std::min(a0, a1), std::min(b0, b1)) <= std::min(std::max(a0, a1), std::max(b0, b1));
}

// The route search's running state.
struct RouteSearch {
    RouteNetwork* net = nullptr;
    // Sum of the straight legs in map pixels; nested Route calls add to the same total.
    f32 length = 0;
    // 1 or 0, the direction in which ChainEnd measures turns. Route sets it before each ChainEnd
    // call, so a nested Route may overwrite it.
    f32 side = 0;
    i32 routeNesting = 0;
    i32 chainNesting = 0;
};

// The small bias keeps a whole-number dy from being exactly zero; a zero-length vector gives about
// pi/2.
f32 Angle(f64 dy, f64 dx) { return static_cast<f32>(std::atan2(dy + 0.001, dx)); }

// The end of the outline chain walked backwards from segment e (the segment
// of the best turn at each joint); -1 for none.
i32 ChainEnd(RouteSearch& st, i32 e) {
    // A closed outline has no open end and would be walked round for ever; the limit turns it into
    // a failure, and the callers mark its segments visited as they unwind.
    if (st.chainNesting >= kRouteMaxNesting) return -1;
    ++st.chainNesting;
    RouteSegment* segs = st.net->segments;
    const f32 a0 = Angle(segs[e].y1 - segs[e].y0, segs[e].x1 - segs[e].x0);
    f32 best = 65535.0f;
    i32 result = -1;
    bool hasPredecessor = false;
    for (i32 n = 0; n < st.net->count; ++n) {
        // A predecessor ends exactly where e starts. The exact comparison relies on AddRouteLine
        // having joined nearby end points.
        if (segs[n].x1 != segs[e].x0 || segs[n].y1 != segs[e].y0) continue;
        hasPredecessor = true;
        if (segs[n].visited) continue;
        // Measured from the joint back to the predecessor's start, so that a and a0 both point
        // away from the joint.
        f32 a = Angle(segs[n].y0 - segs[n].y1, segs[n].x0 - segs[n].x1);
        f32 turn;
        // With a0 = pi/2 and a = pi the turn is 3 pi/2 for side 1 and pi/2 for side 0. Equal
        // angles count as a full turn, the last choice.
        if (st.side == 1.0f) {
            turn = a0 - a + (a0 <= a ? static_cast<f32>(kTwoPi) : 0.0f);
        } else {
            if (a <= a0) a += static_cast<f32>(kTwoPi);
            turn = a - a0;
        }
        if (result < 0 || turn < best) {
            const i32 found = ChainEnd(st, n);
            if (found < 0) {
                // A dead end stays marked for the rest of the search, so other joints do not walk
                // it again.
                segs[n].visited = 1;
            } else {
                result = found;
                best = turn;
            }
        }
    }
    --st.chainNesting;
    if (result >= 0) return result;
    // Nothing leading into e makes it the open end; predecessors that were all visited or failed
    // make it a dead end.
    return hasPredecessor ? -1 : e;
}

void Route(RouteSearch& st, i32 sx, i32 sy, i32 tx, i32 ty) {
    if (st.routeNesting >= kRouteMaxNesting) return;
    ++st.routeNesting;
    RouteSegment* segs = st.net->segments;
    i32 i = 0;
    // Each pass takes the first blocking segment in table order, not the nearest. From (0, 0) to
    // (100, 0) with one segment from (50, -30) to (50, 40), the detour point is (50, -30) and the
    // length 58.3 + 58.3 = 116.6 instead of 100.
    for (;;) {
        while (i < st.net->count && (segs[i].visited || !SegmentsCross(tx, ty, sx, sy, segs[i]))) ++i;
        if (i >= st.net->count) {
            const f64 dx = sx - tx, dy = sy - ty;
            st.length += static_cast<f32>(std::sqrt(dx * dx + dy * dy));
            break;
        }
        const RouteSegment& e = segs[i];
        const f64 edge = Angle(e.y1 - e.y0, e.x1 - e.x0) + kTwoPi;
        st.side = edge - Angle(sy - e.y0, sx - e.x0) <= kPi ? 1.0f : 0.0f;
        const i32 r = ChainEnd(st, i);
        if (r < 0 || r == i) segs[i].visited = 1;
        // An obstacle without a usable open end is given up, and the scan goes on past it.
        if (r < 0) {
            ++i;
            continue;
        }
        // The onward line starts on this segment's start point and would count as crossing it,
        // because SegmentsCross exempts that point only as the target.
        segs[r].visited = 1;
        const i32 rx = segs[r].x0, ry = segs[r].y0;
        // The leg to the detour point may be blocked too, so it gets a search of its own before
        // this loop goes on from there.
        Route(st, sx, sy, rx, ry);
        sx = rx;
        sy = ry;
        // The line has changed, so segments already passed over may block it now.
        i = 0;
    }
    --st.routeNesting;
}

// Little-endian reads over a byte range; any read past the end fails.
struct ByteReader {
    const u8* p;
    std::size_t left;
    bool Skip(std::size_t n) {
        if (n > left) return false;
        p += n;
        left -= n;
        return true;
    }
    bool U16(u16* v) {
        if (left < 2) return false;
        *v = static_cast<u16>(p[0] | (p[1] << 8));
        return Skip(2);
    }
    bool I16(i16* v) {
        u16 u;
        if (!U16(&u)) return false;
        *v = static_cast<i16>(u);
        return true;
    }
    bool U32(u32* v) {
        if (left < 4) return false;
        *v = static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
             (static_cast<u32>(p[3]) << 24);
        return Skip(4);
    }
};

// Adds a line unless it lies wholly left of or above the map, joining its
// end points to earlier ones closer than 3 pixels (the last match wins).
void AddRouteLine(RouteNetwork* net, i32 x0, i32 y0, i32 x1, i32 y1) {
    if (!((x0 >= 0 || x1 >= 0) && (y0 >= 0 || y1 >= 0))) return;
    i32 px[2] = {x0, x1}, py[2] = {y0, y1};
    for (i32 k = 0; k < 2; ++k) {
        // The point moves during the scan, so later segments are compared with its new place:
        // (100, 50) near an end at (102, 49) becomes (102, 49) and is matched from there.
        for (i32 i = 0; i < net->count; ++i) {
            const RouteSegment& s = net->segments[i];
            if (std::abs(px[k] - s.x0) < 3 && std::abs(py[k] - s.y0) < 3) px[k] = s.x0, py[k] = s.y0;
            if (std::abs(px[k] - s.x1) < 3 && std::abs(py[k] - s.y1) < 3) px[k] = s.x1, py[k] = s.y1;
        }
    }
    // The count must be below kRouteMaxSegments here, which the parser's loop checks; the zero
    // entry after the last segment then still fits, at index 899 at most.
    net->segments[net->count++] = RouteSegment{px[0], py[0], px[1], py[1], 0};
    net->segments[net->count] = RouteSegment{};
}

struct LoadedNetwork {
    RouteNetwork net;
    bool loaded = false;
    u32 lakeId = 0;
};
LoadedNetwork& Loaded() {
    static LoadedNetwork* loaded = new LoadedNetwork;  // large; kept for the run
    return *loaded;
}

bool gAreaWarningOff = false;

}  // namespace

LatLong LatLongOnLake(f32 x, f32 y, f32 width, f32 height, const i32 origin[6]) {
    // West grows as x falls. On a lake 10000 wide, x = 4000 lies 1000 units west of the centre: 0
    // minutes and 1000 / 22 = 45 seconds.
    const f32 west = width * 0.5f - x;
    const f32 north = y - height * 0.5f;
    LatLong out;
    i32 g, m, s;
    SplitUnits(west, &g, &m, &s);
    AddToOrigin(origin[5], origin[3], origin[4], g, m, s, &out.westDegrees, &out.westMinutes, &out.westSeconds);
    SplitUnits(north, &g, &m, &s);
    AddToOrigin(origin[2], origin[0], origin[1], g, m, s, &out.northDegrees, &out.northMinutes,
                &out.northSeconds);
    return out;
}

void ComputeLatLong(LatLong* out, f32 x, f32 y) {
    if (!out || !world::gLake) return;
    static const i32 kNoOrigin[6] = {};
    const LakeData* record = world::gLake->record;
    *out = LatLongOnLake(x, y, world::gLake->extentX, world::gLake->extentY, record ? record->origin : kNoOrigin);
}

const char* FormatLatLong(const LatLong& p) {
    // The next call overwrites this text, so a caller that keeps it must copy it, as TravelMessage
    // does.
    static char text[64];
    std::snprintf(text, sizeof text, "N %3d\xB0 %02d' %02d\"   W %3d\xB0 %02d' %02d\"", p.northDegrees, p.northMinutes,
                  p.northSeconds, p.westDegrees, p.westMinutes, p.westSeconds);
    return text;
}

f32 TravelSecondsForDistance(f32 distance) {
    // One metre at 40 miles per hour takes 0.000932057 minutes.
    return static_cast<f32>(distance * 60.0f * 0.0009320567954670298);
}

std::string TravelTimeText(f32 t) {
    // Both values are cut, not rounded: 5000 s is 1 hour with 1400 s left, which gives "1 Hour 23
    // Minutes". Less than a minute reads "0 Minutes".
    const i32 hours = static_cast<i32>(t * 0.00027777778f);
    const i32 minutes = static_cast<i32>((t - 3600.0f * static_cast<f32>(hours)) * 0.016666668f);
    char text[64];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%d Hour%s%d Minute%s", hours, hours > 1 ? "s " : " ", minutes,
                      minutes == 1 ? " " : "s");
    } else {
        std::snprintf(text, sizeof text, "%d Minute%s", minutes, minutes == 1 ? " " : "s");
    }
    return text;
}

bool SegmentsCross(i32 tx, i32 ty, i32 sx, i32 sy, const RouteSegment& g) {
    // Detour points are segment starts; without this test a segment would block the leg leading to
    // its own start.
    if (g.x0 == tx && g.y0 == ty) return false;
    // 64 bits, because the general case multiplies three coordinate-sized values.
    const i64 lx0 = tx, ly0 = ty, lx1 = sx, ly1 = sy;
    const i64 gx0 = g.x0, gy0 = g.y0, gx1 = g.x1, gy1 = g.y1;
    const i64 dxL = lx1 - lx0, dyL = ly1 - ly0, dxG = gx1 - gx0, dyG = gy1 - gy0;
    // The upright and level cases return first, which keeps the later divisors from being zero.
    // The line x = 50 from y 0 to 100 meets (0, 0)-(100, 40) at y = 50 * 40 / 100 = 20.
    if (dxL == 0) {
        if (dxG == 0) return lx0 == gx0 && Overlap(ly0, ly1, gy0, gy1);
        if (!Between(lx0, gx0, gx1)) return false;
        return Between((lx0 - gx0) * dyG / dxG + gy0, ly0, ly1);
    }
    if (dxG == 0) {
        if (!Between(gx0, lx0, lx1)) return false;
        return Between((gx0 - lx0) * dyL / dxL + ly0, gy0, gy1);
    }
    if (dyL == 0) {
        if (dyG == 0) return ly0 == gy0 && Overlap(lx0, lx1, gx0, gx1);
        if (!Between(ly0, gy0, gy1)) return false;
        return Between((ly0 - gy0) * dxG / dyG + gx0, lx0, lx1);
    }
    if (dyG == 0) {
        if (!Between(gy0, ly0, ly1)) return false;
        return Between((gy0 - ly0) * dxL / dyL + lx0, gx0, gx1);
    }
    // Each line is written as dx * y - dy * x = c and solved for the common point: (0, 0)-(10, 10)
    // against (0, 10)-(10, 0) has c1 = 0, c2 = 100 and det = -200, which gives (5, 5).
    const i64 c1 = dxL * ly0 - dyL * lx0;
    const i64 c2 = dxG * gy0 - dyG * gx0;
    const i64 det = dyG * dxL - dxG * dyL;
    if (det == 0) {
        const bool sameLine = dxL * gy0 - dyL * gx0 == c1;
        // Neither line is level here, so comparing the y ranges is enough.
        return sameLine && Overlap(ly0, ly1, gy0, gy1);
    }
    const i64 x = (c1 * dxG - c2 * dxL) / det;
    const i64 y = (c1 * dyG - c2 * dyL) / det;
    return Between(x, lx0, lx1) && Between(x, gx0, gx1) && Between(y, ly0, ly1) && Between(y, gy0, gy1);
}

f32 RouteLengthOnNetwork(RouteNetwork* net, i32 sx, i32 sy, i32 tx, i32 ty) {
    // Marks left by the previous search would hide obstacles from this one.
    for (i32 i = 0; i < net->count; ++i) net->segments[i].visited = 0;
    RouteSearch st;
    st.net = net;
    Route(st, sx, sy, tx, ty);
    return st.length;
}

i32 MapPixelX(f32 x, f32 width) { return static_cast<i32>(x * 615.0f / width + 13.0f); }
// Map y runs downward: y = 0 gives 419, the bottom edge, and y = height gives 12, the top.
i32 MapPixelY(f32 y, f32 height) { return static_cast<i32>(419.0f - y * 407.0f / height); }

bool ParseRouteAnimation(const u8* data, std::size_t size, RouteNetwork* net) {
    *net = RouteNetwork{};
    ByteReader r{data, size};
    u16 u;
    i16 version, a, f, c;
    // The size is tested first, because an empty chunk may come with a null pointer.
    if (size < 2 || data[0] != 'G' || data[1] != 'S' || !r.Skip(2)) return false;
    if (!r.I16(&version) || !r.I16(&a) || !r.I16(&f) || !r.I16(&c)) return false;
    // A negative count would become a huge unsigned number in the skips below.
    if (a < 0 || f < 0 || c < 0) return false;
    u32 streamBytes = 0;
    if (version >= 1005) {
        if (!r.U32(&streamBytes)) return false;
    } else {
        if (!r.U16(&u)) return false;
        streamBytes = u;
    }
    if (!r.Skip(2u * static_cast<u32>(a) + 10u)) return false;
    i32 originX[kRouteMaxFrames] = {}, originY[kRouteMaxFrames] = {};
    // Entries beyond the 48 kept are still read, so that the reader ends up at the data after the
    // table.
    for (i32 i = 0; i < f; ++i) {
        i16 x, y;
        if (!r.I16(&x) || !r.I16(&y) || !r.Skip(8)) return false;
        if (i < kRouteMaxFrames) originX[i] = x, originY[i] = y;
    }
    if (!r.Skip(4u * static_cast<u32>(c))) return false;
    // A stream longer than what remains is read as far as the bytes go.
    ByteReader s{r.p, std::min<std::size_t>(streamBytes, r.left)};
    // Words in commands 0 to 8, the code word included: command 4 has 6, namely its code, four
    // coordinates and one skipped word.
    static constexpr i32 kLength[9] = {1, 1, 6, 7, 6, 2, 2, 6, 4};
    const i32 frames = std::min<i32>(f, kRouteMaxFrames);
    i32 frame = 0;
    while (s.U16(&u) && net->count < kRouteMaxSegments) {
        if (u > 8) break;  // not a command of the format: the rest cannot be trusted
        if (s.left < 2u * static_cast<u32>(kLength[u] - 1)) break;
        // Command 0 moves on to the next frame, whose origin shifts the lines that follow.
        if (u == 0) {
            if (++frame >= frames) break;
            continue;
        }
        if (u != 4) {
            s.Skip(2u * static_cast<u32>(kLength[u] - 1));
            continue;
        }
        i16 w[4];
        for (i16& v : w) s.I16(&v);
        s.Skip(2);
        if (frame >= frames) break;  // a line before any frame
        const i32 ox = originX[frame] + 12, oy = originY[frame] + 12;
        AddRouteLine(net, w[0] + ox, w[1] + oy, w[2] + ox, w[3] + oy);
    }
    return true;
}

bool LoadRouteNetwork() {
    LoadedNetwork& l = Loaded();
    const LakeData* record = world::gLake ? world::gLake->record : nullptr;
    const u32 id = record ? record->lakeId : 0;
    if (l.loaded && l.lakeId == id) return true;
    // Cleared before reading, so that a failed load is not taken for a valid network later.
    l.loaded = false;
    GSBFile file("Travel.gsa", "rb");
    if (!file.IsOpen() || !file.FindChunk(GSA_CHUNK, 1)) return false;
    const u32 length = file.GetChunkLength() & ~CHUNK_HAS_SUBCHUNKS;
    // Read in pieces, so a length beyond the file's end allocates no more
    // than the file holds.
    std::vector<u8> bytes;
    u8 piece[4096];
    while (bytes.size() < length) {
        const u32 want = std::min<u32>(sizeof piece, length - static_cast<u32>(bytes.size()));
        const u32 got = file.Read(piece, want);
        bytes.insert(bytes.end(), piece, piece + got);
        if (got < want) break;
    }
    if (!ParseRouteAnimation(bytes.data(), bytes.size(), &l.net)) return false;
    l.loaded = true;
    l.lakeId = id;
    return true;
}

void ResetRouteNetwork() {
    Loaded().loaded = false;
    Loaded().net = RouteNetwork{};
}

f32 RouteLength(f32 bx, f32 by, f32 tx, f32 ty) {
    if (!world::gLake || !LoadRouteNetwork()) return -1.0f;
    const f32 w = world::gLake->extentX, h = world::gLake->extentY;
    const LakeData* record = world::gLake->record;
    const f32 factor = record ? record->travelDistanceFactor : 1.0f;
    const f32 pixels = RouteLengthOnNetwork(&Loaded().net, MapPixelX(bx, w), MapPixelY(by, h), MapPixelX(tx, w),
                                            MapPixelY(ty, h));
    // The width scale serves both axes: on a lake 6150 units wide, 100 pixels are 1000 units
    // before the factor.
    return pixels * w / 615.0f * factor;
}

f32 GetTravelTime(char* text, std::size_t size, f32 tx, f32 ty) {
    if (TravelNetworkMode() == 1) {
        if (text && size > 0) text[0] = '\0';
        return 0.0f;
    }
    f32 bx, by, heading;
    BoatSpot(&bx, &by, &heading);
    f32 d = RouteLength(bx, by, tx, ty);
    // No network, or a length that went below zero: the straight line.
    if (!(d >= 0.0f)) {
        const i64 dx = static_cast<i64>(bx - tx), dy = static_cast<i64>(by - ty);
        d = static_cast<f32>(std::sqrt(static_cast<f64>(dx * dx + dy * dy)));
    }
    const f32 t = TravelSecondsForDistance(d);
    if (text && size > 0) std::snprintf(text, size, "%s", TravelTimeText(t).c_str());
    return t;
}

bool CheckFishingArea(f32 x, f32 y, const GenericMessages& boxes) {
    if (!fishing::IsOutsideFishingArea(x, y)) return true;
    if (!gAreaWarningOff) {
        const u32 texts = FindTextGroup(kGameTextFirstId, '#', 15);
        const u32 buttons = FindTextGroup(kGameTextFirstId, '#', 1);
        // The check box's label follows the OK button in its group.
        const u32 check = buttons != 0 ? buttons + 1 : 0;
        const i32 result = boxes.Show(texts ? static_cast<i32>(texts + 4) : 0, static_cast<i32>(buttons), 0, 0,
                                      static_cast<i32>(check));
        // The tick silences later warnings, but the point is still refused.
        if (result & kGenericTicked) gAreaWarningOff = true;
    }
    return false;
}

void ResetFishingAreaWarning() { gAreaWarningOff = false; }

void TravelBoatTo(f32 x, f32 y, bool withHeading, f32 heading, f32 seconds) {
    gAppCareerHooks.MarkGameChanged();
    PlaceBoat(x, y, withHeading, heading);
    if (!gSession.network.inProgress && world::gLake) world::gLake->weather.clock.AddHours(seconds / 3600.0f);
}

namespace {

// Entry of a group of the game's text table ("" when missing).
const char* GroupText(i32 group, i32 entry) {
    // A missing group or text becomes an empty string, because TravelMessage builds std::string
    // from the result and null would not do.
    const u32 first = FindTextGroup(kGameTextFirstId, '#', group);
    const char* text = first != 0 ? GetText(first + static_cast<u32>(entry)) : nullptr;
    return text ? text : "";
}

}  // namespace

std::string TravelMessage(f32 x, f32 y, const char* waypointName, const char* timeText) {
    LatLong p;
    ComputeLatLong(&p, x, y);
    const std::string position = FormatLatLong(p);
    if (waypointName) {
        return std::string(GroupText(10, 0)) + "\n\n\"" + waypointName + "\"\n" + position + "\n\n" +
               GroupText(10, 3) + "\n" + timeText;
    }
    return std::string(GroupText(9, 0)) + "\n\n" + position + "\n\n" + GroupText(9, 2) + "\n" + timeText;
}

bool ConfirmAndTravel(f32 x, f32 y, const char* waypointName, bool withHeading, f32 heading,
                      const GenericMessages& boxes) {
    char timeText[64];
    const f32 t = GetTravelTime(timeText, sizeof timeText, x, y);
    // 300 s is about 5364 units of route; shorter trips start without a question.
    if (TravelNetworkMode() != 1 && t >= 300.0f) {
        const std::string message = TravelMessage(x, y, waypointName, timeText);
        // Yes (group 6) is the first button; only it travels.
        if (boxes.ShowText(message.c_str(), GroupText(6, 0), GroupText(7, 0), nullptr) != 1)
            return false;
    }
    TravelBoatTo(x, y, withHeading, heading, t);
    return true;
}
