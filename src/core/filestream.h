// Streams over files: a cached reader and a writer.
#pragma once

#include "core/stream.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

// Reads an existing file. Small reads (under 1024 bytes) are served from a
// 2048-byte cache so that field-by-field parsing costs one system read per
// 2 KB; larger reads go straight to the caller's memory.
class FileRStream : public StreamIO {
public:
    FileRStream();
    explicit FileRStream(const char* name);
    ~FileRStream() override;

    bool Open(const char* name);
    // The file's size while the status is 0 or 2, else 0.
    u32 GetSize();

    u32 GetPosition() override;
    bool SetPosition(i32 pos) override;
    u32 GetCapability(i32 what) override;
    bool Flush() override;
    bool Write(u32 size, const void* data) override;
    bool Read(u32 size, void* data) override;
    u8* GetBuffer() override;
    void Close() override;

private:
    static constexpr u32 CACHE_SIZE = 2048;
    static constexpr u32 CACHE_THRESHOLD = 1024;

    bool CacheHoldsData() const { return cacheStart != -1; }
    void EmptyCache() { cacheStart = cacheEnd = cachePos = -1; }

    u8 cache[CACHE_SIZE];
    i64 cacheStart = -1;  // file offset of the cache's first byte, -1 when empty
    i64 cacheEnd = -1;    // offset of its last valid byte, inclusive
    i64 cachePos = -1;    // offset of the next byte to hand out
    win::HANDLE handle;
    bool ownsHandle = false;
};

// Creates (or replaces) a file and writes it.
class FileWStream : public StreamIO {
public:
    // With checkWritable set, Open refuses names outside the installed list of
    // writable directories (see ResourceManager::IsWritablePath).
    explicit FileWStream(u8 checkWritable = 1);
    ~FileWStream() override;

    bool Open(const char* name);

    u32 GetPosition() override;
    bool SetPosition(i32 pos) override;
    u32 GetCapability(i32 what) override;
    bool Flush() override;
    bool Write(u32 size, const void* data) override;
    bool Read(u32 size, void* data) override;
    u8* GetBuffer() override;
    void Close() override;

private:
    win::HANDLE handle;
    bool ownsHandle = false;
    u8 checkWritable;
};
