// Writer of Standard MIDI Files, for the tests, the fuzz seeds and the sample
// music. Tracks are built event by event (delta time in ticks, then the
// event's bytes exactly as given, so that running status and malformed
// events can be written too); notes can be laid out on a time line and
// turned into a track.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace smf {

using Bytes = std::vector<u8>;

// A variable-length quantity (at most 0x0FFFFFFF: four bytes).
void PutVarLen(Bytes* out, u32 value);

// The body of one "MTrk" chunk.
class Track {
public:
    // A delta time and the event's bytes as they stand.
    Track& Event(u32 delta, std::initializer_list<u8> bytes);
    Track& Event(u32 delta, const Bytes& bytes);
    // A meta event FF type length data.
    Track& Meta(u32 delta, u8 type, const Bytes& data);
    // FF 51 03 with microseconds per quarter note.
    Track& Tempo(u32 delta, u32 microsPerQuarter);
    // FF 2F 00.
    Track& End(u32 delta = 0);
    // Bytes appended raw (no delta time).
    Track& Raw(const Bytes& bytes);
    const Bytes& Body() const { return body_; }

private:
    Bytes body_;
};

// A chunk: four-character tag, big-endian u32 length (the data's size unless
// given), the data.
Bytes Chunk(const char* tag, const Bytes& data);
Bytes Chunk(const char* tag, const Bytes& data, u32 length);
// "MThd" with length 6: format, track count, division.
Bytes Header(u16 format, u16 tracks, u16 division);
// A whole file: the header (track count from the list) and one "MTrk" per track.
Bytes File(u16 format, u16 division, const std::vector<Track>& tracks);

// One note on a time line, in ticks.
struct Note {
    u32 start = 0;
    u32 length = 0;
    u8 key = 60;
    u8 velocity = 96;
};
// A track of one channel: a program change at 0, the notes (note on, and note
// on with velocity 0 to end them, in running status), end of track at `end`
// ticks (or at the last note's end when that is later).
Track NoteTrack(u8 channel, u8 program, std::vector<Note> notes, u32 end = 0);

}  // namespace smf
