// Enciphered tagged-chunk files.
#include "base/gsencfile.h"

// Each data byte is combined (exclusive or) with a key byte drawn from its
// position in the chunk and the file's key, so that a chunk can be deciphered
// on its own from its first byte.
u8 GSEncryptedFile::KeyByte(u32 key, u32 position) {
    u32 x = key ^ (position * 0x9E3779B1u);
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return static_cast<u8>(x >> 24);
}

bool GSEncryptedFile::Open(const char* name, const char* mode, u32 key) {
    if (!IsOpen()) {
        cipherPos = 0;
        cipherArg = key;
        checkValue = 0;
    }
    return GSFile::Open(name, mode);
}

u32 GSEncryptedFile::Read(void* buffer, u32 n) {
    const u32 got = GSFile::Read(buffer, n);
    u8* bytes = static_cast<u8*>(buffer);
    for (u32 i = 0; i < got; ++i) {
        bytes[i] = static_cast<u8>(bytes[i] ^ KeyByte(cipherArg, cipherPos++));
        checkValue += bytes[i];
    }
    return got;
}

u32 GSEncryptedFile::Write(const void* data, u32 n) {
    if (!data || n == 0) return 0;
    const u8* plain = static_cast<const u8*>(data);
    u8 work[512];
    u32 written = 0;
    while (written < n) {
        const u32 part = (n - written < sizeof work) ? n - written : static_cast<u32>(sizeof work);
        for (u32 i = 0; i < part; ++i) work[i] = static_cast<u8>(plain[written + i] ^ KeyByte(cipherArg, cipherPos + i));
        const u32 put = GSFile::Write(work, part);
        for (u32 i = 0; i < put; ++i) checkValue += plain[written + i];
        cipherPos += put;
        written += put;
        if (put < part) break;
    }
    return written;
}

bool GSEncryptedFile::FindChunk(const char* tagPath, i32 n) {
    if (!GSBFile::FindChunk(tagPath, n)) return false;
    cipherPos = 0;
    checkValue = 0;
    return true;
}

bool GSEncryptedFile::BeginChunk(const char* tag) {
    if (!GSBFile::BeginChunk(tag)) return false;
    cipherPos = 0;
    checkValue = 0;
    return true;
}

bool GSEncryptedFile::EndChunk() {
    const u32 keep = cipherPos;
    const bool ok = GSBFile::EndChunk();
    cipherPos = keep;
    return ok;
}
