// The network chat: the shared history (32000 bytes, at most 100 wrapped
// lines in four colours), the line being typed, the ignore list and the
// player-list rows, and what the chat window's buttons do with them.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

class GSFont;
namespace net {
struct NetSession;
}

inline constexpr u32 kChatBufferSize = 32000;
inline constexpr i32 kChatMaxLines = 100;
inline constexpr u32 kChatLineSize = 255;      // the line being typed, with its zero
inline constexpr u32 kChatReceivedMax = 255;   // received texts are cut to this many bytes
inline constexpr i32 kChatMaxIgnored = 100;
inline constexpr i32 kChatMaxRows = 100;
inline constexpr u32 kChatRowSize = 32;

// Colours of history lines (indices into ChatState::colours).
enum ChatColour { kChatOwn = 0, kChatWhisperIn = 1, kChatOwnWhisper = 2, kChatPublicIn = 3 };

struct ChatPlayer {
    i32 id;
    std::string name;
};

// A session's player table in order (at most 100 rows) as the chat lists it.
std::vector<ChatPlayer> SessionChatPlayers(const net::NetSession& s);

struct ChatState {
    char* buffer = nullptr;  // kChatBufferSize bytes while the chat exists
    i32 lineCount = 0;
    i32 lineStart[kChatMaxLines];  // offsets into buffer, -1 for none
    u8 lineColour[kChatMaxLines];
    i32 topLine = 0;
    i32 visibleLines = 5;
    bool scrollToNewest = false;
    u8 colours[4] = {0, 0, 0, 0};  // palette indices of the four colours
    i32 historyWidth = 0;          // width of the history control (0: none)
    GSFont* font = nullptr;
    char line[kChatLineSize] = {};
    i32 ignored[kChatMaxIgnored] = {};  // 0 ends the list
    struct Row {
        i32 id;
        std::string text;
    };
    std::vector<Row> rows;
};
ChatState& Chat();

// Creates the buffer (clearing the ignore list) and loads the word list when
// there is no buffer yet. Whether the buffer exists.
bool InitChatBuffer();
// Frees the buffer, the word list and the line tables.
void ShutdownChat();

// The large chat window's history list, which shows the lines.
inline constexpr u32 kChatHistoryId = 27307;
// Asks the history list to be drawn again (nothing while the window is closed).
void RedrawChatHistory();

// Appends prefix and text as one message in a colour (kChatOwn..kChatPublicIn),
// dropping the oldest lines, ten at a time, until it fits; the history list
// is drawn again.
void AppendChatLine(const char* prefix, const char* text, ChatColour colour);

// A line received from a player of the session: cut to 255 bytes, filtered,
// prefixed with the sender's name (and its id when another player has the
// same name). 0 when no buffer can be made.
i32 ReceiveChatText(const net::NetSession& s, const char* text, i32 senderId, bool whispered);

bool IsPlayerIgnored(i32 id);
// Rebuilds the player-list rows from the table; ids no longer in it leave the ignore list.
void RefreshChatPlayerList(const std::vector<ChatPlayer>& table);

// The buttons, with the selected rows (indices into Chat().rows).
void ChatSendPublic();
void ChatWhisper(const std::vector<i32>& selected);
void ChatToggleIgnore(const std::vector<i32>& selected);
void ChatComplain(const std::vector<i32>& selected);
// A letter typed outside the window: appended to the line (at most 254 characters).
void ChatTypeLetter(char letter);

// The text of history line n (up to the next line's start), for drawing and tests.
std::string ChatHistoryLine(i32 n);
