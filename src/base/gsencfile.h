// Enciphered tagged-chunk files. The data bytes of the chunks are enciphered
// as they are written and deciphered as they are read, by their position in
// the chunk and the key given at open; chunk tags and lengths stay in the
// clear, so chunks are found as in any chunk file, and a chunk can be read
// without reading the ones before it. A running check value (the sum of the
// plain data bytes since the last BeginChunk or FindChunk, kept across
// EndChunk) lets a reader compare a stored check word with what it read.
#pragma once

#include "base/gsbfile.h"

class GSEncryptedFile : public GSBFile {
public:
    GSEncryptedFile() = default;

    using GSFile::Open;
    // When no file is open yet: the cipher position restarts and the key is
    // kept; then opens as GSFile::Open does.
    bool Open(const char* name, const char* mode, u32 key);

    u32 Read(void* buffer, u32 n) override;         // reads and deciphers
    u32 Write(const void* data, u32 n) override;    // enciphers and writes
    bool FindChunk(const char* tagPath, i32 n) override;  // success restarts the cipher
    bool BeginChunk(const char* tag) override;             // success restarts the cipher
    bool EndChunk() override;                              // the cipher position is kept

    // Sum (u32) of the plain data bytes read or written since the last
    // successful BeginChunk or FindChunk.
    u32 GetCheckValue() const { return checkValue; }
    u32 GetCipherPosition() const { return cipherPos; }

    // The cipher itself: the byte that position `position` of a chunk's data
    // is combined with under `key` (exclusive or).
    static u8 KeyByte(u32 key, u32 position);

protected:
    u32 cipherPos = 0;  // count the cipher runs on; 0 at the start of every chunk
    u32 cipherArg = 0;  // the key
    u32 checkValue = 0;
};
