/*
 * Supplies the do-nothing defaults of the stream interface, length-prefixed strings built on the
 * virtual Read and Write, and a stream that moves a cursor through a caller's memory block. Attach
 * opens the memory stream; a status other than STRM_OK then makes reads and writes fail until a
 * seek clears an end-of-stream or Attach starts over. The block is never freed here.
 */
#include "core/stream.h"

#include <cstring>

// ---- StreamIO ------------------------------------------------------------------

i32 StreamIO::GetStatus() { return status; }
StreamIO::~StreamIO() = default;
u32 StreamIO::GetPosition() { return 0; }
bool StreamIO::SetPosition(i32) { return true; }
u32 StreamIO::GetCapability(i32) { return 0; }
bool StreamIO::Flush() { return true; }
bool StreamIO::Write(u32, const void*) { return true; }
bool StreamIO::Read(u32, void*) { return true; }
u8* StreamIO::GetBuffer() { return nullptr; }
void StreamIO::Close() {}

bool StreamIO::ReadString(char* buffer) {
    // A length byte that cannot be read gives the empty string.
    u8 n = 0;
    if (!Read(1, &n)) n = 0;
    bool ok = Read(n, buffer);
    buffer[n] = 0;
    return ok;
}

bool StreamIO::WriteString(const char* text) {
    std::size_t len = text ? std::strlen(text) : 0;
    // Longer text is cut to what the length byte can hold: 300 characters are stored as 255. Null
    // is stored like an empty string, as a single 0 byte.
    u8 n = static_cast<u8>(len > 255 ? 255 : len);
    bool ok = Write(1, &n);
    if (n > 0) ok = Write(n, text);
    return ok;
}

// ---- MemRWStream ---------------------------------------------------------------

MemRWStream::MemRWStream() { status = STRM_CLOSED; }

MemRWStream::MemRWStream(u32 size, void* buffer) { Attach(size, buffer); }

void MemRWStream::Attach(u32 size, void* buffer) {
    start = current = static_cast<u8*>(buffer);
    end = start + size;
    status = STRM_OK;
    direct = 1;
}

u32 MemRWStream::GetPosition() { return static_cast<u32>(current - start); }

bool MemRWStream::SetPosition(i32 pos) {
    // Only end-of-stream is undone by seeking; an I/O error or a closed stream stays until the
    // next Attach.
    if (status == STRM_EOS) status = STRM_OK;
    if (status != STRM_OK) return false;
    if (pos >= 0 && pos <= end - start) {
        current = start + pos;
        return true;
    }
    // The cursor stays put on a bad position.
    status = (current == end) ? STRM_EOS : STRM_IO_ERROR;
    return false;
}

u32 MemRWStream::GetCapability(i32 what) {
    switch (what) {
        case STRM_CAP_KIND: return STRM_KIND_MEMORY;
        case STRM_CAP_WRITE:
        case STRM_CAP_READ:
        case STRM_CAP_POSITION: return 1;
        case STRM_CAP_BUFFER: return direct;
        default: return 0;
    }
}

bool MemRWStream::Flush() { return true; }

bool MemRWStream::Read(u32 size, void* data) {
    if (status != STRM_OK) return false;
    if (size == 0) return true;
    std::size_t left = static_cast<std::size_t>(end - current);
    if (size <= left) {
        std::memcpy(data, current, size);
        current += size;
        return true;
    }
    // A short read still delivers what is left: with 2 bytes remaining, a request for 4 copies 2
    // and returns false. Reading exactly to the end keeps STRM_OK.
    if (left) std::memcpy(data, current, left);
    current = end;
    status = STRM_EOS;
    return false;
}

bool MemRWStream::Write(u32 size, const void* data) {
    if (status != STRM_OK) return false;
    if (size == 0) return true;
    std::size_t left = static_cast<std::size_t>(end - current);
    if (size <= left) {
        std::memcpy(current, data, size);
        current += size;
        return true;
    }
    if (left) std::memcpy(current, data, left);
    current = end;
    // Unlike the end-of-stream of a short read, this blocks later seeks too.
    status = STRM_IO_ERROR;
    return false;
}

// Points at the cursor, not the start of the block.
u8* MemRWStream::GetBuffer() { return (direct && status == STRM_OK) ? current : nullptr; }

void MemRWStream::Close() {
    status = STRM_CLOSED;
    start = end = current = nullptr;
    direct = 0;
}
