// Compressed streams: LZH (LZSS over a 4096-byte ring with adaptive Huffman
// coding, the LZHUF scheme) and a byte-oriented run-length code. The decoders
// are filters over a source stream, the LZH encoder a filter over a target
// stream. Compressed data carries no header: its container stores the
// decoded size, and readers read exactly that many bytes.
#pragma once

#include <bit>
#include <cstring>

#include "core/stream.h"
#include "platform/basetypes.h"

// LZH parameters shared by the encoder and the decoders.
namespace lzh {
inline constexpr int N = 4096;          // ring size; positions are taken mod N
inline constexpr int F = 60;            // longest match (look-ahead size)
inline constexpr int THRESHOLD = 2;     // matches of this length or shorter are literals
inline constexpr int N_CHAR = 256 - THRESHOLD + F;  // 314: literals + match lengths 3..60
inline constexpr int T = N_CHAR * 2 - 1;            // 627 tree nodes
inline constexpr int R = T - 1;                     // 626, the root
inline constexpr u16 MAX_FREQ = 0x8000;             // root frequency that rebuilds the tree
inline constexpr int NIL = N;                       // empty link of the encoder's match trees
inline constexpr int RING_SIZE = N + F - 1;         // 4155
inline constexpr int RING_START = N - F;            // 4036 spaces at the start, r = 4036

// Eight bytes read with the first one most significant, whatever the host.
inline u64 BigEndianWord(const u8* bytes) {
    u64 v;
    std::memcpy(&v, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
    return v;
}
}  // namespace lzh

// The adaptive Huffman model and bit buffers of one LZH stream. Decoding reads
// the stream ahead in pieces of kBufferSize bytes; encoding collects output
// bytes and hands them to the stream when the buffer is full, on FlushOutput
// and on EncodeEnd.
class LZHCodec {
public:
    static constexpr u32 kBufferSize = 4096;

    // Resets the model and the bit buffers and binds the codec to a stream
    // (not owned; null only for a codec that is never used); the stream's
    // current position is where the compressed data begins.
    void Start(StreamIO* stream);

    // Encoding into the bound stream.
    void EncodeChar(u32 c);
    void EncodePosition(u32 p);
    // Writes the pending bits (the high byte of putbuf when any) and the
    // closing zero byte, and hands every buffered byte to the stream.
    void EncodeEnd();
    // Hands the buffered output bytes to the stream.
    void FlushOutput();

    // Decoding from the bound stream. Reading past its end gives zero bits.
    u32 DecodeChar();
    u32 DecodePosition();

    // Bytes from the start of the data up to the end of the bits decoded so
    // far plus the encoder's closing zero byte: where the data ends once all
    // of it has been decoded. Never more than the stream held, once its end
    // was met.
    u32 BytesUsed() const;
    // Bytes read from the stream so far (read-ahead included).
    u32 BytesFetched() const { return fetched; }
    // The end of the stream was met.
    bool SourceDry() const { return dry; }
    // The bits decoded so far reach past the end of the stream's data.
    bool Overran() const { return dry && BitsUsed() > u64{fetched} * 8; }

    // Output bits: l code bits held left-aligned in c (l <= 16).
    void PutCode(u32 l, u16 c);

private:
    u64 BitsUsed() const { return u64{fed} * 8 - bitCount; }
    void FillBits();
    bool Fetch();
    void PutByte(u8 b);
    // One more occurrence of the symbol; walk[0 .. depth] are the positions
    // from the root (walk[0] == R) down to the symbol's leaf.
    void Update(u32 symbol, const u16* walk, u32 depth);
    // The frequency update from position c up to the root, swapping as needed.
    void UpdateFrom(u32 c);
    // The first position from `from` on whose frequency is at least k.
    u32 FirstAtLeast(u32 k, u32 from) const;
    void Reconst();

    // Sorted frequencies, then 0xFFFF from T on: a sentinel, and padding for
    // searches that read eight at a time.
    static constexpr int kFreqPad = 8;
    u16 freq[lzh::T + kFreqPad];
    u16 prnt[lzh::T + lzh::N_CHAR];
    u16 son[lzh::T];
    // Decoding: bitCount valid bits, left-aligned in bits.
    u64 bits = 0;
    u32 bitCount = 0;
    u32 fed = 0;      // bytes moved into bits, zero bytes past the end included
    u32 fetched = 0;  // bytes read from the stream
    u32 base = 0;     // the stream's position at Start
    bool dry = false;
    // Encoding.
    u16 putbuf = 0;
    u8 putlen = 0;
    // Read-ahead (decoding: bytes bufPos .. bufEnd - 1 are unread) or pending
    // output (encoding: bytes 0 .. bufEnd - 1).
    u32 bufPos = 0;
    u32 bufEnd = 0;
    u8 buf[kBufferSize];
    StreamIO* io = nullptr;
};

// What the two decoders share: the source (not owned) and where its data
// begins, the count of bytes decoded, positioning (forward by decoding and
// dropping bytes, backward by starting over from the beginning of the data),
// detaching, and the refusal to write. A decoder supplies Read and Restart.
class DecoderRStream : public StreamIO {
public:
    ~DecoderRStream() override;

    // Detaches any previous source, binds this one (its current position is
    // where the data begins) and restarts decoding; status = the source's.
    void Attach(StreamIO* source);

    u32 GetPosition() override;
    bool SetPosition(i32 pos) override;
    u32 GetCapability(i32 what) override;
    bool Flush() override;
    bool Write(u32 size, const void* data) override;
    void Close() override;
    // Bytes of the source that the data decoded so far takes up (0 when not
    // attached).
    virtual u32 SourceUsed();

protected:
    // Not attached; `kind` is the answer to STRM_CAP_KIND.
    explicit DecoderRStream(u32 kind);
    // Back to the state Attach gives (nothing decoded, count 0); the source
    // is already at the beginning of the data.
    virtual void Restart() = 0;
    // Called while the source is still attached, before Close forgets it.
    virtual void Detaching() {}

    StreamIO* source = nullptr;
    u32 sourceStart = 0;  // the source's position at Attach: where the data begins
    u32 count = 0;

private:
    bool Skip(u32 bytes);

    u32 kind;
};

// LZH decoder over a source stream. It reads its source ahead; on detaching
// (Close, Attach, destruction) after any Read it moves the source to the end
// of the compressed data decoded so far (the byte after the encoder's closing
// zero byte), so that data stored back to back decodes one after the other
// when each is read to its decoded size. The source must outlive the decoder
// or be detached from it first.
class LZHRStream : public DecoderRStream {
public:
    LZHRStream();
    explicit LZHRStream(StreamIO* source);
    ~LZHRStream() override;

    bool Read(u32 size, void* data) override;
    // Up to and with the encoder's closing zero byte.
    u32 SourceUsed() override;

private:
    void Restart() override;
    void Detaching() override;

    LZHCodec codec;
    u8* ring = nullptr;
    u32 r = 0;
    u32 matchPos = 0;
    u32 matchLen = 0;
    u32 copied = 0;
    bool started = false;  // a Read was asked for since Attach
};

// Run-length decoder over a source stream. A control byte c with bit 7 set
// repeats the next byte c & 0x7F times; with bit 7 clear c literal bytes
// follow.
class RLERStream : public DecoderRStream {
public:
    RLERStream();
    explicit RLERStream(StreamIO* source);

    // Only in status STRM_OK; otherwise as for any decoder.
    bool SetPosition(i32 pos) override;
    bool Read(u32 size, void* data) override;

private:
    void Restart() override;

    u8 runByte = 0;
    u8 runCount = 0;
    i8 literalCount = 0;
};

// LZH encoder into a target stream. Flush, exactly once after the last Write,
// completes the compressed data and detaches.
//
// The match trees (one per first byte) are independent of each other, so they
// are kept in lanes, each holding the trees of some first bytes. A large Write
// (or Flush) goes in pieces: each lane, on one of the encoder's threads, runs
// over every step of a piece, doing the deletions and insertions of its own
// trees and recording the match of each node it inserts; meanwhile the caller
// takes the steps of the piece before in order, turning the recorded matches
// into tokens, and a coding thread codes the tokens of the piece before that.
// A small Write does the tree work and the coding step by step in the caller.
// All give the same bytes.
class LZHWStream : public StreamIO {
public:
    static constexpr u32 kLanes = 8;
    // Steps of one Write or Flush from which the lanes run on threads.
    static constexpr u32 kParallelSteps = 32 * 1024;
    // Steps the lanes run ahead of the coding in one go.
    static constexpr u32 kPieceSteps = 32 * 1024;

    LZHWStream();
    explicit LZHWStream(StreamIO* target);
    ~LZHWStream() override;

    void Attach(StreamIO* target);

    // How many lanes (1 .. kLanes) share the trees of a Write or Flush of at
    // least minSteps steps, in pieces of pieceSteps steps; below minSteps the
    // caller does everything step by step. One lane runs in the caller,
    // without threads; more run each on its own thread, beside a coding
    // thread (the threads are started on first use and kept until the
    // encoder is destroyed). By default the cores the process may use less
    // two (2 .. kLanes) from kParallelSteps on, and step by step on a single
    // core. The compressed bytes depend on none of these.
    void SetThreads(u32 threads, u32 minSteps = kParallelSteps, u32 pieceSteps = kPieceSteps);

    u32 GetPosition() override;
    bool SetPosition(i32 pos) override;
    u32 GetCapability(i32 what) override;
    bool Flush() override;
    bool Write(u32 size, const void* data) override;
    bool Read(u32 size, void* data) override;
    void Close() override;

    struct Lane;
    struct Crew;
    // The steps of one piece of work, from ring positions s and r: the first
    // insertions (when prime), then writeSteps steps taking the bytes at
    // data, then flushSteps steps of the end, where flushLen bytes of
    // look-ahead were left.
    struct Piece {
        bool prime = false;
        const u8* data = nullptr;
        u32 writeSteps = 0;
        u32 flushSteps = 0;
        int flushLen = 0;
        int s = 0;
        int r = 0;
    };

private:
    Lane& LaneOf(int node) { return *lanes[owner[ring[node]]]; }
    void InsertNode(int r);
    // InsertNode(first) then InsertNode(second), two nodes of different
    // trees; the first one's match goes to firstLength and firstPosition.
    void InsertTwo(int first, int second, int& firstLength, int& firstPosition);
    void DeleteNode(int p);
    void Prime();
    // Ends the token at the current step: coded at once, or put in the
    // token block being filled.
    void Emit();
    void Code(u32 token);
    bool TargetFailed();
    // Step-by-step work of a Write after the look-ahead is full.
    void WriteSteps(const u8* in, const u8* end);
    void FlushSteps();
    // The same through the lanes: the steps of a Write (in .. end) or, when
    // flush, of the Flush. False when the target failed.
    bool RunPieces(const u8* in, const u8* end, bool prime, bool flush);
    // Lanes 0 .. count - 1 exist.
    void MakeLanes(u32 count);
    // The coding thread and a thread for each lane up to `threads`; false
    // when they could not all be had.
    bool StartCrew();
    void StopCrew();
    void LaneLoop(u32 worker);
    void CoderLoop();
    // Starts lanes 0 .. active - 1 on a piece, recording into their slot
    // `slot`: on the threads, each taking the next lane not yet taken, with
    // WaitLanes taking what is left and waiting for the rest; or else one
    // after the other at once.
    void StartLanes(const Piece& piece, u32 slot, u32 active, bool onThreads);
    void WaitLanes();
    // Waits until the coder has handed back every token block.
    void WaitCoder();
    // Copies the ring to lanes 0 .. active - 1.
    void ShareRing(u32 active);
    // Moves trees between lanes so that each of lanes 0 .. active - 1 has
    // about the same number of the given bytes, and the others none; text
    // is a ring up to date with the trees.
    void Rebalance(const u8* data, u32 size, const u8* text, u32 active);
    // The match of the node inserted at this step, from the lanes' records
    // in slot `slot`.
    void NextMatch(int node, u32 slot);
    // The steps of a Write over the bytes in .. end, from those records.
    void ReplaySteps(const u8* in, const u8* end, u32 slot);
    bool UseLanes(u32 steps) const { return steps >= minParallel; }

    StreamIO* target = nullptr;
    LZHCodec codec;
    u8* ring = nullptr;
    Lane* lanes[kLanes] = {};      // made as they are needed; lane 0 always
    u8 owner[256] = {};            // the lane of each first byte's tree
    u8 pieceOwner[2][256] = {};    // owner as it was for the piece recorded in each slot
    u32 cursor[kLanes] = {};       // the next record of each lane to code from
    Crew* crew = nullptr;          // the threads, once started
    u32* tokenOut = nullptr;       // where Emit puts the next token; null: coded at once
    u32 threads = 1;
    u32 minParallel = kParallelSteps;
    u32 pieceSteps = kPieceSteps;
    int r = 0;
    int s = 0;
    int len = 0;
    bool primed = false;
    int matchPosition = 0;
    int matchLength = 0;
    int lastMatchLength = 0;
    int i = 0;
    u32 inputCount = 0;
    u32 writtenCount = 0;
};
