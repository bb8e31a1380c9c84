/*
 * Turns the bytes of a MIDI file into one time-ordered list of channel messages. ReadSong checks
 * the header, has ReadTrack append each track's messages and tempo changes with their tick, sorts
 * them all by tick, and then walks the list once to turn ticks into microseconds. The conversion
 * has to wait for the merge, because a tempo change in one track also times the others. Any fault
 * ends the reading with a message and leaves the caller's Song untouched.
 */
#include "platform/mm/smf.h"

#include <algorithm>

namespace win::smf {
namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds a quarter note (120 beats a minute)

// A message with its track time in ticks; tempo changes ride along with
// status 0 and the tempo in `tempo`.
struct Timed {
    // Counted from the start of the track; tracks all start at 0, so ticks of different tracks
    // compare directly.
    std::uint64_t tick;
    std::uint32_t tempo;
    Event event;
};

// A cursor over bytes it does not own, which must outlive it. Byte, Peek, U16 and U32 leave both
// the position and the result alone when too few bytes remain. Numbers of several bytes are
// big-endian.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
    std::size_t Left() const { return left_; }
    bool Byte(std::uint8_t* v) {
        if (left_ < 1) return false;
        *v = *p_++;
        --left_;
        return true;
    }
    bool Peek(std::uint8_t* v) const {
        if (left_ < 1) return false;
        *v = *p_;
        return true;
    }
    bool U16(std::uint16_t* v) {
        if (left_ < 2) return false;
        *v = static_cast<std::uint16_t>(p_[0] << 8 | p_[1]);
        Skip(2);
        return true;
    }
    bool U32(std::uint32_t* v) {
        if (left_ < 4) return false;
        *v = static_cast<std::uint32_t>(p_[0]) << 24 | static_cast<std::uint32_t>(p_[1]) << 16 |
             static_cast<std::uint32_t>(p_[2]) << 8 | p_[3];
        Skip(4);
        return true;
    }
    bool Tag(const char* tag) const { return left_ >= 4 && std::equal(p_, p_ + 4, tag); }
    // A variable-length quantity: at most four bytes of seven bits.
    // 1 read, 0 ran out, -1 too long.
    int VarLen(std::uint32_t* v) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!Byte(&b)) return 0;
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) {
                *v = value;
                return 1;
            }
        }
        return -1;
    }
    const std::uint8_t* Here() const { return p_; }
    // Does no check of its own: n must not exceed Left().
    void Skip(std::size_t n) {
        p_ += n;
        left_ -= n;
    }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};

// Returns false so that a caller can report and leave in one statement; a null error drops the
// message.
bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Data bytes each channel message kind carries (by the status's high nibble).
int DataBytes(std::uint8_t status) {
    const int kind = status >> 4;
    return kind == 0xC || kind == 0xD ? 1 : 2;
}

// Works on its own copy of the reader, which spans this track alone, so no event can read into the
// next chunk. Entries are appended to what earlier tracks left in out. A track whose bytes end
// without an end-of-track event is accepted.
bool ReadTrack(Reader track, std::uint32_t index, std::vector<Timed>* out, std::uint64_t* endTick,
               std::string* error) {
    const std::string where = "track " + std::to_string(index) + ": ";
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (track.Left() > 0) {
        std::uint32_t delta;
        const int got = track.VarLen(&delta);
        if (got == 0) return Fail(error, where + "delta time runs past the end of the track");
        if (got < 0) return Fail(error, where + "delta time longer than four bytes");
        tick += delta;
        // Only peeked at, since under running status this byte is already the message's first data
        // byte.
        std::uint8_t first;
        if (!track.Peek(&first)) return Fail(error, where + "event missing after its delta time");
        if (first == 0xFF) {
            track.Skip(1);
            std::uint8_t type;
            if (!track.Byte(&type)) return Fail(error, where + "meta event without its type");
            std::uint32_t length;
            const int lengthGot = track.VarLen(&length);
            if (lengthGot <= 0) return Fail(error, where + "meta event length runs past the end or is too long");
            if (length > track.Left()) return Fail(error, where + "meta event data runs past the end of the track");
            const std::uint8_t* body = track.Here();
            track.Skip(length);
            running = 0;  // meta and system exclusive events cancel running status
            // The tempo is three bytes, highest first: 07 A1 20 is 500000. A tempo event of
            // another length is skipped like other meta events.
            if (type == 0x51 && length == 3) {
                const std::uint32_t tempo = static_cast<std::uint32_t>(body[0]) << 16 | body[1] << 8 | body[2];
                out->push_back({tick, tempo, Event{}});
            } else if (type == 0x2F) {
                // The delta before this event is already in tick, so silence written after the
                // last note counts towards the song's length.
                break;  // end of track: what follows is not played
            }
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {
            track.Skip(1);
            std::uint32_t length;
            if (track.VarLen(&length) <= 0) return Fail(error, where + "system exclusive length runs past the end or is too long");
            if (length > track.Left()) return Fail(error, where + "system exclusive data runs past the end of the track");
            track.Skip(length);
            running = 0;
            continue;
        }
        // A message may leave out its status when it repeats the last one: after 90 3C 40, the
        // bytes 3C 00 with their own delta time are another 0x90 message. Zero stands for no
        // status yet, as a real one has its top bit set.
        std::uint8_t status = running;
        if (first & 0x80) {
            if (first >= 0xF0) return Fail(error, where + "system message not allowed in a file");
            track.Skip(1);
            status = running = first;
        } else if (status == 0) {
            return Fail(error, where + "data byte without a status (no running status)");
        }
        const int need = DataBytes(status);
        if (track.Left() < static_cast<std::size_t>(need)) return Fail(error, where + "channel message runs past the end of the track");
        Event e;
        e.status = status;
        track.Byte(&e.data1);
        if (need == 2) track.Byte(&e.data2);
        // One test covers both bytes, because data2 stays 0 for the one-byte kinds.
        if ((e.data1 | e.data2) & 0x80) return Fail(error, where + "status byte where a data byte belongs");
        out->push_back({tick, 0, e});
    }
    *endTick = tick;
    return true;
}

}  // namespace

bool ReadSong(const std::uint8_t* data, std::size_t size, Song* song, std::string* error) {
    Reader file(data, size);
    if (!file.Tag("MThd")) return Fail(error, "not a MIDI file (no MThd)");
    file.Skip(4);
    std::uint32_t headerLength;
    if (!file.U32(&headerLength)) return Fail(error, "header length missing");
    if (headerLength < 6) return Fail(error, "header shorter than 6 bytes");
    if (headerLength > file.Left()) return Fail(error, "header runs past the end of the file");
    // A header may be longer than the six bytes used here. Reading through its own reader and
    // skipping the declared length passes over the rest, and the three reads below cannot fail.
    Reader header(file.Here(), headerLength);
    file.Skip(headerLength);
    std::uint16_t format, tracks, division;
    header.U16(&format);
    header.U16(&tracks);
    header.U16(&division);
    if (format > 1) return Fail(error, "format " + std::to_string(format) + " is not played");
    if (tracks == 0) return Fail(error, "no tracks");
    if (format == 0 && tracks != 1) return Fail(error, "format 0 with more than one track");
    // Microseconds a tick: tempo / ticks per quarter, or a fixed frame rate.
    std::uint64_t perQuarterTicks = 0, smpteTicksPerSecond = 0;
    if (division & 0x8000) {
        // The high byte is the negated frame rate and the low byte the ticks a frame: 0xE728 is 25
        // frames of 40 ticks, or 1000 ticks a second.
        const int fps = -static_cast<std::int8_t>(division >> 8);
        const int perFrame = division & 0xFF;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || perFrame == 0)
            return Fail(error, "bad SMPTE division");
        smpteTicksPerSecond = static_cast<std::uint64_t>(fps) * perFrame;
    } else {
        if (division == 0) return Fail(error, "division of 0 ticks");
        perQuarterTicks = division;
    }

    std::vector<Timed> timed;
    std::uint64_t endTick = 0;
    // Advances only on track chunks, so others do not use up the header's track count. Each turn
    // takes at least eight bytes, so the loop ends even on a file of foreign chunks.
    for (std::uint32_t t = 0; t < tracks;) {
        std::uint32_t length;
        if (file.Left() < 8) return Fail(error, "track " + std::to_string(t) + " missing");
        const bool isTrack = file.Tag("MTrk");
        file.Skip(4);
        file.U32(&length);
        if (length > file.Left()) return Fail(error, "chunk length runs past the end of the file");
        Reader body(file.Here(), length);
        file.Skip(length);
        if (!isTrack) continue;  // chunks of other kinds are skipped
        std::uint64_t trackEnd = 0;
        if (!ReadTrack(body, t, &timed, &trackEnd, error)) return false;
        endTick = std::max(endTick, trackEnd);
        ++t;
    }

    // Stability matters: at equal ticks a track's messages keep their order, and an earlier
    // track's tempo change comes before a later track's notes.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
    // Walk the merged list through the tempo map; each tempo segment is timed
    // from its own start so that rounding does not add up.
    std::uint64_t segmentTick = 0, segmentMicros = 0;
    std::uint32_t tempo = kDefaultTempo;
    // Valid only for ticks at or after segmentTick, which the sort ensures. With 480 ticks a
    // quarter and a tempo of 500000, 960 ticks into a segment add 1000000 microseconds. SMPTE
    // times ignore the tempo. The 128-bit product cannot overflow before the result is capped.
    auto microsAt = [&](std::uint64_t tick) -> std::uint64_t {
        const unsigned __int128 ticks = tick - segmentTick;
        const unsigned __int128 add = perQuarterTicks ? ticks * tempo / perQuarterTicks
                                                      : ticks * 1000000u / smpteTicksPerSecond;
        const unsigned __int128 total = add + segmentMicros;
        return total > kMaxMicros ? kMaxMicros : static_cast<std::uint64_t>(total);
    };
    Song result;
    result.format = format;
    result.tracks = tracks;
    result.events.reserve(timed.size());
    for (const Timed& t : timed) {
        const std::uint64_t micros = microsAt(t.tick);
        // A tempo change: the time up to it is settled at the old tempo before the new one takes
        // over, and it is not passed on as an event.
        if (t.event.status == 0) {
            segmentMicros = micros;
            segmentTick = t.tick;
            tempo = t.tempo;
            continue;
        }
        Event e = t.event;
        e.micros = micros;
        result.events.push_back(e);
    }
    // Taken after the walk, so the last tempo applies; endTick is not before any entry's tick.
    result.lengthMicros = microsAt(endTick);
    *song = std::move(result);
    return true;
}

}  // namespace win::smf
