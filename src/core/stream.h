// Byte streams: the one interface every reader and writer of the engine core
// moves bytes through, and the stream over a caller's memory.
#pragma once

#include <bit>

#include "platform/basetypes.h"

// Stream status codes.
enum StreamStatus : i32 {
    STRM_OK = 0,
    STRM_IO_ERROR = 1,
    STRM_EOS = 2,
    STRM_FAILURE = 3,
    STRM_ILLEGAL = 4,
    STRM_CLOSED = 5,
    STRM_NOT_ATTACHED = 6,
};

// Capability questions for GetCapability.
enum StreamCapability : i32 {
    STRM_CAP_KIND = 0,
    STRM_CAP_WRITE = 1,
    STRM_CAP_READ = 2,
    STRM_CAP_POSITION = 3,
    STRM_CAP_FILTER = 4,
    STRM_CAP_BUFFER = 5,
};

// Stream kinds answered to STRM_CAP_KIND.
enum StreamKind : u32 {
    STRM_KIND_FILE_READ = 2,
    STRM_KIND_FILE_WRITE = 3,
    STRM_KIND_MEMORY = 4,
    STRM_KIND_RLE_READ = 7,
    STRM_KIND_LZH_READ = 9,
    STRM_KIND_LZH_WRITE = 10,
};

class StreamIO {
public:
    StreamIO() = default;
    StreamIO(const StreamIO&) = delete;
    StreamIO& operator=(const StreamIO&) = delete;

    virtual i32 GetStatus();
    virtual ~StreamIO();
    virtual u32 GetPosition();
    virtual bool SetPosition(i32 pos);
    virtual u32 GetCapability(i32 what);
    virtual bool Flush();
    virtual bool Write(u32 size, const void* data);
    virtual bool Read(u32 size, void* data);
    virtual u8* GetBuffer();
    virtual void Close();
    // A string is a one-byte length and at most 255 characters. The buffer
    // given to ReadString must hold 256 bytes.
    virtual bool ReadString(char* buffer);
    virtual bool WriteString(const char* text);

    u32 GetLastCount() const { return lastCount; }

    // Typed helpers for field-by-field parsing of integers and floats
    // (little-endian on disk, as in memory on this machine).
    template <typename T>
    bool ReadValue(T* value) { return Read(sizeof(T), value); }
    template <typename T>
    bool WriteValue(const T& value) { return Write(sizeof(T), &value); }

protected:
    static_assert(std::endian::native == std::endian::little, "stored data is little-endian");

    u32 lastCount = 0;
    i32 status = STRM_OK;
};

// A stream over memory that belongs to the caller.
class MemRWStream : public StreamIO {
public:
    MemRWStream();
    MemRWStream(u32 size, void* buffer);

    void Attach(u32 size, void* buffer);

    u32 GetPosition() override;
    bool SetPosition(i32 pos) override;
    u32 GetCapability(i32 what) override;
    bool Flush() override;
    bool Write(u32 size, const void* data) override;
    bool Read(u32 size, void* data) override;
    u8* GetBuffer() override;
    void Close() override;

private:
    u8* start = nullptr;
    u8* end = nullptr;
    u8* current = nullptr;
    u8 direct = 0;
};
