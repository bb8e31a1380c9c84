/*
 * Maps a block's body onto a stretch of a parent stream, with body offset 0 at parent position
 * start + 8. Open binds the parent through Begin, which transfers the header; reads and writes
 * then pass through BeginTransfer, the parent's own call and EndTransfer, which updates pos. Close
 * moves the parent past the padding and unbinds it, so the parent must outlive the open block.
 * AllocTaggedBlock stands apart and only manages memory.
 */
#include "core/blockstream.h"

#include <cstdlib>

#include "base/endian.h"

// ---- BlockStream ---------------------------------------------------------------

BlockStream::BlockStream() { status = STRM_CLOSED; }

// With start 100 and a body of 5 bytes, the result is 116 under BLOCK_PAD4 (5 becomes 8) and 114
// without it (5 becomes 6).
u32 BlockStream::PaddedEnd() const {
    u32 body = Limit();
    u32 padded = (header.size & BLOCK_PAD4) ? ((body + 3) & ~3u) : ((body + 1) & ~1u);
    return start + 8 + padded;
}

// Goes straight to the parent at its current position, past the body clamp, and leaves pos alone;
// the callers set pos to start + 8 afterwards.
bool BlockStream::WriteHeader() {
    u8 raw[8];
    le::StoreU32(raw, header.tag);
    le::StoreU32(raw + 4, header.size);
    return parent->Write(8, raw);
}

bool BlockStream::ReadHeader() {
    u8 raw[8];
    if (!parent->Read(8, raw)) return false;
    header.tag = le::LoadU32(raw);
    header.size = le::LoadU32(raw + 4);
    return true;
}

bool BlockStream::Begin(StreamIO* p, bool writeHeader) {
    parent = p;
    start = parent->GetPosition();
    if (!(writeHeader ? WriteHeader() : ReadHeader())) {
        // Without a parent, a later Close has nothing to pad or skip.
        parent = nullptr;
        start = 0;
        return false;
    }
    status = STRM_OK;
    pos = start + 8;
    return true;
}

u32 BlockStream::GetPosition() {
    if (status != STRM_OK && status != STRM_EOS) return 0;
    return pos - start - 8;
}

bool BlockStream::SetPosition(i32 p) {
    if (status != STRM_OK && status != STRM_EOS) return false;
    // In STRM_ILLEGAL, further SetPosition, Flush and Write calls are refused.
    if (p < 0) {
        status = STRM_ILLEGAL;
        return false;
    }
    u32 offset = static_cast<u32>(p);
    u32 limit = Limit();
    // With start 100 and a limit of 10, a request for 25 becomes offset 10, parent position 118.
    if (limit != 0 && offset > limit) {
        offset = limit;
        status = STRM_EOS;
    }
    u32 target = offset + start + 8;
    if (target == pos) return true;
    if (!parent->SetPosition(static_cast<i32>(target))) {
        // Takes over where the parent really stands, so that Close works from the true position.
        pos = parent->GetPosition();
        status = STRM_FAILURE;
        return false;
    }
    // Replaces an earlier STRM_EOS, which lets Write, which insists on STRM_OK, continue after a
    // seek back into the body.
    status = parent->GetStatus();
    pos = target;
    return true;
}

u32 BlockStream::GetCapability(i32 what) { return parent ? parent->GetCapability(what) : 0; }

bool BlockStream::Flush() {
    if (status != STRM_OK && status != STRM_EOS) return false;
    if (!parent->Flush()) {
        status = STRM_FAILURE;
        return false;
    }
    return true;
}

bool BlockStream::BeginTransfer(u32* size, bool* cut) {
    *cut = false;
    // Someone else may have moved the parent since the last transfer. The seek is skipped when the
    // position already matches, so a parent that cannot seek still works in sequence.
    if (parent->GetPosition() != pos && !parent->SetPosition(static_cast<i32>(pos))) {
        status = STRM_FAILURE;
        return false;
    }
    u32 limit = Limit();
    if (limit != 0) {
        u32 bodyEnd = start + 8 + limit;
        // With the body ending at 118 and pos at 114, a request for 8 bytes is cut to 4.
        if (pos + *size > bodyEnd) {
            status = STRM_EOS;
            *cut = true;
            *size = pos < bodyEnd ? bodyEnd - pos : 0;
            if (*size == 0) {
                lastCount = 0;
                return false;
            }
        }
    }
    return true;
}

bool BlockStream::EndTransfer(bool done, u32 size) {
    if (!done) {
        // A failed transfer may have moved part of the data, so both position and count come from
        // the parent.
        pos = parent->GetPosition();
        status = STRM_FAILURE;
        lastCount = parent->GetLastCount();
        return false;
    }
    lastCount = size;
    pos += size;
    return true;
}

bool BlockStream::Write(u32 size, const void* data) {
    if (status != STRM_OK) return false;
    bool cut = false;
    if (!BeginTransfer(&size, &cut)) return false;
    // A write cut at the end of the body writes what fits and succeeds.
    return EndTransfer(parent->Write(size, data), size);
}

bool BlockStream::Read(u32 size, void* data) {
    if (!parent) return false;
    bool cut = false;
    if (!BeginTransfer(&size, &cut)) return false;
    // A read cut at the end of the body hands over what was there but fails.
    return EndTransfer(parent->Read(size, data), size) && !cut;
}

u8* BlockStream::GetBuffer() { return parent ? parent->GetBuffer() : nullptr; }

// ---- BlockRWStream -------------------------------------------------------------

BlockRWStream::~BlockRWStream() { BlockRWStream::Close(); }

bool BlockRWStream::Open(StreamIO* p, u32 tag, u32 size, bool pad4) {
    // Finishes any previous block first, even if the new parent is then rejected.
    Close();
    if (!p || p->GetStatus() != STRM_OK) return false;
    header.tag = tag;
    header.size = (size & BLOCK_SIZE_MASK) | (pad4 ? BLOCK_PAD4 : 0);
    return Begin(p, true);
}

void BlockRWStream::Close() {
    if (parent) {
        bool patched = true;
        // No size was declared, so the length is taken from where the stream stands now: a writer
        // that seeked back must return to the end before Close. Rewriting the header leaves the
        // parent at start + 8, and pos has to follow. If the rewrite fails, the padding is
        // skipped.
        if (Limit() == 0) {
            header.size = ((pos - start - 8) & BLOCK_SIZE_MASK) | (header.size & BLOCK_PAD4);
            patched = parent->SetPosition(static_cast<i32>(start)) && WriteHeader();
            if (patched) pos = start + 8;
        }
        if (patched) {
            u32 end = PaddedEnd();
            if (pos != end) {
                if (parent->GetCapability(STRM_CAP_POSITION)) {
                    parent->SetPosition(static_cast<i32>(end));
                    // If the parent ended up short of the target, the loop below fills the rest
                    // with zeros. A parent that cannot seek gets zeros from pos onwards: 4 bytes
                    // written of a declared 10 are followed by 6.
                    pos = parent->GetPosition();
                }
                static const u8 zero = 0;
                while (pos < end && parent->Write(1, &zero)) ++pos;
            }
        }
    }
    parent = nullptr;
    pos = 0;
    start = 0;
    status = STRM_CLOSED;
}

// ---- BlockRStream --------------------------------------------------------------

BlockRStream::~BlockRStream() { BlockRStream::Close(); }

bool BlockRStream::Open(StreamIO* p) {
    Close();
    if (!p || p->GetStatus() != STRM_OK) return false;
    return Begin(p, false);
}

bool BlockRStream::OpenExpect(StreamIO* p, u32 tag) {
    if (!Open(p)) return false;
    if (header.tag == tag) return true;
    // Close keeps the header, so GetTag still tells which tag was found.
    Close();
    return false;
}

void BlockRStream::Close() {
    if (parent) {
        // After all 5 bytes of a body padded to 6 are read, one byte is still to be skipped.
        u32 end = PaddedEnd();
        if (pos != end) {
            if (parent->GetCapability(STRM_CAP_POSITION)) {
                parent->SetPosition(static_cast<i32>(end));
            } else {
                u8 skip;
                while (pos < end && parent->Read(1, &skip)) ++pos;
            }
        }
    }
    parent = nullptr;
    pos = 0;
    start = 0;
    status = STRM_CLOSED;
}

// ---- AllocTaggedBlock ----------------------------------------------------------

TaggedBlockHeader* AllocTaggedBlock(void* old, i32 size) {
    if (size < 0) return nullptr;
    // Sizes 1 and 1025 give 1032 and 2056 bytes, and size 0 just the 8-byte header. The sum is
    // made in 64 bits because rounding up a size near the i32 maximum would overflow.
    u64 total = ((static_cast<u64>(size) + 1023) & ~static_cast<u64>(1023)) + sizeof(TaggedBlockHeader);
    if (total > 0xFFFFFFFFu) return nullptr;
    void* block = std::realloc(old, static_cast<std::size_t>(total));
    if (!block) return nullptr;
    auto* hdr = static_cast<TaggedBlockHeader*>(block);
    // Written after a resize too, because realloc carries over the old header with its old size.
    hdr->size = static_cast<u32>(total);
    hdr->magic = TAGGED_BLOCK_MAGIC;
    return hdr;
}
