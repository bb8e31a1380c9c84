// Wire format between the lobby client library and the lobby service: frames
// of a u32 length (kind and body, at most 64 KiB), a one-byte kind and a body
// of little-endian fields. Every reader checks each length against what is
// left before it copies or allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lobby {

inline constexpr uint32_t kMaxFrame = 64 * 1024;  // kind + body
inline constexpr size_t kMaxName = 25;            // player names, as the game keeps them
inline constexpr size_t kMaxText = 255;           // chat and complaint texts
inline constexpr size_t kMaxToken = 255;
inline constexpr size_t kMaxRoom = 15;             // decimal room number
inline constexpr size_t kMaxProc = 63;
inline constexpr size_t kMaxDbInput = 1024;
inline constexpr uint32_t kMaxDbOutput = 4096;
inline constexpr uint32_t kMaxPlayers = 100;       // slots of a room
inline constexpr size_t kMaxOptions = 32;
inline constexpr size_t kMaxOptionText = 255;
inline constexpr size_t kPublicInfoSize = 117;
inline constexpr size_t kMaxGameMessage = kMaxFrame - 16;
inline constexpr int32_t kToEverybody = -1;

enum Kind : uint8_t {
    // client -> service
    kHello = 1,      // room, user, token
    kGame = 2,       // to (player number, or -1 for everybody), data
    kComplaint = 3,  // name, text
    kSetState = 4,   // a, b
    kDbExec = 5,     // request, procedure, input, output capacity
    kActivate = 6,   // number
    kBye = 7,
    kKeepAlive = 8,  // nothing: the connection is still in use
    // service -> client
    kWelcome = 64,   // number, wasRunning, slots, idle ms, players, options, public info
    kJoined = 65,    // number, name
    kLeft = 66,      // number
    kGameFrom = 67,  // from, data
    kChat = 68,      // kind, value, sender, text
    kDbResult = 69,  // request, status, output
    kKicked = 70,    // reason
};

// Reasons the service gives when it turns a connection away (kicked).
inline constexpr const char* kReasonBadRoom = "bad room";  // not a number of 1..999,999,999
inline constexpr const char* kReasonBadName = "bad name";
inline constexpr const char* kReasonNotAllowed = "not allowed";
inline constexpr const char* kReasonRoomClosed = "room closed";
inline constexpr const char* kReasonRoomFull = "room full";
inline constexpr const char* kReasonAddressFull = "too many connections from your address";
inline constexpr const char* kReasonServiceFull = "service full";

struct Player {
    uint32_t number = 0;
    std::string name;
};

// One decoded message of either direction; only the fields of its kind are set.
struct Message {
    uint8_t kind = 0;
    std::string room, user, token;         // hello
    int32_t to = 0;                        // game
    uint32_t number = 0;                   // game-from sender, joined, left, activate, welcome
    std::vector<uint8_t> data;             // game, db input / output, public info
    std::string name, text;                // complaint, chat sender/text, kicked reason
    uint32_t a = 0, b = 0;                 // set-state; chat kind (a) and value (b)
    uint32_t request = 0;                  // db exec / result
    std::string proc;
    uint32_t outCap = 0;
    int32_t status = 0;
    uint8_t wasRunning = 0;
    uint32_t slots = 0;
    uint32_t idleMs = 0;                   // welcome: a joined connection silent this long is dropped (0: never)
    std::vector<Player> players;
    std::vector<std::pair<std::string, std::string>> options;
};

// Builds the frame (length, kind, body) of a message. The fields must keep
// within the limits above; Encode cuts texts that do not.
std::vector<uint8_t> Encode(const Message& m);

// Decodes one body of the given kind. False when the kind is unknown, a field
// runs past the body, a length or value is out of range, or bytes are left over.
bool Decode(uint8_t kind, const uint8_t* body, size_t size, Message& out);

// Collects bytes from a stream and hands out whole frames.
class FrameReader {
public:
    enum class Result { kFrame, kNeedMore, kBad };
    // Appends received bytes. False when the buffer would pass two frames'
    // worth (the peer sends faster than it is read).
    bool Feed(const uint8_t* bytes, size_t size);
    // The next frame's kind and body; kBad when its length is 0 or over kMaxFrame
    // (the stream cannot be trusted after that).
    Result Next(uint8_t& kind, std::vector<uint8_t>& body);

private:
    std::vector<uint8_t> buf_;
    size_t start_ = 0;
};

}  // namespace lobby
