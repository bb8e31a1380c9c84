// Bitmap tables (".gsb"): reading the tagged-chunk tables and plain BMP files,
// freeing bitmaps, and writing tables with their progress messages.
#include "applib/bitmaptable.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/gsbfile.h"
#include "base/lasterror.h"
#include "base/memory.h"
#include "applib/app.h"
#include "applib/packedblock.h"
#include "applib/palette.h"

namespace {

// Shared by the whole process and reached through the two functions below. LoadBitmapTable works
// from its argument alone, so a caller that wants these defaults has to pass them in.
u32 defaultFlags = 0;

// Sizes a bitmap record can hold.
constexpr i64 kMaxSide = 0x7FFF;

using le::ReadU16;
using le::ReadU32;
using le::WriteU16;
using le::WriteU32;

i32 I32At(const u8* b) { return static_cast<i32>(le::LoadU32(b)); }
u32 U16At(const u8* b) { return le::LoadU16(b); }

// Moves the file by a non-negative distance; false when the target cannot be
// reached.
bool Skip(GSFile& f, u64 distance) {
    // Seek takes a signed 32-bit position, so the target is computed in 64 bits and refused above
    // 0x7FFFFFFF before the cast could turn it negative.
    const i32 here = f.Tell();
    if (here < 0) return false;
    const u64 target = static_cast<u64>(here) + distance;
    if (target > 0x7FFFFFFFu) return false;
    return f.Seek(static_cast<i32>(target), 0) == static_cast<i32>(target);
}

// Reads a whole optional chunk into a new block of size bytes; null when the
// chunk is missing or short.
u8* ReadChunk(GSBFile& f, const char* tag, u32 size) {
    // The block passes to the caller; the table keeps it in remap or refPoints until FreeHeader
    // releases it. Finding the chunk moves the file position, so a caller must locate its next
    // data afresh.
    if (!f.FindChunk(tag, 1)) return nullptr;
    u8* block = static_cast<u8*>(MemAlloc(size));
    if (block != nullptr && f.Read(block, size) != size) {
        MemFree(block);
        block = nullptr;
    }
    return block;
}

// The writer's progress goes to the library window (SendToLibraryWindow)
// with the record as lParam and wParam 0; the window may cancel through it.
void Progress(GSWriteProgress& record) {
    // Write looks at record.result as soon as this returns, so a handler has to give its answer
    // while it handles the message. The record is a local of Write and must not be kept.
    SendToLibraryWindow(GSMSG_DIALOG_FORWARD, 0, reinterpret_cast<win::LPARAM>(&record));
}

}  // namespace

u32 GetBitmapTableFlags() { return defaultFlags; }

u32 SetBitmapTableFlags(u32 flags) {
    const u32 previous = defaultFlags;
    defaultFlags = flags;
    return previous;
}

// Works in place, so a second pass would map the mapped values again; the readers here call it
// once, straight after the pixels come from the file. The padding at the end of a row is left
// alone.
void RemapBitmap(GSBitmap* bitmap, const u8* table) {
    if (bitmap == nullptr || table == nullptr || bitmap->pixels == nullptr || bitmap->bytesPerPixel != 1) return;
    for (i32 y = 0; y < bitmap->height; ++y) {
        u8* row = bitmap->pixels + static_cast<std::ptrdiff_t>(y) * bitmap->stride;
        for (i32 x = 0; x < bitmap->width; ++x) row[x] = table[row[x]];
    }
}

// ---- life ---------------------------------------------------------------------------------

GSBitmapTable::~GSBitmapTable() = default;

// Brings the table back to the state before its header was read. The pixels go first because they
// are reached through bitmaps and count, and the zero count makes the next GetBitmap read the
// header again.
void GSBitmapTable::FreeHeader() {
    if (bitmaps != nullptr)
        for (i32 i = 0; i < count; ++i) MemFree(bitmaps[i].pixels);
    MemFree(bitmaps);
    bitmaps = nullptr;
    count = 0;
    delete palette;
    palette = nullptr;
    MemFree(remap);
    remap = nullptr;
    MemFree(offsets);
    offsets = nullptr;
    MemFree(refPoints);
    refPoints = nullptr;
}

bool GSBitmapTable::Remove() {
    // While the base class reports that the table is still held, nothing is released. Once it
    // returns true the object is deleted here, so a caller must not touch the table after a true
    // result.
    if (!GSResource::Remove()) return false;
    delete file;  // closes it
    file = nullptr;
    FreeHeader();
    delete this;
    return true;
}

GSBitmapTable* LoadBitmapTable(const char* name, u32 flags) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    // A table already registered is shared as it stands: the flags passed now are ignored and its
    // own loadFlags stay in force. A resource of another type under the same name does not count
    // as a match.
    if (GSResource* found = FindResource(name)) {
        if (auto* loaded = dynamic_cast<GSBitmapTable*>(found)) {
            loaded->AddRef(1);
            return loaded;
        }
    }
    auto* table = new GSBitmapTable();
    table->Register(name);
    // Keeping the file open is tied to on-demand reading, so flags of 0x102 (keep open, read all)
    // become 0x002 and the file is opened just for the read.
    if (!(flags & GSB_ON_DEMAND)) flags &= ~GSB_KEEP_OPEN;
    table->loadFlags = flags;
    if (flags & GSB_KEEP_OPEN) {
        table->file = new GSBFile(name, "rb");
        if (!table->file->IsOpen()) {
            table->Remove();
            return nullptr;
        }
    }
    // Without this flag, or one that keeps the file open, a missing or bad file does not make the
    // load fail: the caller gets a table whose count is 0 and finds out from GetBitmap.
    if (flags & GSB_READ_HEADER) {
        table->GetBitmap(GSB_HEADER);
        if (table->count == 0) {
            table->Remove();
            return nullptr;
        }
    }
    if (flags & GSB_READ_ALL) table->GetBitmap(GSB_ALL);
    return table;
}

// ---- reading ------------------------------------------------------------------------------

namespace {
// A table that is there but cannot be read whole leaves its pictures black.
constexpr char kUnreadable[] = "a bitmap table's contents cannot be read";
}  // namespace

GSBitmap* GSBitmapTable::GetBitmap(i32 n) {
    if (n < GSB_HEADER) {
        SetLastErr(GSERR_BITMAP_INDEX);
        return nullptr;
    }
    // A loaded bitmap is returned without touching the file or the last error. The pointer leads
    // into the table's own array, so it is valid until the header is freed, while its pixels can
    // go earlier through FreeBitmap.
    if (n >= 0 && n < count && bitmaps[n].pixels != nullptr) return &bitmaps[n];
    const char* where = GetPath();
    if (where == nullptr) {
        SetLastErr(GSERR_NO_PATH);
        return nullptr;
    }
    const std::string path = where;
    if (count == 0) {
        // Only an on-demand table stops after the header. For other tables the first call reads
        // the pixels too, even when it asks for GSB_HEADER, and GSB_ALL reads them in the same
        // pass over the file.
        ReadGsbHeader(path.c_str(), (loadFlags & GSB_ON_DEMAND) && n != GSB_ALL);
        if (count == 0 && GetLastErr() != GSERR_NO_SECOND_READER && GetLastErr() != GSERR_NO_PATH)
            ReadBmp(path.c_str());
        if (count == 0) return nullptr;
    }
    if (n == GSB_ALL) {
        // Picks up what the header pass did not load. One bitmap that fails does not stop the
        // others, and the last error left behind is that of the last attempt.
        for (i32 i = 0; i < count; ++i)
            if (bitmaps[i].pixels == nullptr) ReadOnDemand(i, path.c_str());
        return nullptr;
    }
    if (n == GSB_HEADER) return nullptr;
    // The upper bound can be tested only now, because count is 0 until the header has been read.
    if (n >= count) {
        SetLastErr(GSERR_BITMAP_INDEX);
        return nullptr;
    }
    return ReadOnDemand(n, path.c_str()) ? &bitmaps[n] : nullptr;
}

void GSBitmapTable::FreeBitmap(i32 n) {
    if (bitmaps == nullptr) return;
    for (i32 i = 0; i < count; ++i) {
        if (n != GSB_ALL && n != i) continue;
        MemFree(bitmaps[i].pixels);
        // The null pointer marks the bitmap as not loaded, which sends the next GetBitmap for it
        // back to the file. The rest of the record, such as its size, is kept.
        bitmaps[i].pixels = nullptr;
    }
}

// Reads the header parts in file order and, unless onDemand is set, the pixels after them. It uses
// the kept file if there is one, otherwise a local one that lasts for this call. Success shows in
// count: a header that breaks off goes through fail, which empties the table, while a bitmap that
// breaks off leaves the header and the bitmaps before it in place.
void GSBitmapTable::ReadGsbHeader(const char* path, bool onDemand) {
    GSBFile* f = file;
    GSBFile opened;
    if (f == nullptr) {
        opened.Open(path, "rb");
        f = &opened;
    }
    auto fail = [&] {
        FreeHeader();
        SetLastErr(GSERR_BAD_FILE);
        f->ReportDamage(kUnreadable);
    };
    if (!f->IsOpen() || (!f->FindChunk("INF:", 1) && !f->FindChunk("BMP:", 1))) {
        SetLastErr(GSERR_BAD_FILE);  // not a table (perhaps a plain BMP)
        return;
    }

    u32 fileVersion = 0, fileCount = 0;
    if (!ReadU16(*f, fileVersion) || fileVersion > GSB_VERSION || !ReadU16(*f, fileCount) || fileCount == 0) {
        SetLastErr(GSERR_BAD_FILE);
        f->ReportDamage(kUnreadable);
        return;
    }
    version = static_cast<i32>(fileVersion);
    bitmaps = static_cast<GSBitmap*>(MemAlloc(sizeof(GSBitmap) * fileCount, MEM_ZERO));
    if (bitmaps == nullptr) return;
    // Set only once the zeroed array exists, since FreeHeader walks count records and frees the
    // pixels of each. From here on a failure has to go through fail.
    count = static_cast<i32>(fileCount);
    bytesPerPixel = 1;
    if (version > 1000) {
        u32 bits = 0;
        // Tables hold 8- or 16-bit pixels; any other depth is not a table.
        if (!ReadU16(*f, bits) || (bits != 8 && bits != 16)) return fail();
        bytesPerPixel = static_cast<i32>(bits / 8);
    }

    // The palette is made even if the file turns out to have no PAL: chunk. The bitmaps take their
    // pointer to its 16-bit table before the entries are read, and the sequential read below keeps
    // that pointer, so BuildTable16 has to refill the table in place.
    if (bytesPerPixel == 1 && !(loadFlags & GSB_NO_PALETTE)) palette = new GSPalette();
    for (i32 i = 0; i < count; ++i) {
        bitmaps[i].bytesPerPixel = static_cast<i16>(bytesPerPixel);
        bitmaps[i].remap = palette ? palette->Table16() : nullptr;
    }

    if (!(loadFlags & GSB_NO_OFFSETS)) offsets = static_cast<u32*>(MemAlloc(sizeof(u32) * fileCount));
    // If the offsets are not wanted or their block could not be allocated, the table is stepped
    // over, 40 bytes for 10 bitmaps, and ReadOnDemand fetches single offsets from the file
    // instead.
    if (offsets != nullptr) {
        for (i32 i = 0; i < count; ++i)
            if (!ReadU32(*f, offsets[i])) return fail();
    } else if (!Skip(*f, 4ull * fileCount)) {
        return fail();
    }

    if (version > 1000) {
        for (i32 i = 0; i < count; ++i) {
            u32 w = 0, h = 0;
            // Sides are kept in i16 fields, hence the limit. These sizes let an on-demand table
            // answer for width and height before any pixels are loaded; stride stays 0 until
            // ReadBitmapData sets it.
            if (!ReadU16(*f, w) || !ReadU16(*f, h) || w > kMaxSide || h > kMaxSide) return fail();
            bitmaps[i].width = static_cast<i16>(w);
            bitmaps[i].height = static_cast<i16>(h);
        }
        if (palette != nullptr && f->FindChunk("PAL:", 1)) {
            u8 raw[4 * GSPalette::kEntries];
            // A short chunk is ignored as a whole and the palette keeps the entries it was
            // constructed with.
            if (f->Read(raw, sizeof raw) == sizeof raw) {
                for (i32 i = 0; i < GSPalette::kEntries; ++i)
                    palette->entries[i] = {raw[4 * i], raw[4 * i + 1], raw[4 * i + 2], raw[4 * i + 3]};
                palette->BuildTable16();
            }
        }
        if (!(loadFlags & GSB_NO_MAP)) remap = ReadChunk(*f, "MAP:", 256);
        if (loadFlags & GSB_READ_REL) refPoints = ReadChunk(*f, "REL:", GSB_REL_SIZE * fileCount);
    }

    if (!onDemand) {
        // The optional chunks above have moved the file, so the pixel data must be found again. Up
        // to version 1000 the file already stands at the first bitmap, right after the offsets,
        // and no chunk may be looked up in between.
        if (version > 1000 && !f->FindChunk("BMP:", 1)) {
            SetLastErr(GSERR_BAD_FILE);
            f->ReportDamage(kUnreadable);
        } else {
            i32 i = 0;
            for (; i < count; ++i) {
                // The first failure ends the pass, since the position of the next bitmap is then
                // unknown. ReadBitmapData has reported the cause, and success is recorded only
                // when the loop reached count.
                if (!ReadBitmapData(*f, i)) break;
                if ((loadFlags & GSB_REMAP) && remap != nullptr) RemapBitmap(&bitmaps[i], remap);
            }
            if (i == count) SetLastErr(GSERR_NONE);
        }
    } else {
        SetLastErr(GSERR_NONE);
    }

    // Left until last for old tables: searching for the chunk earlier would lose the position from
    // which the bitmaps are read in sequence.
    if (version <= 1000 && (loadFlags & GSB_READ_REL)) refPoints = ReadChunk(*f, "REL:", GSB_REL_SIZE * fileCount);
}

// Expects the file to stand at the bitmap's stored width, and a record without pixels, since an
// old pointer would be overwritten unfreed. The size stored with the data replaces the one from
// the header.
bool GSBitmapTable::ReadBitmapData(GSFile& f, i32 n) {
    GSBitmap& bitmap = bitmaps[n];
    const u8 bytes = static_cast<u8>(bytesPerPixel);
    const u16* table = bitmap.remap;
    u32 w = 0, h = 0;
    if (!ReadU16(f, w) || !ReadU16(f, h)) {
        SetLastErr(GSERR_BAD_FILE);
        f.ReportDamage(kUnreadable);
        return false;
    }
    const i64 stride = BitmapStride(bytesPerPixel, static_cast<i32>(w));
    // The stride has to fit i16 as well, which limits 16-bit bitmaps more than the side does:
    // width 16382 gives stride 32764 and passes, width 16383 gives 32768 and is refused.
    if (w > kMaxSide || h > kMaxSide || stride > kMaxSide) {
        SetLastErr(GSERR_BAD_FILE);
        f.ReportDamage(kUnreadable);
        return false;
    }
    const u32 size = static_cast<u32>(h * stride);
    // A size the rest of the file cannot unpack to is refused before the
    // pixels are allocated.
    if (size > PackedBlockMostBytes(f)) {
        SetLastErr(GSERR_BAD_FILE);
        f.ReportDamage(kUnreadable);
        return false;
    }
    u8* pixels = static_cast<u8*>(MemAlloc(size, MEM_ZERO));
    if (pixels == nullptr) {
        bitmap = GSBitmap{};
        return false;
    }
    void* buffer = pixels;
    const u32 got = ReadPackedBlock(f, &buffer, size);
    // Rows stored without their padding are spread out, last row first.
    const u32 rowBytes = static_cast<u32>(bytesPerPixel) * w;
    // Two lengths count as whole. For an 8-bit bitmap of 5 x 2 the stride is 8, so 16 bytes is the
    // padded form and 10 the unpadded one. Another length is reported, but whatever did unpack is
    // still used.
    if (size != 0 && got != size && got != h * rowBytes) {
        // Stored bytes that do not unpack to the picture: part of it would
        // be left black.
        f.ReportDamage("a bitmap's data does not unpack whole");
    }
    // The record is cleared but keeps its depth and remap pointer, so that a later attempt to load
    // the bitmap starts from the same state.
    if (size != 0 && got == 0) {
        MemFree(pixels);
        bitmap = GSBitmap{};
        bitmap.bytesPerPixel = bytes;
        bitmap.remap = table;
        SetLastErr(GSERR_BAD_FILE);
        return false;
    }
    if (got != size && stride != rowBytes) {
        // With 5-byte rows and a stride of 8, row 1 moves from bytes 5-9 to 8-12 before the
        // padding of row 0, bytes 5-7, is cleared. Going forwards would wipe the start of row 1.
        // Source and target can overlap, hence memmove.
        for (u32 j = h; j-- > 0;) {
            std::memmove(pixels + j * stride, pixels + j * rowBytes, rowBytes);
            std::memset(pixels + j * stride + rowBytes, 0, static_cast<u32>(stride) - rowBytes);
        }
    }
    bitmap.width = static_cast<i16>(w);
    bitmap.height = static_cast<i16>(h);
    bitmap.bytesPerPixel = static_cast<i16>(bytesPerPixel);
    bitmap.stride = static_cast<i16>(stride);
    bitmap.pixels = pixels;
    bitmap.remap = table;
    return true;
}

bool GSBitmapTable::ReadOnDemand(i32 n, const char* path) {
    if (n < 0 || n >= count) {
        SetLastErr(GSERR_BITMAP_INDEX);
        return false;
    }
    if (bitmaps[n].pixels != nullptr) return true;
    GSBFile* f = file;
    GSBFile opened;
    if (f == nullptr) {
        opened.Open(path, "rb");
        f = &opened;
    }
    if (!f->IsOpen()) {
        SetLastErr(GSERR_BAD_FILE);
        return false;
    }
    u32 offset = 0;
    if (offsets != nullptr) {
        offset = offsets[n];
    } else {
        // Offset n lies four bytes further on than the one before it: for n = 3 it is read at 14 +
        // 12 = 26.
        const u32 at = GSB_OFFSETS_AT + 4u * static_cast<u32>(n);
        if (f->Seek(static_cast<i32>(at), 0) != static_cast<i32>(at) || !ReadU32(*f, offset)) {
            SetLastErr(GSERR_BAD_FILE);
            f->ReportDamage(kUnreadable);
            return false;
        }
    }
    if (offset > 0x7FFFFFFFu || f->Seek(static_cast<i32>(offset), 0) != static_cast<i32>(offset)) {
        SetLastErr(GSERR_BAD_FILE);
        f->ReportDamage(kUnreadable);
        return false;
    }
    if (!ReadBitmapData(*f, n)) return false;
    SetLastErr(GSERR_NONE);
    // The pixels are fresh from the file here, so the table is applied to them exactly once, also
    // when a freed bitmap is loaded again.
    if ((loadFlags & GSB_REMAP) && remap != nullptr) RemapBitmap(&bitmaps[n], remap);
    if (palette != nullptr) bitmaps[n].remap = palette->Table16();
    return true;
}

// A plain Windows BMP file as a table of one bitmap: 8-, 16- and 24-bit
// (24 bits become RGB555), uncompressed, with or without the file header, and
// with an info header or an OS/2 core header.
void GSBitmapTable::ReadBmp(const char* path) {
    GSFile f(path, "rb");
    if (!f.IsOpen()) {
        SetLastErr(GSERR_BAD_FILE);
        return;
    }
    u8 head[40];
    // Without the BM signature the file is taken to begin with the info header, so reading
    // restarts at 0. The pixel offset in the file header is not consulted; the pixels must follow
    // the colour table directly.
    if (f.Read(head, 14) != 14 || head[0] != 'B' || head[1] != 'M') f.Seek(0, 0);

    i64 width = 0, height = 0;
    u32 planes = 0, depth = 0, compression = 0, used = 0, colourSize = 4;
    if (f.Read(head, 4) != 4) {
        SetLastErr(GSERR_BAD_FILE);
        return;
    }
    // A header size of 12 means the core header, with 16-bit sides and 3-byte colours. Any other
    // value is read as the 40-byte info header, with signed 32-bit sides and 4-byte colours.
    if (I32At(head) == 12) {
        if (f.Read(head + 4, 8) != 8) {
            SetLastErr(GSERR_BAD_FILE);
            return;
        }
        width = U16At(head + 4);
        height = U16At(head + 6);
        planes = U16At(head + 8);
        depth = U16At(head + 10);
        colourSize = 3;
    } else {
        if (f.Read(head + 4, 36) != 36) {
            SetLastErr(GSERR_BAD_FILE);
            return;
        }
        width = I32At(head + 4);
        height = I32At(head + 8);
        planes = U16At(head + 12);
        depth = U16At(head + 14);
        compression = static_cast<u32>(I32At(head + 16));
        used = static_cast<u32>(I32At(head + 32));
    }
    // A negative height is a top-down file.
    const bool topDown = height < 0;
    // In i64 even the lowest 32-bit height can be negated; it then fails the range check below.
    if (topDown) height = -height;
    if (planes != 1 || (depth != 8 && depth != 16 && depth != 24) || compression != 0 || width < 1 ||
        width > kMaxSide || height < 1 || height > kMaxSide) {
        SetLastErr(GSERR_BAD_FILE);
        return;
    }
    const i32 bytes = depth == 8 ? 1 : 2;
    const i32 w = static_cast<i32>(width), h = static_cast<i32>(height);
    const i32 stride = BitmapStride(bytes, w);
    if (stride > kMaxSide) {
        SetLastErr(GSERR_BAD_FILE);
        return;
    }

    bitmaps = static_cast<GSBitmap*>(MemAlloc(sizeof(GSBitmap), MEM_ZERO));
    u8* pixels = static_cast<u8*>(MemAlloc(static_cast<u32>(h) * static_cast<u32>(stride), MEM_ZERO));
    // Undoes the allocations by itself. As count is still 0 at this point, the table is left as if
    // no file had been tried.
    auto fail = [&] {
        MemFree(pixels);
        MemFree(bitmaps);
        bitmaps = nullptr;
        delete palette;
        palette = nullptr;
        SetLastErr(GSERR_BAD_FILE);
    };
    if (bitmaps == nullptr || pixels == nullptr) return fail();

    // The colour table: only the colours used are read.
    u64 colours = used != 0 ? used : (depth <= 8 ? (1ull << depth) : 0);
    if (depth == 8 && !(loadFlags & GSB_NO_PALETTE)) {
        const u32 take = colours < GSPalette::kEntries ? static_cast<u32>(colours) : GSPalette::kEntries;
        GSPaletteEntry entries[GSPalette::kEntries] = {};
        for (u32 i = 0; i < take; ++i) {
            u8 c[4];
            if (f.Read(c, colourSize) != colourSize) return fail();
            // The file stores blue, green, red. A fourth byte, where there is one, is dropped.
            entries[i] = {c[2], c[1], c[0], 0};
        }
        colours -= take;
        palette = new GSPalette(entries, 0, GSPalette::kEntries);
    }
    // Steps over what was not taken: colours beyond 256, or the complete table when no palette is
    // wanted. With 16 colours used, 16 entries are read, the other 240 stay zero and nothing is
    // left to skip.
    if (!Skip(f, colours * colourSize)) return fail();

    // The pixels, bottom-up unless the height was negative.
    const u32 fileRow = static_cast<u32>(depth == 24 ? BitmapStride(3, w) : stride);
    std::vector<u8> row(fileRow);
    for (i32 r = 0; r < h; ++r) {
        if (f.Read(row.data(), fileRow) != fileRow) return fail();
        u8* out = pixels + static_cast<std::ptrdiff_t>(topDown ? r : h - 1 - r) * stride;
        if (depth != 24) {
            std::memcpy(out, row.data(), static_cast<u32>(stride));
            continue;
        }
        for (i32 x = 0; x < w; ++x) {
            const u8 blue = row[3 * x], green = row[3 * x + 1], red = row[3 * x + 2];
            // Keeps the top five bits of each colour: red 255, green 128, blue 8 give 0x7C00 +
            // 0x200 + 1 = 0x7E01, stored low byte first.
            const u32 v = (blue >> 3) | ((green & 0xF8u) << 2) | ((red & 0xF8u) << 7);
            out[2 * x] = static_cast<u8>(v);
            out[2 * x + 1] = static_cast<u8>(v >> 8);
        }
    }

    // Set only after the last row has been read, because a count other than 0 tells GetBitmap that
    // the table is ready.
    count = 1;
    bytesPerPixel = bytes;
    bitmaps[0].width = static_cast<i16>(w);
    bitmaps[0].height = static_cast<i16>(h);
    bitmaps[0].bytesPerPixel = static_cast<i16>(bytes);
    bitmaps[0].stride = static_cast<i16>(stride);
    bitmaps[0].pixels = pixels;
    bitmaps[0].remap = palette ? palette->Table16() : nullptr;
    SetLastErr(GSERR_NONE);
}

// ---- writing ------------------------------------------------------------------------------

i32 GSBitmapTable::Write(const char* path, u32 method) {
    if (count <= 0 || bitmaps == nullptr) return 0;
    // A bitmap not loaded yet would otherwise be written empty.
    for (i32 i = 0; i < count; ++i)
        if (bitmaps[i].pixels == nullptr) GetBitmap(i);
    if (count > 0xFFFF) return 0;
    for (i32 i = 0; i < count; ++i) {
        const GSBitmap& b = bitmaps[i];
        if (b.width < 0 || b.height < 0 || b.stride < 0) return 0;
        // A bitmap that still has no pixels is accepted only if its area is zero; otherwise the
        // write is refused before the target file is opened and truncated.
        if (b.pixels == nullptr && b.height * BitmapStride(bytesPerPixel, b.width) != 0) return 0;
    }

    GSBFile f(path, "wb");
    auto failed = [&] {
        f.Close();
        SetLastErr(GSERR_WRITE);
        return 0;
    };
    if (!f.IsOpen()) return failed();

    bool ok = f.BeginChunk("INF:") && WriteU16(f, GSB_VERSION) && WriteU16(f, static_cast<u32>(count)) &&
              WriteU16(f, static_cast<u32>(bytesPerPixel) * 8);
    // Zeros hold the place of the offsets, which are not known until the bitmaps have been packed.
    // They are overwritten at the end.
    for (i32 i = 0; ok && i < count; ++i) ok = WriteU32(f, 0);
    for (i32 i = 0; ok && i < count; ++i)
        ok = WriteU16(f, static_cast<u16>(bitmaps[i].width)) && WriteU16(f, static_cast<u16>(bitmaps[i].height));
    ok = ok && f.EndChunk();
    if (ok && palette != nullptr) {
        u8 raw[4 * GSPalette::kEntries];
        for (i32 i = 0; i < GSPalette::kEntries; ++i) {
            raw[4 * i] = palette->entries[i].red;
            raw[4 * i + 1] = palette->entries[i].green;
            raw[4 * i + 2] = palette->entries[i].blue;
            raw[4 * i + 3] = palette->entries[i].flags;
        }
        ok = f.BeginChunk("PAL:") && f.Write(raw, sizeof raw) == sizeof raw && f.EndChunk();
    }
    if (ok && remap != nullptr) ok = f.BeginChunk("MAP:") && f.Write(remap, 256) == 256 && f.EndChunk();
    if (ok && refPoints != nullptr) {
        const u32 size = GSB_REL_SIZE * static_cast<u32>(count);
        ok = f.BeginChunk("REL:") && f.Write(refPoints, size) == size && f.EndChunk();
    }
    ok = ok && f.BeginChunk("BMP:");
    if (!ok) return failed();

    std::vector<u32> written(static_cast<std::size_t>(count));
    for (i32 i = 0; i < count; ++i) {
        // For a table of 5 the messages carry done = 0 to 4, then 5 after the loop. Cancelling
        // leaves the last error unchanged, unlike failed(), and the answer to the final message is
        // not looked at.
        GSWriteProgress progress{0, 0, count, i, 0};
        Progress(progress);
        if (progress.result == 1) {
            f.Close();
            return 0;
        }
        const GSBitmap& b = bitmaps[i];
        const i32 at = f.Tell();
        if (at < 0) return failed();
        // The position is taken before the width is written, since ReadBitmapData expects an
        // offset to lead to the width and not to the packed block.
        written[static_cast<std::size_t>(i)] = static_cast<u32>(at);
        if (!WriteU16(f, static_cast<u16>(b.width)) || !WriteU16(f, static_cast<u16>(b.height)) ||
            !WritePackedBlock(f, b.pixels, static_cast<u32>(b.height) * static_cast<u32>(b.stride), method, nullptr))
            return failed();
    }
    GSWriteProgress done{0, 0, count, count, 0};
    Progress(done);

    // The chunk is ended while the file still stands behind the last bitmap; only then does it go
    // back to put the real offsets over the zeros.
    ok = f.EndChunk() && f.Seek(GSB_OFFSETS_AT, 0) == static_cast<i32>(GSB_OFFSETS_AT);
    for (i32 i = 0; ok && i < count; ++i) ok = WriteU32(f, written[static_cast<std::size_t>(i)]);
    ok = ok && f.Seek(0, 2) >= 0;
    if (!ok) return failed();
    // Closing can fail too, so count is returned only after it has succeeded. failed() is not used
    // here because it would close the file a second time.
    if (f.Close() != 0) {
        SetLastErr(GSERR_WRITE);
        return 0;
    }
    return count;
}
