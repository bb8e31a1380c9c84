// The window side of the "Messages" window: the notice font's measures, the
// notice windows (NoticeWindows, messageswindow.h) and the drawing of one
// notice.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/user.h"

class GSBuffer;
struct MessageNotice;

// Size of the whole text on one line in the notice font, and of one line
// (the character count and 1 without the font).
void MeasureNoticeText(const char* text, i32* width, i32* lineHeight);
// The text laid out in the notice font wrapped at wrapWidth without a
// height limit: its width and height; false without text.
bool NoticeTextExtent(const char* text, i32 wrapWidth, i32* width, i32* height);
// The frame over the whole buffer and the text inside an 8-pixel margin in
// colour 4, then 2 pixels up and left in colour 255.
void DrawNoticeBuffer(GSBuffer* buffer, const MessageNotice& notice);
// Releases the notice font and the frame's bitmap table.
void ReleaseMessagesWindowResources();
// The notice's window while one is shown, else null.
win::HWND NoticeWindowHandle();
