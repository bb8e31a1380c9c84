// Bitmap fixtures: BMP files, raw ".gsb" files, tables in memory, the BMP importer.
#include "gsb/gsb_writer.h"

#include <cstring>

#include "base/memory.h"
#include "applib/bitmaptable.h"
#include "applib/lzcoder.h"
#include "applib/packedblock.h"
#include "applib/palette.h"
#include "common/bytes.h"
#include "common/cli.h"

namespace gsb {

namespace {

using le::PutChunk;
using le::PutU16;
using le::PutU32;
using le::SetU32;

void PutBytes(std::vector<u8>& out, const std::vector<u8>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Rows are rounded up to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, stored as 16. A
// width of zero or less gives 0, which avoids a huge unsigned product.
u32 RowBytes(u32 bits, i32 width) { return width > 0 ? (bits / 8 * static_cast<u32>(width) + 3) & ~3u : 0; }

}  // namespace

// ---- BMP ---------------------------------------------------------------------------------

std::vector<u8> BuildBmp(const Bmp& bmp) {
    const u32 colourSize = bmp.coreHeader ? 3 : 4;
    // The core header has no field for the number of colours, so its table is always the full 256
    // entries. With the info header, 16 colours give 16 entries, while 0 or 300 give 256.
    const u32 colourCount =
        bmp.depth == 8 ? (bmp.coloursUsed != 0 && bmp.coloursUsed < 256 && !bmp.coreHeader ? bmp.coloursUsed : 256) : 0;
    const u32 headerSize = bmp.coreHeader ? 12 : 40;
    const u32 rowBytes = RowBytes(bmp.depth, bmp.width);
    // An 8-bit file with both headers and a full table has its pixels at 14 + 40 + 256 * 4 = 1078.
    const u32 dataAt = (bmp.fileHeader ? 14 : 0) + headerSize + colourCount * colourSize;

    std::vector<u8> out;
    if (bmp.fileHeader) {
        out.push_back('B');
        out.push_back('M');
        PutU32(out, dataAt + rowBytes * static_cast<u32>(bmp.height));
        PutU32(out, 0);
        PutU32(out, dataAt);
    }
    // Only the header field is negated; the size computations and the row loop go on using the
    // positive bmp.height.
    const i32 height = bmp.topDown ? -bmp.height : bmp.height;
    PutU32(out, headerSize);
    if (bmp.coreHeader) {
        PutU16(out, static_cast<u32>(bmp.width));
        PutU16(out, static_cast<u32>(height));
        PutU16(out, bmp.planes);
        PutU16(out, bmp.depth);
    } else {
        PutU32(out, static_cast<u32>(bmp.width));
        PutU32(out, static_cast<u32>(height));
        PutU16(out, bmp.planes);
        PutU16(out, bmp.depth);
        PutU32(out, bmp.compression);
        PutU32(out, rowBytes * static_cast<u32>(bmp.height));
        PutU32(out, 2835);
        PutU32(out, 2835);
        PutU32(out, bmp.coloursUsed);
        PutU32(out, 0);
    }
    for (u32 i = 0; i < colourCount; ++i) {
        const Rgb c = i < bmp.colours.size() ? bmp.colours[i] : Rgb{};
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        if (colourSize == 4) out.push_back(0);
    }
    // Length of a row in bmp.pixels, which has no padding, as against rowBytes in the file.
    const u32 packed = bmp.width > 0 ? bmp.depth / 8 * static_cast<u32>(bmp.width) : 0;
    for (i32 r = 0; r < bmp.height; ++r) {
        // Bottom-up files start with the last row: with 3 rows, r = 0 takes source row 2.
        const i32 source = bmp.topDown ? r : bmp.height - 1 - r;
        for (u32 i = 0; i < rowBytes; ++i) {
            // The test against packed keeps padding at zero; without it, byte 15 of a 15-byte row
            // would pick up the first byte of the next row. Pixels past the end of a short buffer
            // also become zero.
            const std::size_t at = static_cast<std::size_t>(source) * packed + i;
            out.push_back(i < packed && at < bmp.pixels.size() ? bmp.pixels[at] : 0);
        }
    }
    return out;
}

bool WriteBmp(const std::string& hostPath, const Bmp& bmp) { return WriteFile(hostPath, BuildBmp(bmp)); }

// ---- raw ".gsb" -----------------------------------------------------------------------------

std::vector<u8> PackBlock(const std::vector<u8>& data, u8 method, bool oldFormat) {
    std::vector<u8> stored = data;
    // The buffer is sized to the coder's work size first, then cut to the length the coder
    // returns. Empty data skips the coder but still gets the method byte and lengths below.
    if (method == PACK_LZ && !data.empty()) {
        stored.resize(LZWorkSize(static_cast<u32>(data.size())));
        stored.resize(
            LZCompress(data.data(), static_cast<u32>(data.size()), stored.data(), static_cast<u32>(stored.size())));
    }
    std::vector<u8> out;
    if (oldFormat) {
        out.push_back(method);
        PutU32(out, static_cast<u32>(stored.size()));
    } else {
        out.push_back(static_cast<u8>(method | PACK_NEW_FORMAT));
        // The first length also covers the 4-byte unpacked length after it: 100 bytes packed to 40
        // store 44, then 100. The old format stores just the 40.
        PutU32(out, static_cast<u32>(stored.size()) + 4);
        PutU32(out, static_cast<u32>(data.size()));
    }
    PutBytes(out, stored);
    return out;
}

std::vector<u8> BuildGsb(const RawGsb& gsb) {
    const u32 count = gsb.count >= 0 ? static_cast<u32>(gsb.count) : static_cast<u32>(gsb.bitmaps.size());
    const bool current = gsb.version > 1000;
    std::vector<u8> out;
    // "INF:" header.
    out.insert(out.end(), {'I', 'N', 'F', ':', 0, 0, 0, 0});
    // Start of the chunk's data; its length field is the 4 bytes before, filled in once the data's
    // end is known.
    const std::size_t infStart = out.size();
    PutU16(out, gsb.version);
    PutU16(out, count);
    if (current) PutU16(out, gsb.bitsPerPixel);
    const std::size_t offsetsAt = out.size();
    // Without given offsets, one zero per bitmap holds the place until the real positions are
    // known. The field count follows the lists, not the count field, so an overridden count moves
    // nothing.
    const std::size_t offsetCount = gsb.offsets.empty() ? gsb.bitmaps.size() : gsb.offsets.size();
    for (std::size_t i = 0; i < offsetCount; ++i) PutU32(out, gsb.offsets.empty() ? 0 : gsb.offsets[i]);

    std::vector<u32> places;
    auto putBitmaps = [&] {
        for (const RawBitmap& b : gsb.bitmaps) {
            // Positions are measured from the start of the file, not of the chunk, and point at
            // the bitmap's width field.
            places.push_back(static_cast<u32>(out.size()));
            PutU16(out, b.width);
            PutU16(out, b.height);
            PutBytes(out, b.block);
        }
    };
    if (current) {
        if (gsb.sizes.empty()) {
            for (const RawBitmap& b : gsb.bitmaps) {
                PutU16(out, b.width);
                PutU16(out, b.height);
            }
        } else {
            for (u32 s : gsb.sizes) PutU16(out, s);
        }
        // The length must be set before the next chunk is appended, or it would take in that chunk
        // as well.
        SetU32(out, infStart - 4, static_cast<u32>(out.size() - infStart));
        if (!gsb.palette.empty()) PutChunk(out, "PAL:", gsb.palette);
        if (!gsb.map.empty()) PutChunk(out, "MAP:", gsb.map);
        if (!gsb.rel.empty()) PutChunk(out, "REL:", gsb.rel);
        if (gsb.bmpChunk) {
            out.insert(out.end(), {'B', 'M', 'P', ':', 0, 0, 0, 0});
            const std::size_t bmpStart = out.size();
            putBitmaps();
            SetU32(out, bmpStart - 4, static_cast<u32>(out.size() - bmpStart));
        }
    } else {
        // Here the bitmaps belong to "INF:" itself, so its length is set after them.
        putBitmaps();
        SetU32(out, infStart - 4, static_cast<u32>(out.size() - infStart));
        if (!gsb.rel.empty()) PutChunk(out, "REL:", gsb.rel);
    }
    // Runs last, when every bitmap has its place. If "BMP:" was left out, places is empty and the
    // offsets stay zero. In version 1001 the first field is at byte 14, after the 8-byte chunk
    // head and three words.
    if (gsb.offsets.empty())
        for (std::size_t i = 0; i < places.size(); ++i) SetU32(out, offsetsAt + 4 * i, places[i]);
    return out;
}

bool WriteFile(const std::string& hostPath, const std::vector<u8>& bytes) { return cli::WriteHostFile(hostPath, bytes); }

// ---- tables in memory and the importer --------------------------------------------------------

GSBitmapTable* MakeTable(i32 bytesPerPixel, const std::vector<Image>& images, const std::vector<Rgb>& colours,
                         bool noPalette) {
    auto* table = new GSBitmapTable();
    table->bytesPerPixel = bytesPerPixel;
    table->version = GSB_VERSION;
    // At least one record is allocated, so an empty image list does not ask for zero bytes. The
    // count starts apart from this and is raised in the loop below for each image.
    table->bitmaps =
        static_cast<GSBitmap*>(MemAlloc(sizeof(GSBitmap) * (images.empty() ? 1 : images.size()), MEM_ZERO));
    if (bytesPerPixel == 1 && !noPalette) {
        // Colours past the palette's size are ignored, and entries without a colour stay black.
        GSPaletteEntry entries[GSPalette::kEntries] = {};
        for (std::size_t i = 0; i < colours.size() && i < GSPalette::kEntries; ++i)
            entries[i] = {colours[i].red, colours[i].green, colours[i].blue, 0};
        table->palette = new GSPalette(entries, 0, GSPalette::kEntries);
    }
    for (const Image& image : images) {
        GSBitmap& b = table->bitmaps[table->count++];
        const i32 stride = BitmapStride(bytesPerPixel, image.width);
        b.width = static_cast<i16>(image.width);
        b.height = static_cast<i16>(image.height);
        b.bytesPerPixel = static_cast<i16>(bytesPerPixel);
        b.stride = static_cast<i16>(stride);
        b.pixels = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(stride) * image.height, MEM_ZERO));
        // The pointer comes from the table's palette, so the palette has to exist before this
        // loop; tables without one get null.
        b.remap = table->palette ? table->palette->Table16() : nullptr;
        const std::size_t row = static_cast<std::size_t>(bytesPerPixel) * image.width;
        for (i32 y = 0; y < image.height; ++y)
            for (std::size_t x = 0; x < row; ++x) {
                // The source index steps by the unpadded row and the target by the stride, so
                // padding bytes keep the zero from the allocation. An image with too few pixels is
                // filled up with zeros.
                const std::size_t at = y * row + x;
                b.pixels[static_cast<std::size_t>(y) * stride + x] = at < image.pixels.size() ? image.pixels[at] : 0;
            }
    }
    return table;
}

// A BMP that cannot be loaded gives 0 without writing anything. The result is kept in a local
// because the table is released before returning.
i32 ImportBmp(const char* bmpName, const char* gsbName, u32 method) {
    GSBitmapTable* table = LoadBitmapTable(bmpName, GSB_READ_HEADER);
    if (table == nullptr) return 0;
    const i32 written = table->Write(gsbName, method);
    table->Remove();
    return written;
}

}  // namespace gsb
