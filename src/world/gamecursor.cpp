// The game's own cursor.
#include "world/gamecursor.h"

#include "app/mainwindow.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/palette.h"
#include "engine3d/buffer3d.h"
#include "platform/win/user.h"
#include "world/mainbuffer.h"
#include "world/viewlayer.h"

namespace world {

namespace {

// Keeps a single cursor state and turns requests for a cursor kind into a picture in a small
// buffer. A request first passes a priority gate, is then mapped to an image index and hot spot,
// and leads to a redraw when the index changes. The image table is loaded on the first accepted
// request and the buffer is made on the first redraw; frame drawing only places the finished
// buffer at the mouse.
constexpr i32 kCursorSize = 32;

struct CursorState {
    i32 kind = 0;
    // Differs from image 0, so the first request for that image counts as a change and gets drawn.
    i32 image = -2;
    i32 hotX = 0, hotY = 0;
    i32 priority = 0;
    GSBitmapTable* images = nullptr;
    bool imagesFailed = false;
    // The buffer joins the library's buffer ring, whose clean-up at exit
    // deletes it: it is not owned here.
    GS3DBuffer* buffer = nullptr;
};
CursorState gCursor;

bool LoadCursorImages() {
    if (gCursor.images != nullptr) return true;
    if (gCursor.imagesFailed) return false;
    gCursor.images = LoadBitmapTable("Cursors.gsb", 0);
    // The table reads its header lazily: a missing or bad file shows as no bitmaps.
    if (gCursor.images != nullptr) {
        gCursor.images->GetBitmap(GSB_HEADER);
        if (gCursor.images->count <= 0) {
            gCursor.images->Remove();
            gCursor.images = nullptr;
        }
    }
    gCursor.imagesFailed = gCursor.images == nullptr;
    return !gCursor.imagesFailed;
}

// Needs the image table loaded; SetGameCursor checks that before calling.
void RedrawCursor() {
    GS3DBuffer* main = Main3DBuffer();
    if (!gCursor.buffer) {
        gCursor.buffer = new GS3DBuffer(kCursorSize, kCursorSize, 8, true);
        gCursor.buffer->AllocateTiles(kCursorSize, kCursorSize);
    }
    GS3DBuffer* c = gCursor.buffer;
    if (const GSPalette* colours = PaletteOf(main))
        c->SetPalette(colours);
    else if (gCursor.images->palette != nullptr) c->SetPalette(gCursor.images->palette);
    c->Clear(0);
    // A negative index leaves the buffer just cleared, which is how kind -2 takes the picture
    // away.
    if (gCursor.image >= 0) {
        if (const GSBitmap* bitmap = gCursor.images->GetBitmap(gCursor.image)) c->Draw(bitmap, 0, 0, 0);
    }
    GSRect whole{0, 0, kCursorSize, kCursorSize};
    c->Update(&whole);
}

}  // namespace

void SetGameCursor(i32 kind, i32 priority) {
    bool accepted = true;
    // With 5 held, a request at 3 is refused and one at 5 accepted; a request at -1 lowers the
    // hold to 0, after which 3 gets in.
    if (priority == -1) {
        gCursor.priority = 0;
    } else if (priority >= gCursor.priority) {
        gCursor.priority = priority;
    } else {
        accepted = false;
    }
    // Kind 32513 stands for the system's arrow, which is also set as the system cursor.
    if (kind == 32513) {
        win::SetCursor(win::LoadCursorA(nullptr, win::IDC_ARROW));
    }
    if (!accepted) return;
    gCursor.kind = kind;
    // Starting from the values in use lets a kind without a case keep its image, so the comparison
    // below ends the call.
    i32 image = gCursor.image, hotX = gCursor.hotX, hotY = gCursor.hotY;
    switch (kind) {
        case 0: case -4: image = 0; hotX = 0; hotY = 0; break;
        case 1: image = 1; hotX = 7; hotY = 8; break;
        case 2: image = 4; hotX = 12; hotY = 4; break;
        case -5: image = 3; hotX = 16; hotY = 16; break;
        case 32513: image = 2; hotX = 4; hotY = 12; break;
        case -2: image = -2; break;
        default: break;
    }
    if (!LoadCursorImages()) return;
    // Kind -3 repaints the same image, which takes up the main buffer's present palette.
    if (kind == -3) {
        if (gCursor.buffer) RedrawCursor();
        return;
    }
    if (image == gCursor.image) return;
    gCursor.image = image;
    gCursor.hotX = hotX;
    gCursor.hotY = hotY;
    RedrawCursor();
}

i32 GameCursorKind() { return gCursor.kind; }
i32 GameCursorImage() { return gCursor.image; }
i32 GameCursorPriority() { return gCursor.priority; }
GS3DBuffer* GameCursorBuffer() { return gCursor.buffer; }

void DrawGameCursor() {
    GS3DBuffer* frame = Main3DBuffer();
    if (!gCursor.buffer || frame == nullptr) return;
    win::POINT at{0, 0};
    win::GetCursorPos(&at);
    if (gMainWindow.childWindow != nullptr) win::ScreenToClient(gMainWindow.childWindow, &at);
    // With kind 1 (hot spot 7, 8) and the mouse at (100, 50), the buffer's corner lands at (93,
    // 42).
    DrawLayer(frame, gCursor.buffer, at.x - gCursor.hotX, at.y - gCursor.hotY, true, 1.0f);
}

void ResetGameCursorForTesting() {
    if (gCursor.images != nullptr) gCursor.images->Remove();
    delete gCursor.buffer;
    gCursor = CursorState{};
}

}  // namespace world
