// The chat window's two forms, its history drawing and the keyboard hook.
#include "net/chatscreen.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/buffer.h"
#include "applib/font.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "net/chatwindow.h"
#include "net/netscreens.h"
#include "net/netsession.h"
#include "net/wordfilter.h"
#include "platform/win/user.h"
#include "sound/soundstate.h"


namespace {

constexpr u32 kChatNoticeMs = 5000;
constexpr i32 kChatLineSound = 3135;

constexpr u32 kEscKey = 27;
constexpr u32 kUpKey = 38;
constexpr u32 kDownKey = 40;
constexpr u32 kChatFocusFlags = 0x3D00;

// The chat's part of the network screens' state.
ChatScreenState& gChat = net::gNetScreens.chat;

// The chat's keyboard focus, asked while a control of either form has it.
TabProcess gChatTabs(ChatFocusKey, 0, 0, kChatWindowId, kChatHistoryScrollId);

// The palette colours of the four line kinds: own, whisper received, own
// whisper, public received.
constexpr u8 kLineRgb[4][3] = {{0, 1, 0}, {255, 0, 0}, {0, 128, 128}, {0, 0, 128}};

bool NetworkGameRunning() { return gSession.network.inProgress && net::gNet.localId != 0; }

bool OnlineService() { return net::gNet.comm && net::gNet.comm->ProviderType() == net::kProviderOnline; }

bool Open(u32 id) { return FindHotspot(id, 0) != nullptr; }

bool EnterPressed(u32 arg) { return !(arg & (GSEV_ACTIVATE | GSEV_DEACTIVATE)) && gInput.keyCode == 13; }

MyStringListBox* ListBox(u32 id) { return dynamic_cast<MyStringListBox*>(FindButton(id)); }

std::vector<i32> SelectedRows() {
    std::vector<i32> rows;
    MyStringListBox* list = ListBox(kChatPlayerListId);
    if (!list) return rows;
    for (i32 i = 0; i < static_cast<i32>(Chat().rows.size()); ++i)
        if (list->IsRowSelected(i) == 1) rows.push_back(i);
    return rows;
}

// The pointer is into the row's own string and is good only until the rows change.
const char* PlayerRowText(i32 row) {
    const ChatState& c = Chat();
    return row >= 0 && row < static_cast<i32>(c.rows.size()) ? c.rows[static_cast<size_t>(row)].text.c_str() : nullptr;
}

i32 FindPlayerRow(const char* text) {
    const ChatState& c = Chat();
    for (size_t i = 0; i < c.rows.size(); ++i)
        if (text && c.rows[i].text == text) return static_cast<i32>(i);
    return -1;
}

void ShowPlayerRows() {
    MyStringListBox* list = ListBox(kChatPlayerListId);
    if (!list) return;
    list->rowCount = static_cast<i32>(Chat().rows.size());
    // A list that shrank below its top row starts again at 0, as when 3 rows remain and the top
    // was row 5.
    if (list->topRow >= list->rowCount) list->topRow = 0;
    AskRedraw(list);
}

// Both editors show the one line in Chat(), which other code changes behind them, so the caret
// goes to the text's end with nothing selected; a caret kept from before could lie past the end of
// a shorter text.
void RedrawEditors() {
    for (u32 id : {kChatLineId, kChatSmallLineId})
        if (auto* edit = dynamic_cast<MyEditButton*>(FindButton(id))) {
            edit->caret = edit->anchor = static_cast<i32>(std::strlen(Chat().line));
            AskRedraw(edit);
        }
}

}  // namespace

bool ChatLargeOpen() { return Open(kChatWindowId); }
bool ChatSmallOpen() { return Open(kChatSmallWindowId); }
bool ChatFormIsLarge() { return gChat.formLarge; }

// Keeps to one form at a time: an open one is only raised. Otherwise formLarge, which outlives the
// window, picks the form last used.
void OpenChat() {
    if (ChatLargeOpen() || ChatSmallOpen()) {
        BringControlWindowToTop(ChatLargeOpen() ? kChatWindowId : kChatSmallWindowId);
        return;
    }
    InitChatBuffer();
    if (gChat.formLarge) {
        OpenVolume("Chat.gsv", 1);
        OpenPopupInterface("Chat.gsi", ChatHandler, InitChatLarge, nullptr);
    } else {
        OpenVolume("ChatSmall.gsv", 1);
        OpenPopupInterface("ChatSmall.gsi", ChatHandler, InitChatSmall, nullptr);
    }
}

void CloseChat() {
    if (ChatLargeOpen()) ClosePopupInterface(kChatWindowId);
    if (ChatSmallOpen()) ClosePopupInterface(kChatSmallWindowId);
}

// Runs as the large form opens and ties its controls to Chat(): the editor to the line, the two
// lists to the player rows and the history by callbacks. That state outlives the form, so
// half-typed text and earlier lines are there again.
void InitChatLarge(ProgInterface*, const char*) {
    ChatState& c = Chat();
    // gChat keeps the font and loads it once; Chat() only borrows it until ShutdownChatWindow.
    if (!gChat.font) gChat.font = LoadFont("CHAT.GSF");
    c.font = gChat.font;
    gChat.formLarge = true;
    GSPalette palette("Chat.pal");
    for (int i = 0; i < 4; ++i) c.colours[i] = static_cast<u8>(palette.FindNearest(kLineRgb[i], 1, 255));
    for (i32 i = c.lineCount; i < kChatMaxLines; ++i) c.lineColour[i] = c.colours[kChatOwn];
    SetEditBuffer(kChatLineId, c.line, static_cast<i32>(kChatLineSize));
    RedrawEditors();
    SetActiveHotspot(kChatLineId, 0);
    if (MyStringListBox* list = ListBox(kChatPlayerListId)) {
        list->rowTextCallback = PlayerRowText;
        list->findRowCallback = FindPlayerRow;
        list->multiSelect = 1;
        list->pageRows = 5;
    }
    if (MyStringListBox* history = ListBox(kChatHistoryId)) {
        c.historyWidth = history->width;
        history->drawCallback = DrawChatHistory;
        // The text is built anew for each call, so a static string holds it; the pointer is good
        // until the next call.
        history->rowTextCallback = [](i32 n) -> const char* {
            static std::string line;
            line = ChatHistoryLine(n);
            return line.c_str();
        };
        history->rowCount = c.lineCount;
        history->pageRows = c.visibleLines;
    }
    c.scrollToNewest = true;
    if (!OnlineService()) SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, kChatComplainId, 0);
    ArmChatKeyHook();
    RefreshChatPlayers(net::gNet);
}

void InitChatSmall(ProgInterface*, const char*) {
    gChat.formLarge = false;
    SetEditBuffer(kChatSmallLineId, Chat().line, static_cast<i32>(kChatLineSize));
    RedrawEditors();
    SetActiveHotspot(kChatSmallLineId, 0);
    ArmChatKeyHook();
}

// Serves both forms and hands arg back unchanged. An empty line is not sent. After sending, the
// small form closes while the large one stays.
u32 ChatHandler(u32 id, u32 arg) {
    ChatState& c = Chat();
    // The line editors also report getting and losing the keys and clicks
    // into them: only Enter sends.
    if ((id == kChatLineId || id == kChatSmallLineId) && !EnterPressed(arg)) return arg;
    switch (id) {
        case kChatCloseId:
        case kChatSmallCloseId: ClosePopupInterface(id); break;
        case kChatSendId:
        case kChatLineId:
        case kChatSmallSendId:
        case kChatSmallLineId:
            if (!c.line[0]) break;
            ChatSendPublic();
            RedrawEditors();
            RedrawChatHistory();
            if (id == kChatSmallSendId || id == kChatSmallLineId) ClosePopupInterface(kChatSmallWindowId);
            break;
        case kChatWhisperId:
            ChatWhisper(SelectedRows());
            RedrawEditors();
            RedrawChatHistory();
            break;
        case kChatIgnoreId:
            ChatToggleIgnore(SelectedRows());
            ShowPlayerRows();
            break;
        case kChatComplainId:
            ChatComplain(SelectedRows());
            RedrawEditors();
            break;
        case kChatToSmallId:
        case kChatToLargeId:
            // The order matters: OpenChat would only raise a form still open, and it chooses the
            // new one by formLarge.
            ClosePopupInterface(id);
            gChat.formLarge = id == kChatToLargeId;
            OpenChat();
            break;
        default: break;
    }
    return arg;
}

// Draws the lines that fit and settles the scroll position for the list and its scroll bar. The
// buffer's clip, colour and filled flag are put back as found.
void DrawChatHistory(GSHotspot* h) {
    auto* list = dynamic_cast<MyStringListBox*>(h);
    GSBuffer* b = h->buffer;
    ChatState& c = Chat();
    if (!list || !b) return;
    GSRect clip{};
    b->GetClipRect(&clip);
    b->SetClipRect(h->x, h->y, h->width, h->height);
    const u32 oldColour = b->SetColor(static_cast<u32>(list->backColour >= 0 ? list->backColour : 0));
    const u32 oldFlags = b->SetFlags(GSBUF_FILLED);
    GSRect area{h->x, h->y, h->width, h->height};
    b->DrawRect(&area);
    if (!(oldFlags & GSBUF_FILLED)) b->ClearFlags(GSBUF_FILLED);
    const i32 lineHeight = c.font ? c.font->GetMaxHeight() : 0;
    // With a height of 120 and lines of 14, 8 lines fit; a history of 30 then has its last top
    // line at 22. Without a font one line is assumed, which avoids dividing by zero.
    const i32 visible = lineHeight > 0 ? h->height / lineHeight : 1;
    c.visibleLines = visible > 0 ? visible : 1;
    const i32 last = c.lineCount > c.visibleLines ? c.lineCount - c.visibleLines : 0;
    if (c.scrollToNewest) c.topLine = last;
    else c.topLine = list->topRow < 0 ? 0 : list->topRow > last ? last : list->topRow;
    if (c.font && c.buffer) {
        for (i32 i = 0; i < c.visibleLines && c.topLine + i < c.lineCount; ++i) {
            const std::string line = ChatHistoryLine(c.topLine + i);
            b->SetColor(c.lineColour[c.topLine + i]);
            c.font->Draw(b, line.c_str(), h->x + 5, h->y + i * lineHeight, -1);
        }
    }
    b->SetColor(oldColour);
    b->SetClipRect(&clip);
    // Writes the settled position back, so the next draw starts from what was shown. The jump to
    // the newest line happens once: clearing scrollToNewest lets later draws follow the list's own
    // top row.
    list->rowCount = c.lineCount;
    list->pageRows = c.visibleLines;
    list->topRow = c.topLine;
    if (c.scrollToNewest) {
        c.scrollToNewest = false;
        if (GSHotspot* bar = FindHotspot(kChatHistoryScrollId, 0)) AskRedraw(bar);
    }
}

// Does nothing when the hook exists, so both forms can call it. Closing the chat leaves the hook
// in place, which lets a typed letter open the window again. If it cannot be added it is deleted,
// and the next call tries anew.
void ArmChatKeyHook() {
    if (gChat.keyHook) return;
    gChat.keyHook = new GSHotspot;
    gChat.keyHook->id = kChatKeyHookId;
    gChat.keyHook->group = kKeyboardHookGroup;
    gChat.keyHook->flags = GSHS_TRACK | GSHS_HIDDEN;
    gChat.keyHook->eventCallback = ChatKeyEvent;
    if (!AddHotspot(gChat.keyHook)) {
        delete gChat.keyHook;
        gChat.keyHook = nullptr;
    }
}

void RemoveChatKeyHook() {
    if (!gChat.keyHook) return;
    RemoveHotspots(kChatKeyHookId, 0);
    delete gChat.keyHook;
    gChat.keyHook = nullptr;
}

// Turns a letter typed during a running network game into chat text, opening the window if need
// be. Only A to Z in either case count; digits, spaces and letters typed while a dialog is open
// are left alone.
u32 ChatKeyEvent(GSHotspot*, u32) {
    const u32 ch = gInput.character;
    const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    if (!letter || !NetworkGameRunning() || DialogDepth > 0) return 0;
    // Typed while the editor has the keys: the editor takes it itself.
    GSHotspot* active = gHotspots.active;
    if (active && (active->id == kChatLineId || active->id == kChatSmallLineId)) return 0;
    ChatTypeLetter(static_cast<char>(ch));
    // Used up here, so that the editor about to get the keys does not take the same letter a
    // second time.
    gInput.character = 0;
    gInput.keyCode = 0;
    if (!ChatLargeOpen() && !ChatSmallOpen()) OpenChat();
    const u32 line = ChatLargeOpen() ? kChatLineId : kChatSmallLineId;
    BringControlWindowToTop(line);
    SetActiveHotspot(line, 0);
    RedrawEditors();
    return 0;
}

// Finds the control under the mouse within the open form and returns its id, or 0. One in another
// group or disabled counts as none. When the mouse moves from one control to another, the old one
// gets event 0 once, while the new one gets GSEV_INSIDE on every call.
u32 ChatUpdateHover() {
    GSHotspot* start = FindHotspot(kChatSmallLineId, 0);
    if (!start) start = FindHotspot(kChatLineId, 0);
    GSHotspot* under = start ? FindHotspotUnderMouse(start) : nullptr;
    if (under && (under->group != start->group || (under->flags & GSHS_DISABLED))) under = nullptr;
    const u32 id = under ? under->id : 0;
    if (gChat.hoverId != 0 && gChat.hoverId != id) SendHotspotEvent(gChat.hoverId, 0);
    gChat.hoverId = id;
    if (!under) return 0;
    SetMouseCursor(under->cursor != 0 ? under->cursor : GSCURSOR_ARROW, under->group);
    SendHotspotEvent(id, GSEV_INSIDE);
    return id;
}

// Returns the id of the control to move to, or -1 when the key has been dealt with here. Esc
// presses a focused close button.
i32 ChatFocusKey() {
    const u32 key = gInput.keyCode;
    const u32 focus = GetFocusId();
    if (key == kEscKey && (focus == kChatCloseId || focus == kChatSmallCloseId)) {
        ChatHandler(focus, 0);
        return -1;
    }
    if ((focus == kChatHistoryScrollId || focus == kChatListScrollId) && (key == kUpKey || key == kDownKey)) {
        const i32 step = HandleControlArrowKey(key);
        if (step == -2) return static_cast<i32>(kChatCloseId);
        if (step == 2) return static_cast<i32>(kChatIgnoreId);
        return -1;
    }
    return static_cast<i32>(MoveFocus(key, gInput.modifiers | kChatFocusFlags));
}

bool ChatLargeVisible() {
    if (!ChatLargeOpen()) return false;
    GSInterface* iface = GetButtonInterface(kChatWindowId, 0);
    win::HWND window = iface && iface->buffer ? iface->buffer->GetWindow() : nullptr;
    return window && win::IsWindowVisible(window);
}

// An ignored player's line leaves no notice, history or sound. Unless the large form can be seen,
// the line is also shown as a notice, even with the small form open, which sets up no history
// list.
void ReceiveNetChatLine(const net::NetSession& s, const char* name, const char* text, i32 from, bool whispered) {
    if (IsPlayerIgnored(from)) return;
    char cut[kChatReceivedMax + 1];
    std::snprintf(cut, sizeof cut, "%s", text ? text : "");
    if (!ChatLargeVisible()) {
        // The history (with the word list) is made before the line is
        // filtered for its notice: the first line may come before any.
        InitChatBuffer();
        // Filters in place, so the history below is given the same text as the notice.
        FilterChatText(cut);
        // With text of full length, "Whispered From " and ": " take 17 of the 64 extra bytes and
        // the closing zero one, leaving 46 for the name; beyond that the text loses its end.
        char notice[kChatReceivedMax + 64];
        std::snprintf(notice, sizeof notice, whispered ? "Whispered From %s: %s" : "%s: %s", name ? name : "", cut);
        s.game.ShowNotice(notice, kChatNoticeMs);
    }
    ReceiveChatText(s, cut, from, whispered);
    PlaySoundEffect(kChatLineSound);
}

void RefreshChatPlayers(const net::NetSession& s) {
    RefreshChatPlayerList(SessionChatPlayers(s));
    ShowPlayerRows();
}

// The window goes first, so that nothing draws with the font any more; Chat() gives up its
// borrowed pointer before the font is removed, and ShutdownChat comes last, after the steps that
// still use the chat's state.
void ShutdownChatWindow() {
    CloseChat();
    Chat().font = nullptr;
    if (gChat.font) {
        gChat.font->Remove();
        gChat.font = nullptr;
    }
    RemoveChatKeyHook();
    ShutdownChat();
}
