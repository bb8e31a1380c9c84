// Writer of ".gsi" interface files.
#include "gsi/gsi_writer.h"

#include <cstdio>

#include "base/gsfile.h"
#include "applib/interface.h"
#include "common/bytes.h"

namespace gsi {
namespace {

// A library file whose writes land in memory.
class CaptureFile : public GSFile {
public:
    // Collects the bytes a button saves, so that the record can be rearranged for another version.
    // Null data counts as nothing written.
    u32 Write(const void* data, u32 n) override {
        if (!data) return 0;
        const u8* p = static_cast<const u8*>(data);
        bytes.insert(bytes.end(), p, p + n);
        return n;
    }
    std::vector<u8> bytes;
};

// Offsets in the newest record.
constexpr std::size_t kId = 0, kFlags = 2, kCursor = 6, kTab = 16, kTag = 18, kImage = 20, kOn = 24;
constexpr std::size_t kRecord = GSI_BUTTON_RECORD_SIZE;

// The range is not checked here: at + n must lie within from. BuildButtonRecord ensures this by
// refusing saves shorter than kRecord.
void Append(std::vector<u8>& out, const std::vector<u8>& from, std::size_t at, std::size_t n) {
    out.insert(out.end(), from.begin() + static_cast<long>(at), from.begin() + static_cast<long>(at + n));
}

}  // namespace

// Lets the button save itself in the newest layout, then copies over the fields the requested
// version has, in file order. It appends to out, where BuildGsi has already put the type word, and
// adds nothing on failure.
bool BuildButtonRecord(GSIButton* button, u32 version, std::vector<u8>* out) {
    CaptureFile file;
    if (!button || !button->Save(&file) || file.bytes.size() < kRecord) return false;
    const std::vector<u8>& s = file.bytes;
    std::vector<u8>& o = *out;
    Append(o, s, kId, 2);
    if (version >= GSI_VERSION_FLAGS) Append(o, s, kFlags, 4);
    Append(o, s, kCursor, 10);  // cursor, x, y, width, height
    if (version >= GSI_VERSION_TABWORD) Append(o, s, kTab, 2);
    // This filler word exists only in the versions from GSI_VERSION_PADDED up to, but not
    // including, GSI_VERSION_CHUNKED.
    if (version >= GSI_VERSION_PADDED && version < GSI_VERSION_CHUNKED) le::PutU16(o, 0);
    Append(o, s, kTag, 2);
    if (version >= GSI_VERSION_OFFSETS) Append(o, s, kImage, 4);
    if (version >= GSI_VERSION_CHUNKED) Append(o, s, kOn, 2);
    // Cannot wrap below zero, since the size was checked against kRecord above.
    const std::size_t extra = s.size() - kRecord;
    if (button->type == GSIBTN_EDIT && extra == 12) {
        // Style, text colour, background colour.
        if (version < GSI_VERSION_CHUNKED) {
            // The saved style and colours are dropped here, and 18 zero bytes stand in their
            // place.
            o.insert(o.end(), 18, 0);
        } else if (version < GSI_VERSION_SAVED) {
            // Only the first two bytes of the style are kept; skipping the other two leaves 10
            // bytes instead of 12.
            Append(o, s, kRecord, 2);
            Append(o, s, kRecord + 4, 8);
        } else {
            Append(o, s, kRecord, 12);
        }
    } else {
        Append(o, s, kRecord, extra);
    }
    return true;
}

// The result is put together in local buffers, and out is cleared only after every button has been
// saved, so a failure leaves its old contents.
bool BuildGsi(const Interface& screen, std::vector<u8>* out, std::string* error) {
    const u32 count = screen.count >= 0 ? static_cast<u32>(screen.count) : static_cast<u32>(screen.buttons.size());
    std::vector<u8> header;
    le::PutU16(header, screen.version);
    // A raw name goes in without a terminating zero; it has to bring its own if one is wanted.
    if (!screen.rawName.empty()) {
        header.insert(header.end(), screen.rawName.begin(), screen.rawName.end());
    } else {
        header.insert(header.end(), screen.animName.begin(), screen.animName.end());
        header.push_back(0);
    }
    le::PutU16(header, count);

    std::vector<std::vector<u8>> records;
    // A null button gets type 0 here, but BuildButtonRecord then refuses it and the whole build
    // fails.
    for (GSIButton* b : screen.buttons) {
        std::vector<u8> r;
        le::PutU16(r, b ? b->type : 0);
        if (!BuildButtonRecord(b, screen.version, &r)) {
            if (error) *error = "a button could not be saved";
            return false;
        }
        records.push_back(std::move(r));
    }

    // Below 2000 the table and the records follow the header, in "ITF:"
    // itself or in "INF:" with it; from 2000 each button is a "BTN:"
    // sub-chunk of "ITF:", after "INF:" or after the plain header.
    const bool buttonChunks = screen.version >= GSI_VERSION_CHUNKED;
    const bool infoChunk = screen.form == kFormInfo || (screen.form == kFormByVersion && buttonChunks);
    std::vector<u8> lead = header;
    if (!buttonChunks) {
        // The id table follows the count field, not the list: a count of 5 with 3 buttons adds two
        // zero ids, and a count of 2 drops the third id though its record is still written.
        for (u32 i = 0; i < count; ++i)
            le::PutU16(lead, i < screen.buttons.size() && screen.buttons[i] ? screen.buttons[i]->id : 0);
        for (const auto& r : records) lead.insert(lead.end(), r.begin(), r.end());
    }
    std::vector<u8> body;
    if (infoChunk) {
        le::PutChunk(body, "INF:", lead);
    } else {
        // The plain form opens with these two bytes instead of a chunk head.
        body.push_back('G');
        body.push_back('S');
        body.insert(body.end(), lead.begin(), lead.end());
    }
    if (buttonChunks)
        for (const auto& r : records) le::PutChunk(body, "BTN:", r);
    // Bit 31: the data holds sub-chunks.
    const bool subChunks = infoChunk || buttonChunks;
    out->clear();
    le::PutTag(*out, "ITF:");
    le::PutU32(*out, static_cast<u32>(body.size()) | (subChunks ? 0x80000000u : 0u));
    out->insert(out->end(), body.begin(), body.end());
    return true;
}

// The file is opened only after the build succeeds, so a button that fails to save leaves an
// existing file alone.
bool WriteGsi(const std::string& hostPath, const Interface& screen, std::string* error) {
    std::vector<u8> bytes;
    if (!BuildGsi(screen, &bytes, error)) return false;
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot create " + hostPath;
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that it runs even after a short write. Its result matters
    // because buffered bytes may reach the disk only then.
    if (std::fclose(f) != 0 || !ok) {
        if (error) *error = "cannot write " + hostPath;
        return false;
    }
    return true;
}

}  // namespace gsi
