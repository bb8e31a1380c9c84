/*
 * Builds Standard MIDI Files in memory. The Track methods append delta-timed events to a body and
 * return the track, so calls can be chained; File wraps each body in an MTrk chunk behind one MThd
 * header. The Track methods neither sort nor check what they are given, so events go in by time
 * with End last, as NoteTrack does.
 */
#include "smf/smf_writer.h"

#include <algorithm>

namespace smf {

void PutVarLen(Bytes* out, u32 value) {
    // Keeping 28 bits bounds the result to four groups of seven, the size of the array.
    value &= 0x0FFFFFFF;
    u8 groups[4];
    int n = 0;
    do {
        groups[n++] = static_cast<u8>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out->push_back(static_cast<u8>(groups[--n] | 0x80));
    out->push_back(groups[0]);
}

Track& Track::Event(u32 delta, std::initializer_list<u8> bytes) { return Event(delta, Bytes(bytes)); }

Track& Track::Event(u32 delta, const Bytes& bytes) {
    PutVarLen(&body_, delta);
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

Track& Track::Meta(u32 delta, u8 type, const Bytes& data) {
    PutVarLen(&body_, delta);
    body_.push_back(0xFF);
    body_.push_back(type);
    PutVarLen(&body_, static_cast<u32>(data.size()));
    body_.insert(body_.end(), data.begin(), data.end());
    return *this;
}

Track& Track::Tempo(u32 delta, u32 micros) {
    // Three bytes, highest first: 500000 is written as 07 A1 20.
    return Meta(delta, 0x51, {static_cast<u8>(micros >> 16), static_cast<u8>(micros >> 8), static_cast<u8>(micros)});
}

Track& Track::End(u32 delta) { return Meta(delta, 0x2F, {}); }

Track& Track::Raw(const Bytes& bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes Chunk(const char* tag, const Bytes& data) { return Chunk(tag, data, static_cast<u32>(data.size())); }

// The stated length is independent of the data, so a chunk can claim a size it does not have.
Bytes Chunk(const char* tag, const Bytes& data, u32 length) {
    Bytes out(tag, tag + 4);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(length >> shift));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Header(u16 format, u16 tracks, u16 division) {
    return Chunk("MThd", {static_cast<u8>(format >> 8), static_cast<u8>(format), static_cast<u8>(tracks >> 8),
                          static_cast<u8>(tracks), static_cast<u8>(division >> 8), static_cast<u8>(division)});
}

Bytes File(u16 format, u16 division, const std::vector<Track>& tracks) {
    Bytes out = Header(format, static_cast<u16>(tracks.size()), division);
    for (const Track& t : tracks) {
        const Bytes chunk = Chunk("MTrk", t.Body());
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

Track NoteTrack(u8 channel, u8 program, std::vector<Note> notes, u32 end) {
    struct Edge {
        u32 tick;
        bool on;
        u8 key;
        u8 velocity;
    };
    std::vector<Edge> edges;
    for (const Note& n : notes) {
        edges.push_back({n.start, true, n.key, n.velocity});
        edges.push_back({n.start + n.length, false, n.key, 0});
        end = std::max(end, n.start + n.length);
    }
    // Note ends before starts at the same tick, so that a repeated key sounds again.
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge& a, const Edge& b) { return a.tick != b.tick ? a.tick < b.tick : !a.on && b.on; });
    Track t;
    t.Event(0, {static_cast<u8>(0xC0 | channel), program});
    u32 at = 0;
    bool first = true;
    for (const Edge& e : edges) {
        // Only the first note carries a status byte; the rest use running status, where velocity 0
        // means note off.
        if (first) t.Event(e.tick - at, {static_cast<u8>(0x90 | channel), e.key, e.velocity});
        else t.Event(e.tick - at, {e.key, e.velocity});
        first = false;
        at = e.tick;
    }
    t.End(end - at);
    return t;
}

}  // namespace smf
