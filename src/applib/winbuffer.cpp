// Window buffers, the GDI-or-WinG entry points and the program's GDI palette.
#include "applib/winbuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "applib/app.h"
#include "base/memory.h"
#include "applib/failreport.h"
#include "applib/palette.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/version.h"

using namespace win;

namespace {

// ---- the entry points -------------------------------------------------------------------------

WinGFunctions gWinG{};
// Stays null unless the Win32s path loads WING32.DLL. The handle is kept because the entries in
// gWinG then point into that module.
HMODULE gWinGModule = nullptr;

// A memory context made from a null one is compatible with the screen, so no window is needed to
// allocate a buffer.
HDC GdiCreateDC() { return CreateCompatibleDC(nullptr); }
// Returns the bitmap handle and stores the address of its pixels in bits. The null section makes
// GDI allocate the pixel memory itself, so that memory lasts only as long as the bitmap.
HBITMAP GdiCreateBitmap(HDC dc, const BITMAPINFO* header, void** bits) {
    return CreateDIBSection(dc, header, DIB_RGB_COLORS, bits, nullptr, 0);
}
BOOL GdiBlit(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy) {
    return BitBlt(dest, x, y, width, height, source, sx, sy, SRCCOPY);
}
BOOL GdiStretchBlit(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
                    int sourceHeight) {
    return StretchBlt(dest, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight, SRCCOPY);
}

// Looks up one export and stores it with the entry's own function type. On a null module or a
// missing name it returns false and leaves the entry untouched, which lets the caller chain the
// lookups with && and stop at the first failure.
template <typename F>
bool Take(HMODULE module, const char* name, F* entry) {
    FARPROC proc = module ? GetProcAddress(module, name) : nullptr;
    if (proc == nullptr) return false;
    *entry = reinterpret_cast<F>(proc);
    return true;
}

// ---- the program's GDI palette ----------------------------------------------------------------

HPALETTE gProgramPalette = nullptr;

// Holds the colours gProgramPalette was built from, before the system colours were merged in.
// RealizeWindowPalette compares against it to tell whether a new GDI palette is needed. It is
// built on first use.
GSPalette& KeptPalette() {
    static GSPalette kept(nullptr, false);
    return kept;
}

// Keeps the two copies of the handle equal. It deletes nothing, so the caller must already have
// dealt with the former palette.
void SetProgramPalette(HPALETTE palette) {
    gProgramPalette = palette;
    gApp.palette = palette;
}

// Deletes, at program exit, the window buffers still alive.
class GSWinBufferManager {
public:
    ~GSWinBufferManager();
};

// Searches again from the current buffer after every deletion, because deleting an element changes
// the list and could leave a saved pointer dangling. The walk accepts both a ring, ending back at
// start, and a chain ending in null.
GSWinBufferManager::~GSWinBufferManager() {
    for (;;) {
        GSBuffer* start = GSBuffer::GetCurrent();
        if (start == nullptr) return;
        GSBuffer* found = nullptr;
        GSBuffer* b = start;
        do {
            if (b->type == GSBuffer::kWindow) found = b;
            b = b->next;
        } while (found == nullptr && b != nullptr && b != start);
        if (found == nullptr) return;
        FailureReport("GSWinBufferManager : Cleaning up a window buffer (%p) at exit.", static_cast<void*>(found));
        delete found;
    }
}

// The manager is made with the first window buffer, after the GDI and window
// state it cleans up with, so that it goes before them at exit.
void EnsureManager() {
    // Static objects are destroyed in reverse order of construction, so whatever these two calls
    // set up has to exist before the manager does.
    GetStockObject(DEFAULT_PALETTE);
    GetDesktopWindow();
    static GSWinBufferManager manager;
    (void)manager;
}

}  // namespace

// ---- entry points --------------------------------------------------------------------------------

void LoadWinGFunctions() {
    // createDC doubles as the mark that the table is filled. Every window buffer calls this again,
    // and after a successful load those calls end here.
    if (gWinG.createDC != nullptr) return;
    const DWORD version = GetVersion();
    // The top bit of GetVersion is clear on the NT line, and the low byte is the major version.
    // 0x80000A03 has the bit set and major version 3, so it is Win32s; with major version 4 the
    // same bit means Windows 95 or later, which takes the GDI path.
    const bool win32s = (version & 0x80000000u) != 0 && (version & 0xFF) < 4;
    if (win32s) {
        gWinGModule = LoadLibraryA("WING32.DLL");
        const bool all = gWinGModule != nullptr && Take(gWinGModule, "WinGBitBlt", &gWinG.blit) &&
                         Take(gWinGModule, "WinGCreateBitmap", &gWinG.createBitmap) &&
                         Take(gWinGModule, "WinGCreateDC", &gWinG.createDC) &&
                         Take(gWinGModule, "WinGSetDIBColorTable", &gWinG.setColourTable) &&
                         Take(gWinGModule, "WinGGetDIBColorTable", &gWinG.getColourTable) &&
                         Take(gWinGModule, "WinGStretchBlt", &gWinG.stretchBlit);
        if (!all) {
            MessageBoxA(nullptr, "You need to install WinG graphics Libraries\nwhen running this application on Win32s",
                        "Windows 3.1 initialization error", MB_ICONHAND);
        }
        return;
    }
    gWinG.createDC = GdiCreateDC;
    gWinG.createBitmap = GdiCreateBitmap;
    gWinG.setColourTable = SetDIBColorTable;
    gWinG.getColourTable = GetDIBColorTable;
    gWinG.blit = GdiBlit;
    gWinG.stretchBlit = GdiStretchBlit;
}

// ---- the program's GDI palette -----------------------------------------------------------------

HPALETTE ProgramGdiPalette() { return gProgramPalette; }
const GSPalette& ProgramGdiPaletteSource() { return KeptPalette(); }

// Takes ownership of the handle and deletes the former one, except when both are the same handle,
// which would otherwise be destroyed while still in use. The kept colours are not touched here.
void ReplaceProgramGdiPalette(HPALETTE palette) {
    if (gProgramPalette != nullptr && gProgramPalette != palette) DeleteObject(gProgramPalette);
    SetProgramPalette(palette);
}

void ResetProgramGdiPalette() {
    ReplaceProgramGdiPalette(nullptr);
    // The kept colours are reset along with the handle, so the pair never describes a palette that
    // is gone.
    KeptPalette().Copy(GSPalette(nullptr, false));
}

// LOGPALETTE declares a single entry, so the caller must supply room for 255 more, as
// BuildLogPalette does.
void FillLogPalette(LOGPALETTE* log, const GSPalette& palette) {
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    PALETTEENTRY* e = log->palPalEntry;
    for (i32 i = 0; i < 256; ++i) {
        const GSPaletteEntry& from = palette.entries[i];
        e[i] = PALETTEENTRY{from.red, from.green, from.blue, from.flags};
    }
}

// Only entries 10 to 245 are changed; the ten at each end are left for the system colours. An
// entry equal to one of 246 to 255 is moved one step, in red if it has any, else green, else blue:
// (200, 10, 10) matching entry 250 becomes (199, 10, 10). PC_NOCOLLAPSE asks Windows to give the
// entry its own hardware slot instead of matching it to an existing colour.
void KeepOffSystemColors(PALETTEENTRY* e) {
    for (i32 i = 10; i <= 245; ++i) {
        e[i].peFlags = PC_NOCOLLAPSE;
        for (i32 s = 246; s <= 255; ++s) {
            if (e[i].peRed != e[s].peRed || e[i].peGreen != e[s].peGreen || e[i].peBlue != e[s].peBlue) continue;
            if (e[i].peRed > 0)
                --e[i].peRed;
            else if (e[i].peGreen > 0)
                --e[i].peGreen;
            else
                --e[i].peBlue;
        }
    }
}

// Returns a block the caller must release with MemFree, or null for a null palette or when memory
// runs out. The system colours go into a copy, so the caller's palette keeps its own values.
LOGPALETTE* BuildLogPalette(const GSPalette* palette) {
    if (palette == nullptr) return nullptr;
    GSPalette* copy = new (std::nothrow) GSPalette(*palette);
    if (copy == nullptr) return nullptr;
    copy->SetSystemColors();
    auto* log = static_cast<LOGPALETTE*>(MemAlloc(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY)));
    if (log != nullptr) {
        FillLogPalette(log, *copy);
        KeepOffSystemColors(log->palPalEntry);
    }
    delete copy;
    return log;
}

namespace {

// The windows a palette is applied to: from the last top-level window back,
// the main window and the windows whose parent (or owner) it is, descending
// once into the main window's children.
template <typename F>
void ForEachProgramWindow(F apply) {
    const HWND main = gApp.mainWindow;
    if (main == nullptr) return;
    bool descended = false;
    for (HWND w = win::GetWindow(main, GW_HWNDLAST); w != nullptr; w = win::GetWindow(w, GW_HWNDPREV)) {
        if (w == main || GetParent(w) == main) apply(w);
        if (w == main && !descended) {
            descended = true;
            const HWND first = win::GetWindow(main, GW_CHILD);
            // GW_CHILD gives the topmost child, so the walk first jumps to the last sibling and
            // comes back up. Only direct children are visited, and a main window without any ends
            // the loop at once.
            for (HWND c = first ? win::GetWindow(first, GW_HWNDLAST) : nullptr; c != nullptr;
                 c = win::GetWindow(c, GW_HWNDPREV))
                apply(c);
        }
    }
}

}  // namespace

// Mode is a set of steps: 1 blacks the client areas, 2 selects and realizes the palette, 4
// redraws, 8 calls UpdateColors. Mode 0 means "only if the colours changed" and then runs 1, 2 and
// 4. A non-zero mode is carried out even when the palette is the same.
void RealizeWindowPalette(const GSPalette* palette, i32 mode) {
    if (palette == nullptr) return;
    const bool same = gProgramPalette != nullptr && palette->Equals(KeptPalette());
    if (same && mode == 0) return;
    if (!same) {
        // If the logical palette cannot be built, the former GDI palette and the kept colours both
        // stay, so they still match each other.
        if (LOGPALETTE* log = BuildLogPalette(palette)) {
            if (gProgramPalette != nullptr) DeleteObject(gProgramPalette);
            SetProgramPalette(CreatePalette(log));
            MemFree(log);
            KeptPalette().Copy(*palette);
        }
    }
    if (gProgramPalette == nullptr) return;
    if (mode == 0) mode = 7;
    const HDC screen = win::GetDC(nullptr);
    const int paletteSize = GetDeviceCaps(screen, SIZEPALETTE);
    win::ReleaseDC(nullptr, screen);
    // Without a 256-colour hardware palette there is nothing to black out or remap, so only the
    // realize step survives: mode 7 becomes 2, and mode 4 becomes 0 and does nothing.
    if (paletteSize != 256) mode &= 2;
    // Each step is finished on all the windows before the next begins, so every window is black
    // before the palette changes and none is redrawn until it has been realized everywhere.
    for (i32 bit : {1, 2, 4, 8}) {
        if ((mode & bit) == 0) continue;
        ForEachProgramWindow([bit](HWND w) {
            const HDC dc = win::GetDC(w);
            if (dc == nullptr) return;
            switch (bit) {
                case 1: {
                    RECT r{};
                    GetClientRect(w, &r);
                    // BLACKNESS needs no source, which is why the source context may be null.
                    BitBlt(dc, 0, 0, r.right, r.bottom, nullptr, 0, 0, BLACKNESS);
                    break;
                }
                case 2:
                    SelectPalette(dc, gProgramPalette, FALSE);
                    win::RealizePalette(dc);
                    break;
                case 4: RedrawWindow(w, nullptr, nullptr, 0x505); break;
                default: UpdateColors(dc); break;
            }
            win::ReleaseDC(w, dc);
        });
    }
}

// ---- window buffers ---------------------------------------------------------------------------------

void GSWinBuffer::BeginLife() {
    // Both constructors run this first: the type is what the exit cleanup and FindWinBuffer
    // recognise a window buffer by, and AllocateImage needs the entry points.
    type = kWindow;
    EnsureManager();
    LoadWinGFunctions();
}

GSWinBuffer::GSWinBuffer(i32 w, i32 h, i32 bitsPerPixel, bool allocateNow) : GSBuffer(w, h, bitsPerPixel, false) {
    BeginLife();
    if (allocateNow) AllocateImage();
}

GSWinBuffer::GSWinBuffer(HWND w, i32 bitsPerPixel, bool allocateNow) : GSBuffer(0, 0, 0, false) {
    BeginLife();
    bytesPerPixel = bitsPerPixel / 8;
    // A depth below 8, 0 included, divides to zero and means "use the depth of the window's
    // display". A 24-bit display gives 3 bytes per pixel.
    if (bytesPerPixel == 0) {
        const HDC dc = win::GetDC(w);
        if (dc == nullptr) {
            FailureReport("GSWinBuffer : Invalid window handle specified! - %p", static_cast<void*>(w));
        } else {
            bytesPerPixel = GetDeviceCaps(dc, BITSPIXEL) / 8;
            win::ReleaseDC(w, dc);
        }
    }
    RECT client{};
    GetClientRect(w, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
    // The base was constructed with zero sizes, so stride and clip area have to be set here, once
    // depth and client size are known and before the image is allocated.
    stride = BitmapStride(bytesPerPixel, width);
    clipX = 0;
    clipY = 0;
    clipWidth = width;
    clipHeight = height;
    window = w;
    if (allocateNow) AllocateImage();
}

GSWinBuffer::~GSWinBuffer() {
    // GDI does not delete a bitmap that is selected into a context, so the original one is put
    // back before the context and the bitmap are deleted.
    if (memoryDC != nullptr && oldBitmap != nullptr) SelectObject(memoryDC, oldBitmap);
    if (memoryDC != nullptr) DeleteDC(memoryDC);
    if (bitmap != nullptr) DeleteObject(bitmap);
    memoryDC = nullptr;
    bitmap = nullptr;
    oldBitmap = nullptr;
    pixels = nullptr;  // they were the bitmap's
}

void GSWinBuffer::AllocateImage() {
    // Calling this on a buffer that already has its image changes nothing, and a buffer with no
    // area, such as one made for a minimised window, stays without pixels.
    if (pixels != nullptr || width == 0 || height == 0 || stride == 0) return;
    LoadWinGFunctions();
    memoryDC = gWinG.createDC != nullptr ? gWinG.createDC() : nullptr;
    if (memoryDC == nullptr) {
        FailureReport("GSWinBuffer::AllocateImage - Unable to allocate WinG device context");
        return;
    }
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = 40;
    info.header.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 of the pixels is the top line and y
    // grows downwards as in Update.
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bytesPerPixel * 8);
    PALETTEENTRY system[256] = {};
    switch (bytesPerPixel) {
        case 1: {
            info.header.biCompression = BI_RGB;
            info.header.biClrUsed = 256;
            const HDC screen = win::GetDC(nullptr);
            GetSystemPaletteEntries(screen, 0, 256, system);
            win::ReleaseDC(nullptr, screen);
            GSPaletteEntry entries[256];
            for (i32 i = 0; i < 256; ++i)
                entries[i] = GSPaletteEntry{system[i].peRed, system[i].peGreen, system[i].peBlue, system[i].peFlags};
            // An 8-bit buffer starts with the colours the screen shows at this moment; its former
            // palette is owned and replaced. SetPalette later installs the wanted ones.
            delete palette;
            palette = new (std::nothrow) GSPalette(entries, 0, 256);
            if (palette != nullptr) palette->SetSystemColors();
            for (i32 i = 0; i < 256; ++i)
                info.colours[i] = RGBQUAD{system[i].peBlue, system[i].peGreen, system[i].peRed, 0};
            break;
        }
        case 2: {
            info.header.biCompression = BI_BITFIELDS;
            const DWORD masks[3] = {0x7C00, 0x3E0, 0x1F};
            // With BI_BITFIELDS the colour table's place holds three masks for red, green and
            // blue. Here each has five bits: 0x7C00 covers bits 10 to 14, 0x3E0 bits 5 to 9, 0x1F
            // bits 0 to 4.
            std::memcpy(info.colours, masks, sizeof masks);
            break;
        }
        case 3:
            info.header.biCompression = BI_RGB;
            break;
        default:
            FailureReport("GSWinBuffer::AllocateImage : %d bit depth mode not support.", bytesPerPixel * 8);
            break;
    }
    void* bits = nullptr;
    bitmap = gWinG.createBitmap(memoryDC, reinterpret_cast<const BITMAPINFO*>(&info), &bits);
    if (bitmap == nullptr) {
        FailureReport("GSWinBuffer::AllocateImage - Unable to allocate WinG bitmap");
        DeleteDC(memoryDC);
        // Cleared so that the destructor does not delete the context twice. As pixels is still
        // null, a later call can try the allocation again.
        memoryDC = nullptr;
        return;
    }
    pixels = static_cast<u8*>(bits);
    oldBitmap = SelectObject(memoryDC, bitmap);
    // The colour table functions work on the bitmap selected in the context, so this has to follow
    // SelectObject.
    if (bytesPerPixel == 1) gWinG.setColourTable(memoryDC, 0, 256, info.colours);
    if (pixels == nullptr) FailureReport("GSBuffer::AllocateImage : Unable to allocate image for buffer!");
}

void GSWinBuffer::SetWindow(HWND w) { window = w; }

GSWinBuffer* FindWinBuffer(HWND w) {
    if (w == nullptr) return nullptr;
    GSBuffer* start = GSBuffer::GetCurrent();
    GSBuffer* b = start;
    do {
        if (b->type == GSBuffer::kWindow && static_cast<GSWinBuffer*>(b)->window == w) return static_cast<GSWinBuffer*>(b);
        b = b->next;
    } while (b != nullptr && b != start);
    return nullptr;
}

void GSWinBuffer::Update(const GSRect* rect) {
    if (window == nullptr || pixels == nullptr) {
        GSBuffer::Update(rect);
        return;
    }
    if (rect == nullptr) return;
    // Clips the rectangle to the buffer in 64 bits, so that x + width cannot overflow. In a buffer
    // 640 wide, x = -10 with width 50 gives left 0 and right 40.
    const i64 left = std::max<i64>(rect->x, 0);
    const i64 top = std::max<i64>(rect->y, 0);
    const i64 right = std::min<i64>(i64{rect->x} + rect->width, width);
    const i64 bottom = std::min<i64>(i64{rect->y} + rect->height, height);
    if (left >= right || top >= bottom) return;
    const GSRect source{static_cast<i32>(left), static_cast<i32>(top), static_cast<i32>(right - left),
                        static_cast<i32>(bottom - top)};
    GSRect dest = source;
    // Scaling maps the clipped part from buffer size to client size. With a buffer 320 wide and a
    // client area of 640, x = 10 and width = 20 become 20 and 40. Without the flag the copy is one
    // to one.
    if ((drawFlags & GSBUF_SCALE) != 0) {
        RECT client{};
        GetClientRect(window, &client);
        dest.x = static_cast<i32>(i64{source.x} * client.right / width);
        dest.y = static_cast<i32>(i64{source.y} * client.bottom / height);
        dest.width = static_cast<i32>(i64{source.width} * client.right / width);
        dest.height = static_cast<i32>(i64{source.height} * client.bottom / height);
    }
    Prepare(1);
    gWinG.stretchBlit(windowDC, dest.x - originX, dest.y - originY, dest.width, dest.height, memoryDC, source.x,
                      source.y, source.width, source.height);
    Unprepare(1);
}

// Calls nest: only the outermost one takes the window's context and selects the program palette,
// and inner ones share it. Each call with a non-zero flag must be matched by an Unprepare with a
// non-zero flag.
i32 GSWinBuffer::Prepare(i32 flag) {
    if (flag == 0) return 0;
    if (++prepareCount == 1 && window != nullptr) {
        windowDC = win::GetDC(window);
        oldPalette = SelectPalette(windowDC, gProgramPalette, FALSE);
    }
    return 0;
}

void GSWinBuffer::Unprepare(i32 flag) {
    if (flag == 0) return;
    if (--prepareCount == 0 && window != nullptr) {
        // The former palette goes back before the context is released. oldPalette is null when
        // selecting had failed, for instance with no program palette, and then nothing needs
        // restoring.
        if (oldPalette != nullptr) SelectPalette(windowDC, oldPalette, FALSE);
        oldPalette = nullptr;
        win::ReleaseDC(window, windowDC);
        windowDC = nullptr;
    }
}

void GSWinBuffer::Paint(HWND w, HDC dc) {
    if (w != window || dc == nullptr) return;
    const HDC saved = windowDC;
    windowDC = dc;
    // Raising the count makes the Prepare inside Update see an outer user, so it draws into the
    // given context instead of fetching its own. From 0 the count runs 1, 2, 1, 0, and the context
    // is never released here, as it belongs to the caller.
    ++prepareCount;
    const HPALETTE old = SelectPalette(dc, gProgramPalette, FALSE);
    const GSRect whole{0, 0, width, height};
    Update(&whole);
    --prepareCount;
    windowDC = saved;
    if (old != nullptr) SelectPalette(dc, old, FALSE);
}

void GSWinBuffer::RealizePalette(i32 mode) { RealizeWindowPalette(palette, mode); }

void GSWinBuffer::SetPalette(const GSPalette* from) {
    if (palette == nullptr || from == nullptr || palette->Equals(*from)) return;
    palette->Copy(*from);
    if (bytesPerPixel != 1) return;
    // The buffer's palette keeps the exact colours given, while the bitmap gets the adjusted ones
    // from BuildLogPalette. RealizeWindowPalette builds the GDI palette the same way, so pixel
    // indexes and screen colours agree.
    LOGPALETTE* log = BuildLogPalette(palette);
    if (log == nullptr) return;
    RGBQUAD colours[256];
    for (i32 i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = log->palPalEntry[i];
        colours[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    if (memoryDC != nullptr) gWinG.setColourTable(memoryDC, 0, 256, colours);
    MemFree(log);
}

// Hands out the buffer's own memory context, null until the image is allocated. The caller must
// not delete it, and ReleaseDC therefore has nothing to do.
HDC GSWinBuffer::GetDC() { return memoryDC; }
void GSWinBuffer::ReleaseDC(HDC) {}
HWND GSWinBuffer::GetWindow() { return window; }
