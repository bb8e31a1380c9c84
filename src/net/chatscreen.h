// The chat window over the chat history: the large pop-up "Chat" (history,
// player list, line editor, send, whisper, ignore and complain) and the small
// in-game pop-up "ChatSmall" (line editor and send), which share the line
// being typed; and the program-wide keyboard hook that opens the window when
// a letter is typed during a network game.
#pragma once

#include "net/chatwindow.h"
#include "platform/basetypes.h"

class GSFont;
class GSHotspot;
class ProgInterface;
namespace net {
struct NetSession;
}

// The large form.
inline constexpr u32 kChatWindowId = 27300;
inline constexpr u32 kChatCloseId = 27301;
inline constexpr u32 kChatComplainId = 27302;
inline constexpr u32 kChatIgnoreId = 27303;
inline constexpr u32 kChatWhisperId = 27304;
inline constexpr u32 kChatSendId = 27305;
inline constexpr u32 kChatToSmallId = 27306;
inline constexpr u32 kChatPlayerListId = 27308;
inline constexpr u32 kChatListScrollId = 27309;
inline constexpr u32 kChatLineId = 27310;
inline constexpr u32 kChatHistoryScrollId = 27320;
// The small form.
inline constexpr u32 kChatSmallWindowId = 27311;
inline constexpr u32 kChatSmallCloseId = 27312;
inline constexpr u32 kChatSmallSendId = 27313;
inline constexpr u32 kChatToLargeId = 27314;
inline constexpr u32 kChatSmallLineId = 27315;
// The keyboard hook and the group of program-wide keyboard hooks.
inline constexpr u32 kChatKeyHookId = 27321;
inline constexpr u32 kKeyboardHookGroup = 999997;

// Opens the form the form flag names (large at first); a form already open
// is brought to the top.
void OpenChat();
// Closes the open form (the history stays).
void CloseChat();
bool ChatLargeOpen();
bool ChatSmallOpen();
// Whether the next OpenChat opens the large form.
bool ChatFormIsLarge();

// The forms' shared handler and their initialisers.
u32 ChatHandler(u32 id, u32 arg);
void InitChatLarge(ProgInterface* iface, const char* name);
void InitChatSmall(ProgInterface* iface, const char* name);

// Registers the keyboard hook once per network game; removing it again.
void ArmChatKeyHook();
void RemoveChatKeyHook();
// The hook's event routine: a letter typed during a network game, outside a
// modal dialog, goes to the line and opens the window.
u32 ChatKeyEvent(GSHotspot* hook, u32 flags);

// The history drawn into its control (the draw callback of 27307).
void DrawChatHistory(GSHotspot* history);

// While another panel holds the mouse: the open form's control under the
// mouse (searched in the form's group from its line editor on) gets the
// hover event and its cursor; the control hovered before gets a mouse-away
// event when the mouse has left it. The hovered control's id (0: none).
u32 ChatUpdateHover();

// The keys while a chat control has the focus: the arrows over the two
// scroll bars step them and, past their ends, move on to Close (up) or
// Ignore (down); every other key goes to the focus engine. Esc over either
// form's Close button reports it clicked.
i32 ChatFocusKey();

// Whether the large form is open with its window shown.
bool ChatLargeVisible();
// A chat line from network player `from` named `name`: dropped when the
// sender is ignored; while the large form is not in view it is also shown
// filtered as a 5000 ms notice ("%s: %s", or "Whispered From %s: %s");
// then it joins the history and sound 3135 plays. The notice goes through
// the session's game.
void ReceiveNetChatLine(const net::NetSession& s, const char* name, const char* text, i32 from, bool whispered);

// Rebuilds the chat's player rows from the session's table (players that
// left drop off the ignore list) and redraws the shown list.
void RefreshChatPlayers(const net::NetSession& s);
// Closes the forms, removes the hook, releases the font and shuts the chat
// history down.
void ShutdownChatWindow();

// What the chat window's forms keep: which form is in use, the control the
// pointer last hovered, the history's font and the keyboard hook.
struct ChatScreenState {
    bool formLarge = true;
    u32 hoverId = 0;
    GSFont* font = nullptr;
    GSHotspot* keyHook = nullptr;
};
