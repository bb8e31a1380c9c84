// Writer of ".gsa" animations ("ANM:" and "TAG:" chunks), for the tests and
// the sample-data builder. The layout is the library's (applib/anim.h); the
// writer lays out the event data from each frame's own event list and works
// out the stored event offsets, and it can write the fields a reader must
// refuse or check (counts, offsets, signature, version).
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace gsa {

// Builds the event words of one frame.
class Events {
public:
    Events& Bitmap(i32 slot, i32 index, i32 x, i32 y, i32 orientation);
    // fill: the fill word as stored (Filled(colour) for a filled rectangle).
    Events& Rect(i32 x, i32 y, i32 width, i32 height, i32 outline, u32 fill);
    Events& Line(i32 x1, i32 y1, i32 x2, i32 y2, i32 colour);
    Events& Sound(i32 id);
    Events& StopSound(i32 id);
    Events& Nothing(i32 a = 0, i32 b = 0, i32 c = 0, i32 d = 0, i32 e = 0);
    Events& SoundAB(i32 id, i32 a, i32 b);
    Events& End(u16 type = 0);
    // Any words (a damaged or unknown event).
    Events& Raw(const std::vector<u16>& words);

    static u32 Filled(u32 colour) { return 0x8000u | (colour & 0x7FFF); }

    std::vector<u16> words;
};

struct Frame {
    i32 x = 0;
    i32 y = 0;
    i32 width = 0;
    i32 height = 0;
    // The frame's events. Unless noEnd, an end word (type 0) follows them.
    std::vector<u16> events = {};
    bool noEnd = false;
    // The offset stored (in words, written modulo 65536) in place of the one
    // the writer works out, when >= 0.
    i64 offset = -1;
};

struct Tag {
    u16 firstFrame = 0;
    u16 id = 0;
};

struct TableName {
    u16 slot = 0;
    std::string name = {};  // relative to the animation's directory
};

struct Anim {
    i32 version = 1005;  // 1002 and later carry the padding; 1005 and later a u32 data length
    u16 width = 0;
    u16 height = 0;
    std::vector<u16> frameMap;  // empty: frame n uses record n
    std::vector<Frame> frames;  // records, their events laid out in this order
    std::vector<Tag> tags;
    std::vector<TableName> tables;  // the "TAG:" entries, in order
    bool tagChunk = true;           // write "TAG:" (also with no entries)
    // Faults: fields written in place of the true values when set.
    std::string signature = "GS";
    i32 mapCount = -1;
    i32 recordCount = -1;
    i32 tagCount = -1;
    i64 eventBytes = -1;
    std::vector<u16> trailingEvents;  // words after the frames' events
};

// The file's bytes. Offsets of frames whose events lie 65536 words or more
// apart cannot be read back; the sample builder keeps frames small.
std::vector<u8> BuildGsa(const Anim& anim);
// BuildGsa written to a host path.
bool WriteGsa(const std::string& hostPath, const Anim& anim);

}  // namespace gsa
