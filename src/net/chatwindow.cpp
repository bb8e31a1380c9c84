// The network chat's history, player list and button actions.
#include "net/chatwindow.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "applib/hotspot.h"
#include "applib/textcontrol.h"
#include "base/strings.h"
#include "net/netgame.h"
#include "net/netsession.h"
#include "net/wordfilter.h"

void RedrawChatHistory() {
    if (GSHotspot* h = FindHotspot(kChatHistoryId, 0)) AskRedraw(h);
}

std::vector<ChatPlayer> SessionChatPlayers(const net::NetSession& s) {
    std::vector<ChatPlayer> out;
    if (!s.players) return out;
    for (const net::NetPlayerEntry& e : *s.players) {
        if (e.id == 0) break;
        out.push_back({static_cast<i32>(e.id), e.name});
    }
    return out;
}

ChatState& Chat() {
    static ChatState state;
    return state;
}

namespace {

constexpr const char* kIgnoredMark = "(I)";

// The chat's message boxes are texts of group 16.
constexpr u32 kChatTextGroup = 16;

i32 LocalPlayerId() { return static_cast<i32>(net::gNet.localId); }

// mode 0 public (to 0), 1 whispered to `to`, 2 complaint about `to`.
void Send(const char* text, i32 mode, i32 to) { net::SendChatText(net::gNet, static_cast<u32>(to), mode, text); }

void ClearLineTables(ChatState& c) {
    for (i32 i = 0; i < kChatMaxLines; ++i) {
        c.lineStart[i] = -1;
        c.lineColour[i] = c.colours[kChatOwn];
    }
    c.lineCount = 0;
    c.topLine = 0;
}

// Starts of the wrapped lines of `msg` (offsets into it).
std::vector<i32> WrapMessage(const ChatState& c, const char* msg) {
    std::unique_ptr<GSTextControl> control;
    if (c.font) {
        auto f = std::make_unique<GSFontTextControl>(msg, 9);
        f->font = c.font;
        control = std::move(f);
    } else {
        control = std::make_unique<GSTextControl>(msg, 9);
    }
    control->x = 4;
    control->y = 4;
    control->width = c.historyWidth > 0 ? c.historyWidth - 4 : 299;
    control->height = 999999;
    GSTextLayout::Build(control.get());
    const GSTextLayout& layout = TextLayout();
    std::vector<i32> starts;
    for (i32 i = 0; i < layout.count; ++i)
        if (layout.lines[i]) starts.push_back(static_cast<i32>(layout.lines[i] - msg));
    if (starts.empty()) starts.push_back(0);
    return starts;
}

// Drops the oldest lines: up to ten, all of them when no later line exists.
void DropOldest(ChatState& c) {
    i32 k = c.lineCount > 10 ? 10 : c.lineCount - 1;
    while (k > 0 && c.lineStart[k] < 0) --k;
    if (k <= 0) {  // one line left: nothing later to keep
        std::memset(c.buffer, 0, kChatBufferSize);
        ClearLineTables(c);
        return;
    }
    const i32 from = c.lineStart[k];
    const size_t used = std::strlen(c.buffer);
    std::memmove(c.buffer, c.buffer + from, used - static_cast<size_t>(from));
    std::memset(c.buffer + used - from, 0, kChatBufferSize - (used - static_cast<size_t>(from)));
    for (i32 i = 0; i + k < kChatMaxLines; ++i) {
        c.lineStart[i] = c.lineStart[i + k] < 0 ? -1 : c.lineStart[i + k] - from;
        c.lineColour[i] = c.lineColour[i + k];
    }
    for (i32 i = kChatMaxLines - k; i < kChatMaxLines; ++i) {
        c.lineStart[i] = -1;
        c.lineColour[i] = c.colours[kChatOwn];
    }
    c.lineCount -= k;
    c.topLine = c.topLine > k ? c.topLine - k : 0;
}

bool SameNameElsewhere(const std::vector<ChatPlayer>& table, i32 id, const std::string& name) {
    for (const ChatPlayer& p : table)
        if (p.id != id && StrICompare(p.name.c_str(), name.c_str()) == 0) return true;
    return false;
}

std::string RowName(const std::string& row) {
    return row.rfind(kIgnoredMark, 0) == 0 ? row.substr(std::strlen(kIgnoredMark)) : row;
}

}  // namespace

bool InitChatBuffer() {
    ChatState& c = Chat();
    if (!c.buffer) {
        std::memset(c.ignored, 0, sizeof c.ignored);
        c.buffer = new (std::nothrow) char[kChatBufferSize]();
        ClearLineTables(c);
        c.scrollToNewest = false;
    }
    // Tried again with every line until it is in: a list that could not be
    // read once must not leave the filter off for the rest of the game.
    if (c.buffer) LoadChatWordList();
    return c.buffer != nullptr;
}

void ShutdownChat() {
    ChatState& c = Chat();
    UnloadChatWordList();
    delete[] c.buffer;
    c.buffer = nullptr;
    ClearLineTables(c);
    c.rows.clear();
}

void AppendChatLine(const char* prefix, const char* text, ChatColour colour) {
    ChatState& c = Chat();
    if (!InitChatBuffer()) return;
    std::string msg = std::string(prefix ? prefix : "") + (text ? text : "");
    if (msg.size() > kChatBufferSize / 2) msg.resize(kChatBufferSize / 2);
    std::vector<i32> starts = WrapMessage(c, msg.c_str());
    const i32 n = static_cast<i32>(starts.size());
    // Dropped until the message fits: one pass of ten lines need not free enough.
    while (c.lineCount > 0 && (std::strlen(c.buffer) + 1 + msg.size() >= kChatBufferSize ||
                               c.lineCount + n > kChatMaxLines))
        DropOldest(c);
    const bool wasLastPage = c.topLine >= c.lineCount - c.visibleLines;
    size_t at = std::strlen(c.buffer);
    if (at > 0) c.buffer[at++] = '\n';
    std::memcpy(c.buffer + at, msg.c_str(), msg.size() + 1);
    for (i32 i = 0; i < n && c.lineCount < kChatMaxLines; ++i) {
        c.lineColour[c.lineCount] = c.colours[colour];
        c.lineStart[c.lineCount] = static_cast<i32>(at) + starts[static_cast<size_t>(i)];
        ++c.lineCount;
    }
    if (wasLastPage || colour == kChatOwn || colour == kChatOwnWhisper) {
        c.scrollToNewest = true;
        c.topLine = c.lineCount > c.visibleLines ? c.lineCount - c.visibleLines : 0;
    }
    RedrawChatHistory();
}

std::string ChatHistoryLine(i32 n) {
    const ChatState& c = Chat();
    if (!c.buffer || n < 0 || n >= c.lineCount || c.lineStart[n] < 0) return {};
    const char* begin = c.buffer + c.lineStart[n];
    const char* end = n + 1 < kChatMaxLines && c.lineStart[n + 1] >= 0 ? c.buffer + c.lineStart[n + 1]
                                                                      : begin + std::strlen(begin);
    std::string s(begin, end);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

i32 ReceiveChatText(const net::NetSession& s, const char* text, i32 senderId, bool whispered) {
    if (!InitChatBuffer()) return 0;
    char cut[kChatReceivedMax + 1];
    std::snprintf(cut, sizeof cut, "%s", text ? text : "");
    FilterChatText(cut);
    std::vector<ChatPlayer> table = SessionChatPlayers(s);
    std::string name;
    for (const ChatPlayer& p : table)
        if (p.id == senderId) name = p.name;
    std::string prefix = std::string(whispered ? "(Whispered from " : "(") + name + "): ";
    if (SameNameElsewhere(table, senderId, name)) {
        char idText[32];
        std::snprintf(idText, sizeof idText, "(%d)): ", senderId);
        prefix = prefix.substr(0, prefix.rfind(')')) + idText;
    }
    AppendChatLine(prefix.c_str(), cut, whispered ? kChatWhisperIn : kChatPublicIn);
    return 1;
}

bool IsPlayerIgnored(i32 id) {
    const ChatState& c = Chat();
    for (i32 i = 0; i < kChatMaxIgnored && c.ignored[i] != 0; ++i)
        if (c.ignored[i] == id) return true;
    return false;
}

void RefreshChatPlayerList(const std::vector<ChatPlayer>& table) {
    ChatState& c = Chat();
    i32 kept = 0;
    for (i32 i = 0; i < kChatMaxIgnored && c.ignored[i] != 0; ++i) {
        bool present = false;
        for (const ChatPlayer& p : table) present = present || p.id == c.ignored[i];
        if (present) c.ignored[kept++] = c.ignored[i];
    }
    for (i32 i = kept; i < kChatMaxIgnored; ++i) c.ignored[i] = 0;
    c.rows.clear();
    for (const ChatPlayer& p : table) {
        if (p.name.empty() || static_cast<i32>(c.rows.size()) >= kChatMaxRows) break;
        std::string row = (IsPlayerIgnored(p.id) ? kIgnoredMark : "") + p.name;
        if (SameNameElsewhere(table, p.id, p.name)) row += "(" + std::to_string(p.id) + ")";
        if (row.size() > kChatRowSize - 1) row.resize(kChatRowSize - 1);
        c.rows.push_back({p.id, row});
    }
}

void ChatSendPublic() {
    ChatState& c = Chat();
    if (!c.line[0]) return;
    Send(c.line, 0, 0);
    AppendChatLine("> ", c.line, kChatOwn);
    c.line[0] = 0;
}

void ChatWhisper(const std::vector<i32>& selected) {
    ChatState& c = Chat();
    if (selected.empty()) return net::ShowGameTextMessage(kChatTextGroup, 0);
    for (i32 r : selected)
        if (r >= 0 && r < static_cast<i32>(c.rows.size())) Send(c.line, 1, c.rows[r].id);
    std::string echo = "(whispered): ";
    if (selected.size() == 1 && selected[0] >= 0 && selected[0] < static_cast<i32>(c.rows.size()))
        echo = "(whispered to " + RowName(c.rows[selected[0]].text) + "): ";
    AppendChatLine(echo.c_str(), c.line, kChatOwnWhisper);
    c.line[0] = 0;
}

void ChatToggleIgnore(const std::vector<i32>& selected) {
    ChatState& c = Chat();
    if (selected.empty()) return net::ShowGameTextMessage(kChatTextGroup, 0);
    const i32 local = LocalPlayerId();
    for (i32 r : selected) {
        if (r < 0 || r >= static_cast<i32>(c.rows.size())) break;
        ChatState::Row& row = c.rows[r];
        std::string name = RowName(row.text);
        if (row.id == -1 || row.id == local) break;
        i32 at = -1, end = 0;
        while (end < kChatMaxIgnored && c.ignored[end] != 0) {
            if (c.ignored[end] == row.id) at = end;
            ++end;
        }
        if (at >= 0) {
            for (i32 i = at; i + 1 < kChatMaxIgnored; ++i) c.ignored[i] = c.ignored[i + 1];
            c.ignored[kChatMaxIgnored - 1] = 0;
            row.text = name;
        } else if (end < kChatMaxIgnored) {
            c.ignored[end] = row.id;
            row.text = (kIgnoredMark + name).substr(0, kChatRowSize - 1);
        }
    }
}

void ChatComplain(const std::vector<i32>& selected) {
    ChatState& c = Chat();
    if (selected.empty()) return net::ShowGameTextMessage(kChatTextGroup, 1);
    if (selected.size() > 1) return net::ShowGameTextMessage(kChatTextGroup, 2);
    if (!c.line[0]) return net::ShowGameTextMessage(kChatTextGroup, 3);
    i32 r = selected[0];
    if (r < 0 || r >= static_cast<i32>(c.rows.size())) return;
    if (c.rows[r].id != LocalPlayerId()) Send(c.line, 2, c.rows[r].id);
    c.line[0] = 0;
}

void ChatTypeLetter(char letter) {
    ChatState& c = Chat();
    size_t n = std::strlen(c.line);
    if (n >= kChatLineSize - 1) return;
    c.line[n] = letter;
    c.line[n + 1] = 0;
}
