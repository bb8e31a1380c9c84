// What the session layer's files share: the frame kinds, the byte writer
// and reader, the socket helpers and the peer and member records; nothing
// outside platform/dplay includes it.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <netinet/in.h>

#include "platform/dplay/dplay.h"

namespace dplay::detail {

// Frame kinds.
enum Kind : u8 {
    kJoinRequest = 1,   // application[16], listen port u16, short name, long name
    kJoinAnswer = 2,    // result i32, id u32, next id u32, instance[16], name, max u32, members
    kPeerHello = 3,     // id u32, listen port u16, created u8, short name, long name
    kPlayerCreate = 4,  // short name, long name
    kData = 5,          // payload
    kEnumQuery = 6,     // application[16]
    kEnumAnswer = 7,    // session description
    kSessionFlags = 8,  // joining disabled u8, next id u32
    kRemove = 9,        // id u32
    kPlayerName = 10,   // short name, long name
    kMemberAdded = 11,  // host to members: id u32, address u32, listen port u16
    kKeepAlive = 12,    // nothing: the sender is still there
};

// Bytes read from one peer per service pass (one largest frame), so that
// every peer gets the same share of a pass and a peer sending at full speed
// cannot hold the others up.
constexpr u32 kReadBudget = kMaxFrame + 8;
constexpr int kAcceptsPerPass = 4;
// After a connection was refused the listening socket rests this long, so
// that a refused peer reconnecting in a tight loop costs a few accepts a
// second instead of a pass's worth every pass. Joiners wait in the backlog.
constexpr u64 kRefusalRestMs = 50;
// How long closing the session waits for queued sends to leave.
constexpr u32 kCloseFlushMs = 100;
constexpr u32 kFirstPlayerId = 1;
constexpr u32 kMaxName = 255;

u64 NowMs();

struct Writer {
    std::vector<u8> b;
    void U8(u8 v) { b.push_back(v); }
    void U16(u16 v) { U8(static_cast<u8>(v)), U8(static_cast<u8>(v >> 8)); }
    void U32(u32 v) { U16(static_cast<u16>(v)), U16(static_cast<u16>(v >> 16)); }
    void Bytes(const void* p, size_t n) { b.insert(b.end(), static_cast<const u8*>(p), static_cast<const u8*>(p) + n); }
    void Str(const std::string& s) {
        const size_t n = std::min<size_t>(s.size(), kMaxName);
        U16(static_cast<u16>(n));
        Bytes(s.data(), n);
    }
};

// Reads a body; every read checks what remains and sets `bad` instead of
// reading past the end.
struct Reader {
    const u8* p;
    u32 left;
    bool bad = false;
    bool Need(u32 n) {
        if (bad || left < n) bad = true;
        return !bad;
    }
    u8 U8() {
        if (!Need(1)) return 0;
        --left;
        return *p++;
    }
    u16 U16() {
        const u16 lo = U8();
        return static_cast<u16>(lo | (U8() << 8));
    }
    u32 U32() {
        const u32 lo = U16();
        return lo | (static_cast<u32>(U16()) << 16);
    }
    void Bytes(void* out, u32 n) {
        if (!Need(n)) return;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
    }
    std::string Str() {
        const u16 n = U16();
        if (n > kMaxName || !Need(n)) {
            bad = true;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return s;
    }
};

void SetNonBlocking(int fd);
void SetNoDelay(int fd);
sockaddr_in Address(u32 ip, u16 port);
// Writes the whole buffer, waiting up to 2 s for room.
bool WriteAll(int fd, const u8* data, size_t size);
std::vector<u8> Frame(u8 kind, const std::vector<u8>& body);
// Connects (blocking, up to waitMs) and returns the socket, -1 on failure.
int ConnectTo(u32 ip, u16 port, u32 waitMs);
// Reads one whole frame from a blocking-style wait; false on time-out, a
// closed socket or a frame over the limit.
bool ReadFrameWait(int fd, u8* kind, std::vector<u8>* body, u32 waitMs);
u16 EnvPort(const char* name, u16 fallback);

}  // namespace dplay::detail

namespace dplay {

struct Object::Member {
    u32 id = 0;
    u32 address = 0;  // IPv4 host order; 0 for the member reached as host
    u16 port = 0;
    bool created = false;
    std::string shortName, longName;
    // When this member learned of it (the seat time-out runs from then).
    u64 since = 0;
};

struct Object::Peer {
    int fd = -1;
    u32 id = 0;        // 0 until the peer has said who it is
    u32 address = 0;   // as seen on the socket
    std::vector<u8> in;
    // Frames not yet taken by the socket, from outAt on.
    std::vector<u8> out;
    size_t outAt = 0;
    // A send failed or the backlog passed its bound: dropped at the next pass.
    bool dead = false;
    // Bytes of this peer's messages in the receive queue.
    u32 queued = 0;
    // When the connection was taken (the session's clock); one that has not
    // said who it is within kHelloTimeoutMs is dropped.
    u64 since = 0;
    // A member's connection, on the session's clock: when its last whole
    // frame was read (or it became the member), and when the last frame to
    // it was queued.
    u64 heard = 0;
    u64 sent = 0;
    // A hello naming an id the host has not announced yet: the peer waits
    // (its later frames unread) until the host's announcement comes.
    u32 helloId = 0;
    u16 helloPort = 0;
    // Announced and taken as that member: its waiting frames are read at
    // the next pass.
    bool unparked = false;
    // Bytes received in the current one-second window; a peer past
    // kFloodBytesPerSecond is flooding and is disconnected.
    u64 windowStart = 0;
    u32 windowBytes = 0;
    bool flooding = false;
};

}  // namespace dplay
