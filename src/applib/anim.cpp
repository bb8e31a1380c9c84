/*
 * Reads an animation file into one heap block of frame records, event words, frame map and tags,
 * then plays that block as a small list of drawing and sound commands. LoadAnim checks the stored
 * counts against the chunk length before it allocates, fills the arrays and loads the bitmap
 * tables by slot id. DrawFrame finds a frame's record and walks its event words; the handlers
 * mirror, scale and shift the coordinates and then call the virtual operations. LoadFrame and
 * LockFrame walk the same words to load or lock what a frame uses. Drawing goes to the current
 * GSBuffer, whose colour and fill state the handlers put back.
 */
#include "applib/anim.h"

#include <cstddef>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/gsbfile.h"
#include "base/lasterror.h"
#include "base/memory.h"
#include "base/names.h"
#include "base/paths.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/soundhooks.h"

namespace {

constexpr u32 kFilledBit = 0x8000;  // fill word: the rectangle is filled
constexpr u32 kHighestSlot = 0xFFFF;

// Zero bytes succeed without touching the file, so empty arrays need no special case; a short read
// counts as failure.
bool ReadBytes(GSFile& f, void* out, u32 n) { return n == 0 || f.Read(out, n) == n; }

using le::ReadU16;
using le::ReadU32;

// Casting through u16 to i16 restores the sign: a stored 0xFFFF becomes -1, which is how LoadAnim
// can see and refuse negative counts.
bool ReadI16(GSFile& f, i32& value) {
    u32 raw = 0;
    if (!ReadU16(f, raw)) return false;
    value = static_cast<i16>(static_cast<u16>(raw));
    return true;
}

// Reads count little-endian u16 words into out.
bool ReadWords(GSFile& f, u16* out, u32 count) {
    // out must have room for count words. It is written after the whole run has arrived, so a
    // short read leaves it untouched.
    std::vector<u8> bytes(static_cast<std::size_t>(count) * 2);
    if (!ReadBytes(f, bytes.data(), static_cast<u32>(bytes.size()))) return false;
    for (u32 i = 0; i < count; ++i) out[i] = le::LoadU16(&bytes[2 * i]);
    return true;
}

// Rounds v up to a multiple of a and leaves multiples alone: 20 with 8 gives 27 / 8 * 8 = 24, and
// 24 stays 24.
std::size_t AlignUp(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

// The product is formed in 64 bits so that it cannot overflow, then truncated towards zero and
// clamped: -5 * 1 / 2 gives -2. den must not be 0; DrawFrame refuses such factors before it runs
// an event.
i32 Scale(i32 v, i32 num, i32 den) {
    const i64 r = static_cast<i64>(v) * num / den;
    return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : static_cast<i32>(r);
}

// Fields of an event (after its type word) as signed values.
struct Fields {
    // Six is enough for the longest event, the rectangle with 7 words including its type.
    i16 f[6];
};

// Fields the event does not have stay 0. words includes the type word, so a sound event with 2
// words fills f[0] alone.
Fields FieldsOf(const u16* event, u32 words) {
    Fields out{};
    for (u32 i = 1; i < words && i <= 6; ++i) out.f[i - 1] = static_cast<i16>(event[i]);
    return out;
}

// Walks the events from `from` up to the end of the frame (type 0 or 1), an
// unknown type or an event that would run past the data; calls visit(type,
// event) for each other event.
template <typename Visit>
void WalkEvents(const u16* from, const u16* end, Visit visit) {
    // Null stands for a record whose stored offset lay outside the event data; such a frame has
    // nothing to run.
    if (from == nullptr) return;
    for (const u16* e = from; e < end;) {
        const u32 type = *e;
        // Must come before the table lookup, since the type is read from the file and would
        // otherwise index past GSA_EVENT_WORDS.
        if (type >= GSA_EVENT_TYPES) return;
        const u32 words = GSA_EVENT_WORDS[type];
        if (static_cast<std::size_t>(end - e) < words) return;
        if (type == GSA_EV_END || type == GSA_EV_END_FRAME) return;
        visit(type, e);
        // No entry of GSA_EVENT_WORDS is 0, so the walk moves forward each time and must end.
        e += words;
    }
}

}  // namespace

// ---- life ---------------------------------------------------------------------------------

bool GSAnim::Remove() {
    // While other references remain, the tables and the data are still in use and nothing below
    // may run.
    if (!GSResource::Remove()) return false;
    if (tables != nullptr)
        for (i32 i = 0; i < slotCount; ++i)
            if (tables[i] != nullptr) tables[i]->Remove();
    MemFree(tables);
    // The frame map, records, tags and events all point into this block, so this one call frees
    // them together.
    MemFree(data);
    tables = nullptr;
    data = nullptr;
    delete this;
    return true;
}

GSAnim* LoadAnim(const char* name, GSAnim* anim) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    // A hit returns the registered animation and leaves a passed-in anim unused, so the caller has
    // to compare the result with its own object. A resource of another type under this name is
    // passed over and the file is read.
    if (GSResource* found = FindResource(name)) {
        if (auto* loaded = dynamic_cast<GSAnim*>(found)) {
            loaded->AddRef(1);
            return loaded;
        }
    }

    GSBFile file(name, "rb");
    if (!file.IsOpen() || !file.FindChunk(GSA_CHUNK, 1)) return nullptr;
    const u32 chunkLength = file.GetChunkLength();
    char signature[2];
    if (!ReadBytes(file, signature, 2) || signature[0] != 'G' || signature[1] != 'S') return nullptr;

    // Serves until the block exists; after that fail takes over, because it must also free the
    // block.
    auto bad = [] {
        SetLastErr(GSERR_BAD_FILE);
        return nullptr;
    };
    i32 version = 0, mapLength = 0, recordCount = 0, tagCount = 0;
    u32 eventBytes = 0, width = 0, height = 0;
    if (!ReadI16(file, version)) return bad();
    if (version > GSA_VERSION) return bad();
    const bool wide = version >= 1005;
    const bool padded = version >= 1002;
    if (!ReadI16(file, mapLength) || !ReadI16(file, recordCount) || !ReadI16(file, tagCount)) return bad();
    if (!(wide ? ReadU32(file, eventBytes) : ReadU16(file, eventBytes))) return bad();
    if (!ReadU16(file, width) || !ReadU16(file, height)) return bad();
    u8 unused[6];
    if (padded && !ReadBytes(file, unused, 6)) return bad();

    // Every count must be one the chunk can hold.
    if (mapLength < 0 || recordCount < 0 || tagCount < 0) return bad();
    // 14 is the signature and six 16-bit fields: version, three counts, width and height. With a
    // 4-byte event length and 6 unused bytes, a version 1005 header takes 24 bytes.
    const u64 header = 14 + (wide ? 4 : 2) + (padded ? 6 : 0);
    const u64 recordSize = padded ? 12 : 10;
    // Summed in 64 bits, because an event length near the u32 limit would wrap a 32-bit sum and
    // pass the check below. A chunk longer than needed is accepted.
    const u64 needed = header + 2 * static_cast<u64>(mapLength) + recordSize * static_cast<u64>(recordCount) +
                       4 * static_cast<u64>(tagCount) + eventBytes;
    if (needed > chunkLength) return bad();

    // One zero-filled block: records (they hold pointers), event words, frame
    // map, tags and their ending pair.
    const std::size_t recordsAt = 0;
    const std::size_t eventsAt = AlignUp(sizeof(GSAnimFrame) * static_cast<std::size_t>(recordCount), 8);
    // An odd event length is rounded up, 7 bytes taking 8, so that the u16 frame map and the tags
    // after it stay aligned.
    const std::size_t mapAt = eventsAt + AlignUp(eventBytes, 2);
    const std::size_t tagsAt = mapAt + 2 * static_cast<std::size_t>(mapLength);
    // The extra tag is not written later: MEM_ZERO leaves its id 0, which is what stops the tag
    // loops.
    const std::size_t size = tagsAt + 4 * (static_cast<std::size_t>(tagCount) + 1);
    u8* block = static_cast<u8*>(MemAlloc(size, MEM_ZERO));
    if (block == nullptr) return nullptr;
    auto fail = [&] {
        MemFree(block);
        SetLastErr(GSERR_BAD_FILE);
        return nullptr;
    };

    auto* frames = reinterpret_cast<GSAnimFrame*>(block + recordsAt);
    auto* eventWords = reinterpret_cast<u16*>(block + eventsAt);
    auto* frameMap = reinterpret_cast<u16*>(block + mapAt);
    auto* tags = reinterpret_cast<GSAnimTag*>(block + tagsAt);
    const u32 wordCount = eventBytes / 2;

    // The reads follow the order in the file, map, records, tags, events, which is not the order
    // in the block.
    if (!ReadWords(file, frameMap, static_cast<u32>(mapLength))) return fail();
    u32 previous = 0;
    u32 carry = 0;
    for (i32 i = 0; i < recordCount; ++i) {
        i32 x = 0, y = 0, w = 0, h = 0;
        u32 offset = 0;
        if (!ReadI16(file, x) || !ReadI16(file, y) || !ReadI16(file, w) || !ReadI16(file, h) ||
            !ReadU16(file, offset))
            return fail();
        if (padded && !ReadBytes(file, unused, 2)) return fail();
        // Rebuilds offsets too large for 16 bits: 65000 followed by 100 raises carry to 65536, so
        // the second record starts at word 65636.
        if (offset < previous) carry += 0x10000;
        previous = offset;
        // The pointer may be set before the event words are read, since the block does not move.
        // An offset equal to wordCount is already outside.
        const u64 at = static_cast<u64>(carry) + offset;
        frames[i] = GSAnimFrame{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h),
                                at < wordCount ? eventWords + at : nullptr};
    }
    for (i32 i = 0; i < tagCount; ++i) {
        u32 first = 0, id = 0;
        if (!ReadU16(file, first) || !ReadU16(file, id)) return fail();
        tags[i] = GSAnimTag{static_cast<u16>(first), static_cast<u16>(id)};
    }
    if (!ReadWords(file, eventWords, wordCount)) return fail();
    // An odd last byte belongs to no word; it is read past, but a file that lacks it is still
    // refused.
    if (eventBytes & 1) {
        u8 last;
        if (!ReadBytes(file, &last, 1)) return fail();
    }

    // Older files stored the two mirror bits of bitmap events the other way round.
    if (!padded) {
        // Goes once through all the words, end markers included, rather than frame by frame: two
        // records may share an event, and a second swap would undo the first.
        for (u32 at = 0; at < wordCount;) {
            const u32 type = eventWords[at];
            if (type >= GSA_EVENT_TYPES || wordCount - at < GSA_EVENT_WORDS[type]) break;
            if (type == GSA_EV_BITMAP) {
                // The orientation is the fifth field after the type; the length check above
                // guarantees that it lies inside the data.
                u16& orientation = eventWords[at + 5];
                if (orientation == 1)
                    orientation = 2;
                else if (orientation == 2)
                    orientation = 1;
            }
            at += GSA_EVENT_WORDS[type];
        }
    }

    // From here on the object takes over the block, so a later failure must go through Remove and
    // not through fail.
    if (anim == nullptr) anim = new GSAnim();
    anim->Register(name);
    anim->data = block;
    // Empty arrays become null, which FrameRecord and the tag loops test for; a null map means
    // that frame n uses record n.
    anim->frameMap = mapLength > 0 ? frameMap : nullptr;
    anim->frames = recordCount > 0 ? frames : nullptr;
    anim->tags = tagCount > 0 ? tags : nullptr;
    anim->events = eventWords;
    anim->eventWords = wordCount;
    // With a map, frames can repeat records: 6 map entries over 2 records make 6 frames.
    anim->frameCount = mapLength > 0 ? mapLength : recordCount;
    anim->recordCount = recordCount;
    anim->width = static_cast<i32>(width);
    anim->height = static_cast<i32>(height);
    anim->tagCount = tagCount;
    anim->scaleXNum = anim->scaleXDen = anim->scaleYNum = anim->scaleYDen = 1;

    // The bitmap tables, by slot id. A list may name one id twice, so the
    // search for the ids read stops at the highest id a slot can have.
    NameTableClear(NAME_DOMAIN_ANIM_TAGS);
    // The names pass through a domain shared by every load, so it is cleared before reading and
    // again on both ways out; leftovers would add slots to the next animation.
    const i32 named = NameTableRead(NAME_DOMAIN_ANIM_TAGS, &file, GSA_TAG_CHUNK);
    u32 highest = 0;
    i32 seen = 0;
    for (u32 id = 1; seen < named && id <= kHighestSlot; ++id)
        if (NameTableGet(NAME_DOMAIN_ANIM_TAGS, id) != nullptr) {
            ++seen;
            highest = id;
        }
    anim->slotCount = static_cast<i32>(highest + 1);
    // Indexed directly by slot id. Without names highest is 0, which leaves just the unused slot
    // 0.
    anim->tables = static_cast<GSBitmapTable**>(MemAlloc(sizeof(GSBitmapTable*) * (highest + 1), MEM_ZERO));
    if (anim->tables == nullptr) {
        anim->slotCount = 0;
        NameTableClear(NAME_DOMAIN_ANIM_TAGS);
        anim->Remove();
        return nullptr;
    }
    const char* where = anim->GetPath();
    const std::string base = where != nullptr ? where : "";
    for (u32 id = 1; id <= highest; ++id) {
        const char* table = NameTableGet(NAME_DOMAIN_ANIM_TAGS, id);
        // A slot without a name or a usable path stays null and does not fail the load; events
        // that refer to it are skipped when drawn.
        if (table == nullptr) continue;
        const char* full = MakeFullPath(base.empty() ? nullptr : base.c_str(), table);
        if (full == nullptr) continue;
        const std::string path = full;
        anim->tables[id] = LoadBitmapTable(path.c_str(), GetBitmapTableFlags());
    }
    NameTableClear(NAME_DOMAIN_ANIM_TAGS);
    return anim;
}

// ---- the six operations ----------------------------------------------------------------------

void GSAnim::DrawBitmap(const GSBitmap* bitmap, i32 x, i32 y, u32 orientation) {
    // Without a current buffer the four drawing operations do nothing.
    if (GSBuffer* buffer = GSBuffer::GetCurrent()) buffer->Draw(bitmap, x, y, orientation);
}

void GSAnim::DrawBitmapScaled(const GSBitmap* bitmap, i32 x, i32 y, i32 w, i32 h, u32 orientation) {
    if (GSBuffer* buffer = GSBuffer::GetCurrent()) buffer->DrawScaled(bitmap, x, y, w, h, orientation);
}

void GSAnim::FillRect(const GSRect* rect) {
    if (GSBuffer* buffer = GSBuffer::GetCurrent()) buffer->DrawRect(rect);
}

void GSAnim::DrawLine(const GSLine* line) {
    if (GSBuffer* buffer = GSBuffer::GetCurrent()) buffer->DrawLine(line);
}

void GSAnim::PlaySound(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) { SoundPlay(id, p1, p2, p3, p4, p5); }

void GSAnim::StopSound(i32 id) { SoundStop(id); }

// ---- frames --------------------------------------------------------------------------------

i32 GSAnim::ScaleX(i32 v) const { return Scale(v, scaleXNum, scaleXDen); }
i32 GSAnim::ScaleY(i32 v) const { return Scale(v, scaleYNum, scaleYDen); }

// Example: with the map 0, 1, 0 frame 2 uses record 0 again.
const GSAnimFrame* GSAnim::FrameRecord(i32 n) const {
    if (n < 0 || n >= frameCount || frames == nullptr) return nullptr;
    const i32 record = frameMap != nullptr ? frameMap[n] : n;
    return record < recordCount ? &frames[record] : nullptr;
}

// Slot numbers come straight from event words, so the range is checked here and callers need only
// test for null.
GSBitmapTable* GSAnim::TableOf(i32 slot) const {
    if (tables == nullptr || slot < 0 || slot >= slotCount) return nullptr;
    return tables[slot];
}

bool GSAnim::DrawFrame(i32 n, i32 x, i32 y, u32 flags) {
    // A zero denominator would divide by zero in Scale.
    if (scaleXNum == 0 || scaleXDen == 0 || scaleYNum == 0 || scaleYDen == 0) return false;
    const GSAnimFrame* r = FrameRecord(n);
    if (r == nullptr) return false;
    // Mirrors the frame's box inside the animation's box: in a width of 100, a box 20 wide at x 10
    // moves to 100 - 20 - 10 = 70, keeping its gap of 10 to the other edge.
    i32 ox = (flags & GSA_MIRROR) ? width - r->width - r->x : r->x;
    i32 oy = (flags & GSA_FLIP) ? height - r->height - r->y : r->y;
    // Just the offset inside the animation is scaled; the caller's x and y are taken as they are.
    if (Scaling()) {
        ox = ScaleX(ox);
        oy = ScaleY(oy);
    }
    RunEvents(*r, x + ox, y + oy, flags);
    return true;
}

void GSAnim::RunEvents(const GSAnimFrame& r, i32 x, i32 y, u32 flags) {
    // Without a current buffer the whole frame is skipped, its sounds too, while DrawFrame still
    // returns true. The rectangle and line handlers rely on this check and use the buffer
    // untested.
    if (GSBuffer::GetCurrent() == nullptr) return;
    // A record stores no event count, so the limit is the end of all event data and the end event
    // normally stops the walk.
    WalkEvents(r.events, events + eventWords, [&](u32 type, const u16* e) {
        const Fields f = FieldsOf(e, GSA_EVENT_WORDS[type]);
        switch (type) {
        case GSA_EV_BITMAP: DrawBitmapEvent(r, f.f, x, y, flags); break;
        case GSA_EV_RECT: RectEvent(r, f.f, x, y, flags); break;
        case GSA_EV_LINE: LineEvent(r, f.f, x, y, flags); break;
        case GSA_EV_SOUND: PlaySound(f.f[0], 1, 0, 0, -1, 0); break;
        case GSA_EV_STOP_SOUND: StopSound(f.f[0]); break;
        case GSA_EV_SOUND_AB: PlaySound(f.f[0], f.f[1], f.f[2], 0, -1, 0); break;
        // GSA_EV_NOTHING lands here; the walk still steps over its words.
        default: break;
        }
    });
}

void GSAnim::DrawBitmapEvent(const GSAnimFrame& r, const i16* f, i32 x, i32 y, u32 flags) {
    GSBitmapTable* table = TableOf(f[0]);
    if (table == nullptr || f[1] < 0) return;
    const GSBitmap* bitmap = table->GetBitmap(f[1]);
    if (bitmap == nullptr) return;
    // Mirrors inside the frame's box: a bitmap 10 wide at x 5 in a box 50 wide goes to 50 - 5 - 10
    // = 35.
    i32 bx = (flags & GSA_MIRROR) ? r.width - f[2] - bitmap->width : f[2];
    i32 by = (flags & GSA_FLIP) ? r.height - bitmap->height - f[3] : f[3];
    // The frame's flags toggle the event's own bits: a mirrored bitmap in a mirrored frame gives 1
    // ^ 1 = 0 and is drawn as stored, while 2 ^ 1 gives 3.
    const u32 orientation = static_cast<u32>(static_cast<u16>(f[4])) ^ flags;
    if (!Scaling()) {
        DrawBitmap(bitmap, x + bx, y + by, orientation);
        return;
    }
    bx = ScaleX(bx);
    by = ScaleY(by);
    DrawBitmapScaled(bitmap, x + bx, y + by, ScaleX(bitmap->width), ScaleY(bitmap->height), orientation);
}

// Draws through FillRect up to twice, first filled and then as an outline, with GSBUF_FILLED
// switched in between; an override has to read that flag to tell the two apart.
void GSAnim::RectEvent(const GSAnimFrame& r, const i16* f, i32 x, i32 y, u32 flags) {
    GSBuffer* buffer = GSBuffer::GetCurrent();
    // The buffer is shared with other drawing code, so its fill flag and colour are saved here and
    // put back at the end.
    const u32 savedFilled = buffer->drawFlags & GSBUF_FILLED;
    const u32 savedColour = buffer->colour;
    const u32 outline = static_cast<u16>(f[4]);
    // Taken as unsigned so that bit 15 is not spread by sign extension: 0x801F means filled with
    // colour 0x1F.
    const u32 fill = static_cast<u16>(f[5]);
    const bool filled = (fill & kFilledBit) != 0;
    if (filled) {
        buffer->SetFlags(GSBUF_FILLED);
        buffer->SetColor(fill & 0x7FFF);
    } else {
        buffer->ClearFlags(GSBUF_FILLED);
        buffer->SetColor(outline);
    }
    GSRect rect{(flags & GSA_MIRROR) ? r.width - f[0] - f[2] : f[0], (flags & GSA_FLIP) ? r.height - f[1] - f[3] : f[1],
                f[2], f[3]};
    // Scaling comes before the frame's position is added; the other way round would scale the
    // position as well.
    if (Scaling()) rect = GSRect{ScaleX(rect.x), ScaleY(rect.y), ScaleX(rect.width), ScaleY(rect.height)};
    rect.x += x;
    rect.y += y;
    FillRect(&rect);
    if (filled) {
        // The outline, unless it would only repeat the fill's colour.
        const u32 fillColour = buffer->colour;
        buffer->ClearFlags(GSBUF_FILLED);
        buffer->SetColor(outline);
        // Compares the colours the buffer holds after SetColor, not the words from the file.
        if (buffer->colour != fillColour) FillRect(&rect);
    }
    if (savedFilled != 0)
        buffer->SetFlags(GSBUF_FILLED);
    else
        buffer->ClearFlags(GSBUF_FILLED);
    buffer->SetColor(savedColour);
}

void GSAnim::LineEvent(const GSAnimFrame& r, const i16* f, i32 x, i32 y, u32 flags) {
    GSBuffer* buffer = GSBuffer::GetCurrent();
    // SetColor's result is kept as the earlier colour and set again after the line is drawn.
    const u32 savedColour = buffer->SetColor(static_cast<u16>(f[4]));
    GSLine line{f[0], f[1], f[2], f[3]};
    if (flags & GSA_MIRROR) {
        // A point has no width to subtract, unlike a bitmap or rectangle: x 10 in a box 50 wide
        // becomes 40.
        line.x1 = r.width - line.x1;
        line.x2 = r.width - line.x2;
    }
    if (flags & GSA_FLIP) {
        line.y1 = r.height - line.y1;
        line.y2 = r.height - line.y2;
    }
    if (Scaling()) line = GSLine{ScaleX(line.x1), ScaleY(line.y1), ScaleX(line.x2), ScaleY(line.y2)};
    line.x1 += x;
    line.x2 += x;
    line.y1 += y;
    line.y2 += y;
    DrawLine(&line);
    buffer->SetColor(savedColour);
}

// ---- tags ----------------------------------------------------------------------------------

i32 GSAnim::GetFrameTag(i32 frame) const {
    // The frame must be exactly where a tag starts: with tags at 0 and 8, frame 3 gives 0. When
    // two tags start at one frame, the first in the list wins.
    if (frame < 0 || frame >= frameCount) return -1;
    if (tags != nullptr)
        for (const GSAnimTag* t = tags; t->id != 0; ++t)
            if (t->firstFrame == frame) return t->id;
    return 0;
}

i32 GSAnim::GetTagFirstFrame(i32 tag) const {
    if (tag == -1) return frameCount;
    if (tags != nullptr)
        for (const GSAnimTag* t = tags; t->id != 0; ++t)
            if (t->id == tag) return t->firstFrame;
    return -1;
}

i32 GSAnim::GetTagFrameCount(i32 tag) const {
    if (tag == -1) return frameCount;
    if (tags == nullptr) return 0;
    // t[1] can be read even for the last tag, because the ending pair follows it. With tags at 0
    // and 8 in 20 frames the counts are 8 and 12; this relies on the tags being listed in order of
    // first frame.
    for (const GSAnimTag* t = tags; t->id != 0; ++t)
        if (t->id == tag) return (t[1].id != 0 ? t[1].firstFrame : frameCount) - t->firstFrame;
    return 0;
}

bool GSAnim::GetFrameRect(i32 frame, GSRect* rect) const {
    if (rect == nullptr) return false;
    if (frame == GSA_ALL_FRAMES) {
        i32 left = 0, top = 0, right = width, bottom = height;
        // Goes over records, not frames, so records that no map entry names count too. In a width
        // of 100, a record at x -5 makes the result 105 wide.
        for (i32 i = 0; i < recordCount; ++i) {
            const GSAnimFrame& r = frames[i];
            if (r.x < left) left = r.x;
            if (r.y < top) top = r.y;
            if (r.x + r.width > right) right = r.x + r.width;
            if (r.y + r.height > bottom) bottom = r.y + r.height;
        }
        *rect = GSRect{left, top, right - left, bottom - top};
        return true;
    }
    const GSAnimFrame* r = FrameRecord(frame);
    if (r == nullptr) return false;
    *rect = GSRect{r->x, r->y, r->width, r->height};
    return true;
}

// ---- loading and locking ------------------------------------------------------------------

void GSAnim::LoadFrame(i32 frame) {
    if (frame == GSA_ALL_FRAMES) {
        for (i32 i = 1; i < slotCount; ++i)
            if (GSBitmapTable* t = TableOf(i)) t->GetBitmap(GSB_ALL);
        return;
    }
    const GSAnimFrame* r = FrameRecord(frame);
    if (r == nullptr) return;
    // GetBitmap is called here for its loading; the bitmap it returns is not used.
    WalkEvents(r->events, events + eventWords, [&](u32 type, const u16* e) {
        const Fields f = FieldsOf(e, GSA_EVENT_WORDS[type]);
        if (type == GSA_EV_BITMAP) {
            if (GSBitmapTable* t = TableOf(f.f[0]); t != nullptr && f.f[1] >= 0) t->GetBitmap(f.f[1]);
        } else if (type == GSA_EV_SOUND || type == GSA_EV_SOUND_AB) {
            SoundLoad(f.f[0]);
        }
    });
}

void GSAnim::LockFrame(i32 frame, i32 delta) {
    if (frame == GSA_ALL_FRAMES) {
        for (i32 i = 1; i < slotCount; ++i)
            if (GSBitmapTable* t = TableOf(i)) t->Lock(delta);
        return;
    }
    const GSAnimFrame* r = FrameRecord(frame);
    if (r == nullptr) return;
    // A frame may draw several bitmaps of one table. Remembering the tables applies delta once to
    // each, so the lock count does not depend on how many events use a table.
    std::vector<GSBitmapTable*> locked;
    WalkEvents(r->events, events + eventWords, [&](u32 type, const u16* e) {
        if (type != GSA_EV_BITMAP) return;
        GSBitmapTable* t = TableOf(static_cast<i16>(e[1]));
        if (t == nullptr) return;
        for (GSBitmapTable* done : locked)
            if (done == t) return;
        locked.push_back(t);
        t->Lock(delta);
    });
}
