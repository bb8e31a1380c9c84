// Bitmap tables: the library's shared image resource. One ".gsb" file holds
// any number of bitmaps of one depth, an optional 256-colour palette, an
// optional 256-byte remap table and optional per-bitmap reference points. A
// table is loaded whole or bitmap by bitmap on demand; a plain Windows BMP
// file stands in for a table of one bitmap.
//
// ".gsb" file (a tagged-chunk file, little-endian), version 1001 as written:
//   "INF:"  u16 version; u16 count; u16 bits per pixel (after 1000);
//           u32 offsets[count] (file offsets of each bitmap's data);
//           u16 width, u16 height per bitmap (after 1000)
//   "PAL:"  optional: 256 palette entries (red, green, blue, flags)
//   "MAP:"  optional: 256 bytes
//   "REL:"  optional: count x 8 bytes
//   "BMP:"  per bitmap, at its offset: u16 width, u16 height and one packed
//           block of height x stride bytes (applib/packedblock.h)
// "INF:" comes first, so offset n lies at file offset 14 + 4n. Up to version
// 1000 there are no depth (1 byte per pixel) and no sizes, the bitmaps follow
// the header in the chunk found ("INF:" or "BMP:"), and "REL:" comes after
// them.
#pragma once

#include "base/resource.h"
#include "applib/bitmap.h"
#include "platform/basetypes.h"

class GSBFile;
class GSFile;
class GSPalette;

// Load flags.
inline constexpr u32 GSB_ON_DEMAND = 0x001;    // bitmaps are read when first asked for
inline constexpr u32 GSB_READ_ALL = 0x002;     // read every bitmap while loading
inline constexpr u32 GSB_REMAP = 0x004;        // pass loaded 8-bit bitmaps through the remap table
inline constexpr u32 GSB_NO_PALETTE = 0x008;   // 8-bit tables get no palette and skip "PAL:"
inline constexpr u32 GSB_NO_MAP = 0x010;       // skip "MAP:"
inline constexpr u32 GSB_NO_OFFSETS = 0x020;   // keep no offset table (read each offset from the file)
inline constexpr u32 GSB_READ_REL = 0x040;     // read "REL:"
inline constexpr u32 GSB_READ_HEADER = 0x080;  // read the header while loading; refuse an empty table
inline constexpr u32 GSB_KEEP_OPEN = 0x100;    // keep the file open (only with GSB_ON_DEMAND)

inline constexpr u16 GSB_VERSION = 1001;   // written, and the newest read
inline constexpr u32 GSB_REL_SIZE = 8;     // bytes of reference point per bitmap
inline constexpr u32 GSB_OFFSETS_AT = 14;  // file offset of the offset table

// Bitmap indexes with a meaning of their own.
inline constexpr i32 GSB_ALL = -1;     // GetBitmap: read every bitmap; FreeBitmap: free every bitmap
inline constexpr i32 GSB_HEADER = -2;  // GetBitmap: only read the header

// The record sent with the library's message 0x2402 to the library window
// (applib/app.h, SendToLibraryWindow: lParam the record, wParam 0) before
// each bitmap is written and once more when all are done. A handler that
// sets result to 1 cancels the write.
struct GSWriteProgress {
    i32 reserved0;
    i32 reserved1;
    i32 total;
    i32 done;
    i32 result;
};
inline constexpr u32 GSMSG_DIALOG_FORWARD = 0x2402;


class GSBitmapTable : public GSResource {
public:
    // An empty table. Tables live on the heap (new) and go through Remove.
    GSBitmapTable() = default;

    // Drops one reference; when the last reference and lock went, closes the
    // kept file, frees the pixels, the bitmap array, the remap table, the
    // offsets, the reference points and the palette and deletes the table
    // (true).
    bool Remove() override;

    // Bitmap n, loaded, or null. GSB_ALL loads every bitmap and GSB_HEADER
    // only makes sure the header is read; both return null. The first call
    // reads the header (the ".gsb" reader, then the BMP reader). Last error:
    // 0 success, 1 the table has no file, 2 a bad file, 10 an index out of
    // range.
    GSBitmap* GetBitmap(i32 n);
    // Frees the pixels of bitmap n, or of every bitmap for GSB_ALL.
    void FreeBitmap(i32 n);
    // Writes the table as a version 1001 ".gsb" file, bitmaps packed with the
    // method (0 stored, 3 LZ). Bitmaps not yet loaded are loaded first.
    // Returns the number of bitmaps written; 0 for an empty table, on a
    // failure (last error 4 when the file cannot be written) or when the
    // progress handler cancels.
    i32 Write(const char* path, u32 method);

    // Fields, after the resource's.
    GSBFile* file = nullptr;  // kept open for on-demand reads, or null
    i32 count = 0;            // 0 until the header has been read
    i32 bytesPerPixel = 0;    // 1 or 2
    u32 loadFlags = 0;
    GSBitmap* bitmaps = nullptr;  // count records, zero-filled; loaded when pixels is set
    GSPalette* palette = nullptr;
    u8* remap = nullptr;      // 256 bytes from "MAP:"
    u32* offsets = nullptr;   // count file offsets
    u8* refPoints = nullptr;  // count x 8 bytes from "REL:"
    i32 version = 0;

private:
    ~GSBitmapTable() override;
    void ReadGsbHeader(const char* path, bool onDemand);
    void ReadBmp(const char* path);
    bool ReadBitmapData(GSFile& file, i32 n);
    bool ReadOnDemand(i32 n, const char* path);
    void FreeHeader();
};

// The table loaded from the file (one already registered under the name
// gains a reference), or null.
GSBitmapTable* LoadBitmapTable(const char* name, u32 flags);

// Every pixel of an 8-bit bitmap, row by row over the width, becomes
// table[pixel]. Nothing for other depths or without pixels or table.
void RemapBitmap(GSBitmap* bitmap, const u8* table);

// The process-wide default load flags (0 at start); SetBitmapTableFlags
// replaces them and returns the previous value.
u32 GetBitmapTableFlags();
u32 SetBitmapTableFlags(u32 flags);
