/*
 * Turns an animation description into the bytes of its "ANM:" chunk and, when asked, a "TAG:"
 * chunk. The event builder appends a type word and its arguments to one word list, and that list
 * is meant to be put in a frame. The file builder first joins the frames' lists into one run,
 * noting where each starts, because the header needs the total size and the records need the
 * offsets before the run itself is written. Fields that override counts, offsets or sizes change
 * the stored number, not the data laid out.
 */
#include "gsa/gsa_writer.h"

#include "common/bytes.h"
#include "common/cli.h"

namespace gsa {

namespace {

using le::PutChunk;
using le::PutU16;
using le::PutU32;

// Keeps the low 16 bits, so negative values go out in two's complement: -1 becomes 0xFFFF.
u16 W(i32 v) { return static_cast<u16>(v); }

}  // namespace

Events& Events::Bitmap(i32 slot, i32 index, i32 x, i32 y, i32 orientation) {
    words.insert(words.end(), {2, W(slot), W(index), W(x), W(y), W(orientation)});
    return *this;
}

// The fill word is stored as passed, with bit 15 marking a filled rectangle: Filled(5) gives
// 0x8005.
Events& Events::Rect(i32 x, i32 y, i32 width, i32 height, i32 outline, u32 fill) {
    words.insert(words.end(), {3, W(x), W(y), W(width), W(height), W(outline), static_cast<u16>(fill)});
    return *this;
}

Events& Events::Line(i32 x1, i32 y1, i32 x2, i32 y2, i32 colour) {
    words.insert(words.end(), {4, W(x1), W(y1), W(x2), W(y2), W(colour)});
    return *this;
}

Events& Events::Sound(i32 id) {
    words.insert(words.end(), {5, W(id)});
    return *this;
}

Events& Events::StopSound(i32 id) {
    words.insert(words.end(), {6, W(id)});
    return *this;
}

Events& Events::Nothing(i32 a, i32 b, i32 c, i32 d, i32 e) {
    words.insert(words.end(), {7, W(a), W(b), W(c), W(d), W(e)});
    return *this;
}

Events& Events::SoundAB(i32 id, i32 a, i32 b) {
    words.insert(words.end(), {8, W(id), W(a), W(b)});
    return *this;
}

// BuildGsa adds its own end word of 0 after each frame's list unless noEnd is set, so a list
// closed here normally goes with noEnd.
Events& Events::End(u16 type) {
    words.push_back(type);
    return *this;
}

Events& Events::Raw(const std::vector<u16>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return *this;
}

std::vector<u8> BuildGsa(const Anim& anim) {
    const bool padded = anim.version >= 1002;
    const bool wide = anim.version >= 1005;

    // Event data and each frame's offset.
    std::vector<u16> events;
    std::vector<u32> offsets;
    for (const Frame& f : anim.frames) {
        // Offsets count words from the start of the event run and must be taken before this
        // frame's words are added. If frame 0 holds one Sound (2 words) and its end word, frame 1
        // starts at 3.
        offsets.push_back(f.offset >= 0 ? static_cast<u32>(f.offset) : static_cast<u32>(events.size()));
        events.insert(events.end(), f.events.begin(), f.events.end());
        if (!f.noEnd) events.push_back(0);
    }
    events.insert(events.end(), anim.trailingEvents.begin(), anim.trailingEvents.end());
    // Two bytes per word, trailing words included.
    const u64 eventBytes = anim.eventBytes >= 0 ? static_cast<u64>(anim.eventBytes) : 2 * events.size();

    std::vector<u8> anm;
    // A short signature is filled up with zeros and a long one cut, so the version always starts
    // at byte 2.
    for (std::size_t i = 0; i < 2; ++i) anm.push_back(i < anim.signature.size() ? static_cast<u8>(anim.signature[i]) : 0);
    PutU16(anm, static_cast<u32>(anim.version));
    PutU16(anm, static_cast<u32>(anim.mapCount >= 0 ? anim.mapCount : static_cast<i32>(anim.frameMap.size())));
    PutU16(anm, static_cast<u32>(anim.recordCount >= 0 ? anim.recordCount : static_cast<i32>(anim.frames.size())));
    PutU16(anm, static_cast<u32>(anim.tagCount >= 0 ? anim.tagCount : static_cast<i32>(anim.tags.size())));
    if (wide)
        PutU32(anm, static_cast<u32>(eventBytes));
    else
        PutU16(anm, static_cast<u32>(eventBytes));
    PutU16(anm, anim.width);
    PutU16(anm, anim.height);
    if (padded) anm.insert(anm.end(), 6, 0);
    for (u16 entry : anim.frameMap) PutU16(anm, entry);
    for (std::size_t i = 0; i < anim.frames.size(); ++i) {
        const Frame& f = anim.frames[i];
        PutU16(anm, W(f.x));
        PutU16(anm, W(f.y));
        PutU16(anm, W(f.width));
        PutU16(anm, W(f.height));
        // Only the low 16 bits fit the record: word 65537 is stored as 1.
        PutU16(anm, offsets[i] & 0xFFFF);
        if (padded) PutU16(anm, 0);
    }
    for (const Tag& t : anim.tags) {
        PutU16(anm, t.firstFrame);
        PutU16(anm, t.id);
    }
    for (u16 w : events) PutU16(anm, w);

    std::vector<u8> out;
    PutChunk(out, "ANM:", anm);
    if (anim.tagChunk) {
        std::vector<u8> names;
        PutU16(names, static_cast<u32>(anim.tables.size()));
        for (const TableName& t : anim.tables) {
            PutU16(names, t.slot);
            names.insert(names.end(), t.name.begin(), t.name.end());
            names.push_back(0);
        }
        PutChunk(out, "TAG:", names);
    }
    return out;
}

bool WriteGsa(const std::string& hostPath, const Anim& anim) { return cli::WriteHostFile(hostPath, BuildGsa(anim)); }

}  // namespace gsa
