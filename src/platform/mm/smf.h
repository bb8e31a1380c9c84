// Standard MIDI File reader for the sequencer: formats 0 and 1, running
// status, tempo changes, ticks per quarter note or SMPTE frames. The tracks
// are merged into one list of channel messages timed in microseconds.
// Every length and count in the file is checked against the bytes that
// remain before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win::smf {

// One channel message (status 0x80..0xEF); data2 is 0 for the one-byte kinds
// (program change, channel pressure).
struct Event {
    std::uint64_t micros = 0;  // from the start of the song
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

struct Song {
    std::uint16_t format = 0;
    std::uint16_t tracks = 0;
    std::vector<Event> events;   // in time order; equal times keep the file's order
    std::uint64_t lengthMicros = 0;  // the latest end of a track (its last event, end-of-track included)
};

// Times beyond this are held at it (a file can ask for years of silence).
inline constexpr std::uint64_t kMaxMicros = 1ull << 50;

// Reads a whole file image. False, with a message naming the fault, when the
// bytes are not a file of format 0 or 1 or any length in them runs past what
// remains.
bool ReadSong(const std::uint8_t* data, std::size_t size, Song* song, std::string* error);

}  // namespace win::smf
