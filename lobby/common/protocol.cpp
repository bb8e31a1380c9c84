// Frame and message coding of the lobby protocol.
#include "common/protocol.h"

#include <cstring>

namespace lobby {

namespace {

// Turns a Message into a length-prefixed frame and back, and cuts a received byte stream into such
// frames. Encode appends the fields through Writer and Decode takes them back in the same order
// through Reader, so the two switches have to change together. On the receiving side bytes go in
// through FrameReader::Feed, and Next hands out a kind and body in the form Decode takes.
// Oversized fields are cut when encoding but refused when decoding.
class Writer {
public:
    void U8(uint8_t v) { out.push_back(v); }
    void U32(uint32_t v) {
        // Shifts put the low byte first whatever the host's byte order: 0x01020304 goes out as 04
        // 03 02 01.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The length prefix has two bytes, so `max` must not exceed 65535. It holds the length after
    // the cut: a 30-byte name with a `max` of 25 goes out as 19 00 and 25 bytes.
    void Str(const std::string& s, size_t max) {
        size_t n = s.size() < max ? s.size() : max;
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void Blob(const std::vector<uint8_t>& b, size_t max) {
        size_t n = b.size() < max ? b.size() : max;
        U32(static_cast<uint32_t>(n));
        out.insert(out.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::vector<uint8_t> out;
};

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool U8(uint8_t& v) {
        // pos_ does not pass n_, so this unsigned difference cannot wrap. The other reads depend
        // on the same invariant and advance pos_ after their check.
        if (n_ - pos_ < 1) return false;
        v = p_[pos_++];
        return true;
    }
    bool U32(uint32_t& v) {
        if (n_ - pos_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u;
        if (!U32(u)) return false;
        // Keeps the bit pattern: FF FF FF FF comes back as -1, which is how kToEverybody travels.
        v = static_cast<int32_t>(u);
        return true;
    }
    // A text of at most `max` bytes without zero bytes (they would cut it short
    // where the game copies it as a C string).
    bool Str(std::string& s, size_t max) {
        if (n_ - pos_ < 2) return false;
        size_t len = p_[pos_] | (static_cast<size_t>(p_[pos_ + 1]) << 8);
        pos_ += 2;
        // The prefix is already consumed when this fails, so a Reader is of no use after a false.
        // The && chains in Decode stop at the first one.
        if (len > max || n_ - pos_ < len) return false;
        if (std::memchr(p_ + pos_, 0, len)) return false;
        s.assign(reinterpret_cast<const char*>(p_ + pos_), len);
        pos_ += len;
        return true;
    }
    bool Blob(std::vector<uint8_t>& b, size_t max) {
        uint32_t len;
        if (!U32(len)) return false;
        if (len > max || n_ - pos_ < len) return false;
        b.assign(p_ + pos_, p_ + pos_ + len);
        pos_ += len;
        return true;
    }
    bool Done() const { return pos_ == n_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

}  // namespace

std::vector<uint8_t> Encode(const Message& m) {
    Writer w;
    // Holds the place of the length, which is filled in once the body's size is known.
    w.U32(0);
    w.U8(m.kind);
    switch (m.kind) {
    case kHello: w.Str(m.room, kMaxRoom); w.Str(m.user, kMaxName); w.Str(m.token, kMaxToken); break;
    // kMaxGameMessage leaves room for what surrounds the data: 1 (kind) + 4 (to) + 4 (length) +
    // 65520 = 65529 bytes, within kMaxFrame.
    case kGame: w.U32(static_cast<uint32_t>(m.to)); w.Blob(m.data, kMaxGameMessage); break;
    case kComplaint: w.Str(m.name, kMaxName); w.Str(m.text, kMaxText); break;
    case kSetState: w.U32(m.a); w.U32(m.b); break;
    case kDbExec:
        w.U32(m.request); w.Str(m.proc, kMaxProc); w.Blob(m.data, kMaxDbInput); w.U32(m.outCap);
        break;
    case kActivate: case kLeft: w.U32(m.number); break;
    case kBye: case kKeepAlive: break;
    case kWelcome: {
        w.U32(m.number); w.U8(m.wasRunning); w.U32(m.slots); w.U32(m.idleMs);
        // The count is cut before it is written, so it matches the entries that follow; players
        // past the hundredth are left out.
        size_t np = m.players.size() < kMaxPlayers ? m.players.size() : kMaxPlayers;
        w.U32(static_cast<uint32_t>(np));
        for (size_t i = 0; i < np; ++i) { w.U32(m.players[i].number); w.Str(m.players[i].name, kMaxName); }
        size_t no = m.options.size() < kMaxOptions ? m.options.size() : kMaxOptions;
        w.U32(static_cast<uint32_t>(no));
        for (size_t i = 0; i < no; ++i) {
            w.Str(m.options[i].first, kMaxOptionText); w.Str(m.options[i].second, kMaxOptionText);
        }
        // Blob cuts but does not pad, and Decode accepts exactly kPublicInfoSize bytes, so shorter
        // data makes a frame that the receiver refuses.
        w.Blob(m.data, kPublicInfoSize);
        break;
    }
    case kJoined: w.U32(m.number); w.Str(m.name, kMaxName); break;
    case kGameFrom: w.U32(m.number); w.Blob(m.data, kMaxGameMessage); break;
    case kChat: w.U32(m.a); w.U32(m.b); w.Str(m.name, kMaxName); w.Str(m.text, kMaxText); break;
    case kDbResult: w.U32(m.request); w.U32(static_cast<uint32_t>(m.status)); w.Blob(m.data, kMaxDbOutput); break;
    case kKicked: w.Str(m.text, kMaxText); break;
    default: break;
    }
    // The length leaves out its own four bytes: kJoined with the name "Bob" has 1 + 4 + 2 + 3 =
    // 10, in a frame of 14 bytes.
    uint32_t len = static_cast<uint32_t>(w.out.size() - 4);
    for (int i = 0; i < 4; ++i) w.out[i] = static_cast<uint8_t>(len >> (8 * i));
    return w.out;
}

bool Decode(uint8_t kind, const uint8_t* body, size_t size, Message& m) {
    // Drops whatever an earlier use left in `m`. For that reason `body` must not point into
    // m.data.
    m = Message{};
    m.kind = kind;
    Reader r(body, size);
    bool ok = false;
    switch (kind) {
    case kHello: ok = r.Str(m.room, kMaxRoom) && r.Str(m.user, kMaxName) && r.Str(m.token, kMaxToken); break;
    case kGame: ok = r.I32(m.to) && r.Blob(m.data, kMaxGameMessage) && m.to >= kToEverybody; break;
    case kComplaint: ok = r.Str(m.name, kMaxName) && r.Str(m.text, kMaxText); break;
    case kSetState: ok = r.U32(m.a) && r.U32(m.b); break;
    case kDbExec:
        ok = r.U32(m.request) && r.Str(m.proc, kMaxProc) && r.Blob(m.data, kMaxDbInput) && r.U32(m.outCap) &&
             m.outCap <= kMaxDbOutput;
        break;
    case kActivate: case kLeft: ok = r.U32(m.number) && m.number < kMaxPlayers; break;
    case kBye: case kKeepAlive: ok = true; break;
    case kWelcome: {
        uint32_t np = 0, no = 0;
        ok = r.U32(m.number) && r.U8(m.wasRunning) && r.U32(m.slots) && r.U32(m.idleMs) && r.U32(np) &&
             m.number < kMaxPlayers &&
             m.wasRunning <= 1 && m.slots <= kMaxPlayers && np <= kMaxPlayers;
        // np is at most kMaxPlayers here, and `ok` ends the loop at the first bad entry, so a
        // false count costs no more than the bytes present.
        for (uint32_t i = 0; ok && i < np; ++i) {
            Player p;
            ok = r.U32(p.number) && r.Str(p.name, kMaxName) && p.number < kMaxPlayers;
            if (ok) m.players.push_back(std::move(p));
        }
        ok = ok && r.U32(no) && no <= kMaxOptions;
        for (uint32_t i = 0; ok && i < no; ++i) {
            std::pair<std::string, std::string> kv;
            ok = r.Str(kv.first, kMaxOptionText) && r.Str(kv.second, kMaxOptionText);
            if (ok) m.options.push_back(std::move(kv));
        }
        // Blob sets the upper bound and the comparison the lower one, so the size must match
        // exactly.
        ok = ok && r.Blob(m.data, kPublicInfoSize) && m.data.size() == kPublicInfoSize;
        break;
    }
    case kJoined: ok = r.U32(m.number) && r.Str(m.name, kMaxName) && m.number < kMaxPlayers; break;
    case kGameFrom: ok = r.U32(m.number) && r.Blob(m.data, kMaxGameMessage) && m.number < kMaxPlayers; break;
    case kChat: ok = r.U32(m.a) && r.U32(m.b) && r.Str(m.name, kMaxName) && r.Str(m.text, kMaxText); break;
    case kDbResult: ok = r.U32(m.request) && r.I32(m.status) && r.Blob(m.data, kMaxDbOutput); break;
    case kKicked: ok = r.Str(m.text, kMaxText); break;
    default: ok = false; break;
    }
    // A kBye body with one byte in it fails here, although its case set `ok`.
    return ok && r.Done();
}

bool FrameReader::Feed(const uint8_t* bytes, size_t size) {
    if (start_ > 0 && start_ == buf_.size()) {
        buf_.clear();
        start_ = 0;
    }
    // Counts unread bytes, not the consumed ones before start_: up to 131080 may wait. On false
    // nothing of this chunk is stored.
    if (buf_.size() - start_ + size > 2 * (kMaxFrame + 4)) return false;
    // Consumed bytes are moved out once they exceed 64 KiB, so that small frames do not each shift
    // the rest of the buffer.
    if (start_ > kMaxFrame) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buf_.insert(buf_.end(), bytes, bytes + size);
    return true;
}

FrameReader::Result FrameReader::Next(uint8_t& kind, std::vector<uint8_t>& body) {
    size_t avail = buf_.size() - start_;
    if (avail < 4) return Result::kNeedMore;
    const uint8_t* p = buf_.data() + start_;
    uint32_t len = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    // Tested before waiting for the body, so a bad length shows after four bytes. Nothing is
    // consumed, so later calls return kBad too.
    if (len == 0 || len > kMaxFrame) return Result::kBad;
    if (avail - 4 < len) return Result::kNeedMore;
    kind = p[4];
    // `len` includes the kind at p[4], so the body has len - 1 bytes; a length of 1 gives an empty
    // body.
    body.assign(p + 5, p + 4 + len);
    start_ += 4 + len;
    return Result::kFrame;
}

}  // namespace lobby
