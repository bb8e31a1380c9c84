// Fuzz target: a Standard MIDI File image read by the sequencer's reader;
// what it accepts must come out in time order within the time ceiling.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/mm/smf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::smf::Song song;
    std::string error;
    if (!win::smf::ReadSong(data, size, &song, &error)) return 0;
    std::uint64_t last = 0;
    for (const win::smf::Event& e : song.events) {
        if (e.micros < last || e.micros > song.lengthMicros || e.status < 0x80 || e.status >= 0xF0) std::abort();
        last = e.micros;
    }
    if (song.lengthMicros > win::smf::kMaxMicros) std::abort();
    return 0;
}
