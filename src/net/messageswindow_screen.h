// The window side of the "Messages" window: the game's window hooks of the
// notice queue and the drawing of one notice.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/user.h"

class GSBuffer;
struct MessageNotice;

// Installs the window hooks (the clock, the font's measures, the main
// window's client area and the notice window itself).
void InstallMessagesWindow();
// The frame over the whole buffer and the text inside an 8-pixel margin in
// colour 4, then 2 pixels up and left in colour 255.
void DrawNoticeBuffer(GSBuffer* buffer, const MessageNotice& notice);
// Releases the notice font and the frame's bitmap table.
void ReleaseMessagesWindowResources();
// The notice's window while one is shown, else null.
win::HWND NoticeWindowHandle();
