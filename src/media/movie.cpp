// Movies: the movie list, MCI playback in a child window, the choice of
// playback way, the buffer frame loop and the game's own movie class.
#include "media/movie.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "applib/app.h"
#include "applib/input.h"
#include "applib/palette.h"
#include "engine3d/buffer3d.h"
#include "platform/mm/joystick.h"
#include "platform/mm/mci.h"
#include "platform/win/gdi.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "world/gamecursor.h"
#include "world/viewwindows.h"

// Set to 1 by PlayInBuffer when input ends the movie, and back to 0 as each such playback starts.
// A movie ended by Stop, a lost window or its last frame leaves it 0.
u8 gMovieInterrupted = 0;

namespace {

// The first joystick's buttons (bit n: button n + 1 down), 0 without one.
u32 FirstJoystickButtons() {
    win::JOYINFO info{};
    return win::joyGetPos(win::JOYSTICKID1, &info) == win::JOYERR_NOERROR ? info.wButtons : 0;
}

// The movie code's diagnostic texts: the game shows none of them.
void Report(const char*) {}

// Head of the list of living GSAvi objects, newest first, linked through next. The constructor
// links an object in and the destructor takes it out.
GSAvi* gMovies = nullptr;
// Raised for each MCI open, so a new alias cannot clash with that of a movie still open.
i32 gAliasCounter = 0;

// A file name goes into an MCI command only when the command fits and the
// name cannot close or open a quoted word.
bool FormatMci(char* out, const char* format, const char* file, const char* alias, long parent) {
    if (std::strchr(file, '"') != nullptr) return false;
    const int n = std::snprintf(out, kMciCommandSize, format, file, alias, parent);
    // snprintf gives the length the whole text needed, so a result of kMciCommandSize or more
    // means a cut command, which is refused instead of sent.
    return n > 0 && static_cast<u32>(n) < kMciCommandSize;
}

// The format takes the alias as its one %s. MCI answers 0 for success, so true means that the
// command was accepted; answer receives the text of a query.
bool SendMci(const char* format, const char* alias, char* answer = nullptr, win::UINT answerSize = 0,
             win::HWND callback = nullptr) {
    char command[kMciCommandSize];
    std::snprintf(command, sizeof command, format, alias);
    return win::mciSendStringA(command, answer, answerSize, callback) == 0;
}

// Play stores the window after CreateChild has returned, so messages sent during creation find no
// movie here and get the default handling.
GSAvi* MovieOfWindow(win::HWND window) {
    for (GSAvi* m = gMovies; m != nullptr; m = m->next)
        if (m->window == window) return m;
    return nullptr;
}

win::LRESULT MovieWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    GSAvi* movie = MovieOfWindow(window);
    if (movie != nullptr) {
        if (message == win::WM_DESTROY) {
            // Marks the window as going before Stop, so that StopMci does not try to destroy it a
            // second time from inside its own WM_DESTROY.
            movie->windowDestroyed = true;
            movie->Stop();
        } else if (message == win::WM_SIZE) {
            // Posted rather than done at once: the picture is fitted to the window after the size
            // change has been handled. The WM_USER branch below does the fitting.
            win::PostMessageA(window, win::WM_USER, 0, 0);
        } else if (message == win::WM_USER) {
            SendMci("put %s destination", movie->alias);
            return 0;
        }
    }
    return GSWindow::ChildWindowProc(window, message, wParam, lParam);
}

// Seeking counts as playing, so a movie still finding its position is not taken as ended. A failed
// query, as for a closed alias, counts as not playing.
bool MciPlaying(const char* alias) {
    char mode[32] = {};
    if (!SendMci("status %s mode", alias, mode, sizeof mode)) return false;
    return std::strcmp(mode, "playing") == 0 || std::strcmp(mode, "seeking") == 0;
}

// Looks at what the last LatchInput left in gInput, so callers latch first. Held buttons without
// the pressed or double bit do not end a movie.
bool InputEndsMovie() {
    const u32 buttons = gInput.left | gInput.right | gInput.middle;
    return (buttons & (GSBUTTON_PRESSED | GSBUTTON_DOUBLE)) != 0 || gInput.keyCode != 0 || gInput.character != 0 ||
           gInput.buttonEvent != 0;
}

// Bytes in one DIB row, rounded up to a multiple of four: 10 pixels of 24 bits are 240 bits, (240
// + 31) / 32 = 8 words, so 32 bytes for 30 of picture.
u32 DibStride(i32 width, i32 bits) { return ((static_cast<u32>(width) * static_cast<u32>(bits) + 31) / 32) * 4; }

// Gives 8 when no screen DC can be had, and turns a 32-bit display into 24, the deepest output
// PlayInBuffer decodes to.
i32 DisplayBits() {
    win::HDC dc = win::GetDC(nullptr);
    const i32 bits = dc != nullptr ? win::GetDeviceCaps(dc, win::BITSPIXEL) : 8;
    if (dc != nullptr) win::ReleaseDC(nullptr, dc);
    return std::min(bits, 24);
}

bool HardwareFullScreen() { return gMainWindow.IsHardwareFullScreen(); }

}  // namespace

// ---- GSAvi ----------------------------------------------------------------------------------

GSAvi::GSAvi() : next(gMovies) { gMovies = this; }

GSAvi::~GSAvi() {
    // The window goes while the movie is still listed, so MovieWindowProc can still find it when
    // WM_DESTROY arrives.
    StopMci();
    for (GSAvi** p = &gMovies; *p != nullptr; p = &(*p)->next) {
        if (*p == this) {
            *p = next;
            break;
        }
    }
}

GSAvi* GSAvi::First() { return gMovies; }

void GSAvi::StopAll() {
    for (GSAvi* m = gMovies; m != nullptr; m = m->next) m->Stop();
}

// Plays through MCI in a child window. With kNotify it returns once playback has started and
// leaves window and device open; otherwise it blocks, pumping messages, until the movie ends or
// input stops it.
bool GSAvi::Play(win::HWND parent, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags) {
    if (file == nullptr) return false;
    if (parent == nullptr) parent = gApp.mainWindow;
    if (parent == nullptr) return false;
    // Must come before the alias is overwritten: the old device can be closed only by its old
    // name.
    StopMci();
    std::snprintf(alias, sizeof alias, "GSAvi%d", ++gAliasCounter);
    char command[kMciCommandSize];
    if (!FormatMci(command, "open %s alias %s parent %ld", file, alias,
                   static_cast<long>(reinterpret_cast<std::intptr_t>(parent))))
        return false;
    if (win::mciSendStringA("open AVIVideo", nullptr, 0, nullptr) != 0) return false;
    if (win::mciSendStringA(command, nullptr, 0, nullptr) != 0) return false;
    win::RECT r{0, 0, 320, 240};
    char where[64] = {};
    if (SendMci("where %s source", alias, where, sizeof where)) {
        int a = 0, b = 0, c = 0, d = 0;
        // MCI answers with x, y, width and height, so r.right and r.bottom hold a size and not
        // edges. "0 0 160 120" gives a 160 by 120 picture; without a usable answer 320 by 240
        // stands.
        if (std::sscanf(where, "%d %d %d %d", &a, &b, &c, &d) == 4) r = {a, b, c, d};
    }
    if (width != 0) r.right = width;
    if (height != 0) r.bottom = height;
    // The low byte of flags is kept out of the window style; the bits above it are passed on as
    // style bits.
    const win::DWORD style = flags & ~0xFFu;
    i32 left = x, top = y;
    win::RECT frame{0, 0, r.right, r.bottom};
    if (flags & MovieFlag::kCentre) {
        win::AdjustWindowRect(&frame, style, 0);
        win::RECT parentRect{};
        win::GetWindowRect(parent, &parentRect);
        left = ((parentRect.right - parentRect.left) - (frame.right - frame.left)) / 2;
        top = ((parentRect.bottom - parentRect.top) - (frame.bottom - frame.top)) / 2;
    }
    win::POINT screen{left, top};
    win::ClientToScreen(parent, &screen);
    // Moves the window left and up to a screen position divisible by four. If left 50 lands on
    // screen x 103, 103 & 3 is 3, so left becomes 47 and the screen position 100.
    left -= screen.x & 3;
    top -= screen.y & 3;
    windowDestroyed = false;
    window = GSWindow::CreateChild(file, &MovieWindowProc, style, left, top, r.right, r.bottom);
    if (window == nullptr) {
        StopMci();
        return false;
    }
    char bind[kMciCommandSize];
    std::snprintf(bind, sizeof bind, "window %s handle %ld", alias,
                  static_cast<long>(reinterpret_cast<std::intptr_t>(window)));
    // Makes MCI draw into our child window instead of opening one of its own.
    if (win::mciSendStringA(bind, nullptr, 0, nullptr) != 0) {
        StopMci();
        return false;
    }
    SendMci("put %s destination", alias);
    char handle[32] = {};
    if (SendMci("status %s palette handle", alias, handle, sizeof handle)) {
        // MCI hands the palette over as a decimal number in text. It is realised on the main
        // window, which is then redrawn to match the changed colours.
        palette = reinterpret_cast<win::HPALETTE>(static_cast<std::intptr_t>(std::strtoll(handle, nullptr, 10)));
        win::HDC dc = win::GetDC(gApp.mainWindow);
        if (dc != nullptr && palette != nullptr) {
            win::SelectPalette(dc, palette, 0);
            win::RealizePalette(dc);
        }
        if (dc != nullptr) win::ReleaseDC(gApp.mainWindow, dc);
        win::InvalidateRect(gApp.mainWindow, nullptr, 0);
    }
    // The notification goes to parent. The movie keeps its window and alias until Stop, the next
    // Play, the destructor or the destruction of its window closes them.
    if (flags & MovieFlag::kNotify) return SendMci("play %s notify", alias, nullptr, 0, parent);
    if (flags & MovieFlag::kCursorHidden) world::SetGameCursor(-2, -1);
    if (flags & MovieFlag::kCursorBusy) world::SetGameCursor(-5, -1);
    SendMci("play %s window", alias);
    while (win::IsWindow(window) && PumpMessages(0, false)) {
        LatchInput();
        if (!MciPlaying(alias) || InputEndsMovie()) break;
    }
    StopMci();
    // Also true when input or a closed window cut the movie short; false is kept for a movie that
    // could not be set up.
    return true;
}

void GSAvi::Stop() { StopMci(); }

void GSAvi::StopMci() {
    if (window != nullptr && !windowDestroyed) {
        // Set before Destroy, because the WM_DESTROY it causes re-enters StopMci through
        // MovieWindowProc. The inner call then skips the window and closes the alias; the outer
        // call's stop and close merely fail, and their results are ignored.
        windowDestroyed = true;
        GSWindow::Destroy(window);
    }
    if (alias[0] != '\0') {
        SendMci("stop %s", alias);
        SendMci("close %s", alias);
    }
    window = nullptr;
    palette = nullptr;
    windowDestroyed = false;
}

bool GSAvi::IsPlaying() {
    if (window == nullptr) return false;
    if (!win::IsWindow(window)) {
        Stop();
        return false;
    }
    return MciPlaying(alias);
}

// ---- GS3DAvi ----------------------------------------------------------------------------------

GS3DAvi::~GS3DAvi() { Release(); }

void GS3DAvi::Stop() {
    // PlayInBuffer pumps messages, so Stop can arrive while its loop still uses the buffer and
    // streams. It is then only noted, and the loop leaves and frees everything itself.
    if (inUse) {
        stopRequested = true;
        return;
    }
    StopMci();
}

// Chooses the way by file type and flags: the sound track alone, MCI, or decoding into a 3D
// buffer. Names without an extension, and types other than .avi, give false.
bool GS3DAvi::Play(win::HWND parent, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags) {
    if (file == nullptr) return false;
    const char* dot = std::strrchr(file, '.');
    const char* slash = std::max(std::strrchr(file, '\\'), std::strrchr(file, '/'));
    // A dot before the last separator belongs to a directory: "clips.v2\intro" has no file type.
    if (dot == nullptr || (slash != nullptr && dot < slash)) {
        char text[400];
        std::snprintf(text, sizeof text, "GS3DAvi - Unable to determine file type for %s", file);
        Report(text);
        return false;
    }
    GSSound::Stop(kMovieSoundBase);
    const bool avi = strcasecmp(dot, ".avi") == 0;
    if ((flags & MovieFlag::kAudioOnly) && avi) {
        win::PAVISTREAM stream = nullptr;
        if (win::AVIStreamOpenFromFileA(&stream, file, win::streamtypeAUDIO, 0, win::OF_READ, nullptr) != 0)
            return false;
        if (!CreateAviAudioDevice()) {
            win::AVIStreamRelease(stream);
            return false;
        }
        return PlayMovieSound(stream, true) != 0;
    }
    if (parent == nullptr) parent = gApp.mainWindow;
    if (parent == nullptr) return false;
    if (avi) {
        // MCI needs kMci without kEightBit. KovraMovie adds kEightBit in hardware full screen, so
        // its movies go through the buffer there.
        if (!(flags & MovieFlag::kEightBit) && (flags & MovieFlag::kMci)) {
            GSSound::Pause(kAllSoundDevices, 1);
            const bool played = GSAvi::Play(parent, file, x, y, width, height, flags);
            GSSound::Pause(kAllSoundDevices, 0);
            return played;
        }
        return PlayInBuffer(parent, file, x, y, width, height, flags);
    }
    if (strcasecmp(dot, ".mov") == 0)
        Report("You must compile this with MOVIES set to one to play .mov files!");
    return false;
}

// Frame n lies in slot n % kMovieReadAhead. PlayInBuffer calls this with 0 and then with each
// multiple of kMovieReadAhead, so a batch replaces the whole previous one. At or past the last
// frame there is nothing to read and the result is true.
bool GS3DAvi::ReadAheadFrom(i32 first) {
    for (i32 i = 0; i < kMovieReadAhead && first + i < lengthFrames; ++i) {
        const i32 slot = (first + i) % kMovieReadAhead;
        win::LONG bytes = 0;
        // A frame larger than its slot is refused rather than overrun it.
        if (win::AVIStreamRead(videoStream, first + i, 1, readAhead + static_cast<std::size_t>(slot) * frameSize,
                               static_cast<win::LONG>(frameSize), &bytes, nullptr) != 0)
            return false;
        slotBytes[slot] = static_cast<u32>(bytes);
        slotKey[slot] = win::AVIStreamIsKeyFrame(videoStream, first + i) != 0;
    }
    return true;
}

bool GS3DAvi::ShowFrame(i32 n, bool flip) {
    // The frame must still be in its slot, so ShowFrame runs before the next batch is read. It
    // also needs pixels, which is valid only between the buffer's Prepare and Unprepare.
    const i32 slot = n % kMovieReadAhead;
    const u8* data = readAhead + static_cast<std::size_t>(slot) * frameSize;
    const i32 width = outFormat.header.biWidth;
    const i32 rows = outFormat.header.biHeight < 0 ? -outFormat.header.biHeight : outFormat.header.biHeight;
    const u32 dib = DibStride(width, outFormat.header.biBitCount);
    const u32 stride = static_cast<u32>(buffer->stride);
    const bool stretched = buffer->width != width || buffer->height != rows;
    // Decoded straight into the buffer where its rows are the frame's; else
    // aside, then copied or stretched into it.
    const bool aside = stretched || (decompressor != kUncompressed && dib != stride);
    u8* out = aside ? decoded.data() : pixels;
    const u32 outStride = aside ? dib : stride;
    bool ok = true;
    if (decompressor == kUncompressed) {
        // A stored frame is a bottom-up DIB; the buffer's rows run top-down.
        const u32 inStride = DibStride(inFormat.header.biWidth, inFormat.header.biBitCount);
        const u32 rowBytes = std::min(inStride, outStride);
        for (i32 y = 0; y < rows; ++y) {
            // With flip the last stored row comes first: of 240 rows, y = 0 reads row 239.
            // Compressed movies do not use flip, as their output height is already negative,
            // meaning top-down.
            const std::size_t from = static_cast<std::size_t>(flip ? rows - 1 - y : y) * inStride;
            if (from + rowBytes > slotBytes[slot]) continue;  // a short frame leaves the rest as it was
            std::memcpy(out + static_cast<std::size_t>(y) * outStride, data + from, rowBytes);
        }
    } else {
        // Tells the codec how many compressed bytes this frame really has; the slot behind data is
        // usually larger.
        inFormat.header.biSizeImage = slotBytes[slot];
        const win::DWORD keyFlag = slotKey[slot] ? 0 : win::ICDECOMPRESS_NOTKEYFRAME;
        ok = static_cast<i32>(win::ICDecompress(decompressor, keyFlag, &inFormat.header, const_cast<u8*>(data),
                                                &outFormat.header, out)) == win::ICERR_OK;
    }
    if (!aside) return ok;
    const u32 bytes = outFormat.header.biBitCount / 8u;
    for (i32 y = 0; y < buffer->height; ++y) {
        const u8* from = out + static_cast<std::size_t>(static_cast<i64>(y) * rows / buffer->height) * dib;
        u8* to = pixels + static_cast<std::size_t>(y) * stride;
        if (!stretched) {
            std::memcpy(to, from, std::min(dib, stride));
            continue;
        }
        for (i32 x = 0; x < buffer->width; ++x)
            std::memcpy(to + static_cast<std::size_t>(x) * bytes, from + stretchColumns[static_cast<std::size_t>(x)],
                        bytes);
    }
    return ok;
}

// Can be called repeatedly and on a half-built movie, since each handle is tested and then
// cleared. The sound stops before the audio stream it plays from is released.
void GS3DAvi::Release() {
    playing = false;
    // kUncompressed is a marker and no codec handle, so it must not reach the IC functions.
    if (decompressor != nullptr && decompressor != kUncompressed) {
        win::ICDecompressEnd(decompressor);
        win::ICClose(decompressor);
    }
    decompressor = nullptr;
    if (soundId != 0) GSSound::Stop(soundId);
    soundId = 0;
    if (buffer != nullptr) {
        buffer->SetWindow(nullptr);
        delete buffer;
        buffer = nullptr;
    }
    pixels = nullptr;
    if (audioStream != nullptr) win::AVIStreamRelease(audioStream);
    if (videoStream != nullptr) win::AVIStreamRelease(videoStream);
    audioStream = videoStream = nullptr;
    delete[] readAhead;
    readAhead = nullptr;
    // Swapping with an empty vector gives the memory back, where clear would keep it.
    std::vector<u8>().swap(decoded);
    std::vector<u32>().swap(stretchColumns);
}

// Decodes the movie frame by frame into a GS3DBuffer shown in target, paced by the clock, and
// blocks until it ends. Each failure during set-up leaves through fail, which frees what was made
// so far.
bool GS3DAvi::PlayInBuffer(win::HWND target, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags) {
    gMovieInterrupted = 0;
    if (file == nullptr || target == nullptr) return false;
    Release();
    // From here until the end Stop only sets stopRequested, so no caller can free the streams or
    // buffer under the loop.
    inUse = true;
    StopMci();
    stopRequested = false;
    GSSound::Pause(kAllSoundDevices, 0);
    auto fail = [&] {
        Release();
        inUse = false;
        return false;
    };
    // Both streams must open: a file without a sound track fails here as well.
    if (win::AVIStreamOpenFromFileA(&videoStream, file, win::streamtypeVIDEO, 0, win::OF_READ, nullptr) != 0 ||
        win::AVIStreamOpenFromFileA(&audioStream, file, win::streamtypeAUDIO, 0, win::OF_READ, nullptr) != 0)
        return fail();
    CreateAviAudioDevice();
    win::AVISTREAMINFOA info{};
    win::AVIStreamInfoA(videoStream, &info, sizeof info);
    // A rate of 0 gives no frame time at all.
    if (info.dwRate == 0) return fail();
    inFormat = VideoFormat{};
    win::LONG formatSize = sizeof inFormat;
    if (win::AVIStreamReadFormat(videoStream, 0, &inFormat, &formatSize) != 0 &&
        formatSize < static_cast<win::LONG>(sizeof inFormat.header))
        return fail();
    const win::BITMAPINFOHEADER& in = inFormat.header;
    const i32 frameWidth = in.biWidth;
    const i32 frameHeight = in.biHeight < 0 ? -in.biHeight : in.biHeight;
    if (frameWidth <= 0 || frameWidth > 4096 || frameHeight <= 0 || frameHeight > 4096 || in.biBitCount == 0 ||
        in.biBitCount > 32)
        return fail();
    outFormat = inFormat;
    win::BITMAPINFOHEADER& out = outFormat.header;
    out.biCompression = win::BI_RGB;
    out.biBitCount = static_cast<win::WORD>((flags & MovieFlag::kEightBit) ? 8 : DisplayBits());
    // Other depths, such as 4 or 15 bits, become 16, so a pixel is always a whole number of bytes
    // for the stretching.
    if (out.biBitCount != 8 && out.biBitCount != 16 && out.biBitCount != 24) out.biBitCount = 16;
    // Our surfaces hold their rows top-down: the output is asked for so.
    out.biHeight = -frameHeight;
    out.biSizeImage = DibStride(frameWidth, out.biBitCount) * static_cast<u32>(frameHeight);
    lengthFrames = static_cast<i32>(info.dwLength);

    // Without a suggested size, the input's bytes per pixel times the output image is used: 160 by
    // 120 at 24 bits in and 16 out gives 3 * 38400 = 115200 bytes, above the 57600 of a raw frame.
    // The 64-bit product cannot wrap before the limit is tested.
    const u64 slot = info.dwSuggestedBufferSize != 0
                         ? info.dwSuggestedBufferSize
                         : static_cast<u64>(std::max<u32>(1, in.biBitCount / 8u)) * out.biSizeImage;
    if (slot == 0 || slot > kMovieMaxFrameSlot) return fail();
    frameSize = static_cast<u32>(slot);
    readAhead = new (std::nothrow) u8[static_cast<std::size_t>(frameSize) * kMovieReadAhead];
    if (readAhead == nullptr) return fail();

    // The picture takes the size asked for (a cast's movie fills its area
    // of the tackle box), the frame's own where none is asked.
    const i32 shownWidth = width > 0 ? std::min(width, 4096) : frameWidth;
    const i32 shownHeight = height > 0 ? std::min(height, 4096) : frameHeight;
    decoded.assign(static_cast<std::size_t>(DibStride(frameWidth, out.biBitCount)) * static_cast<u32>(frameHeight), 0);
    stretchColumns.resize(static_cast<std::size_t>(shownWidth));
    // Byte offset of the source pixel for each shown column. A frame 160 wide shown at 320 in 24
    // bits gives column 5 the pixel 5 * 160 / 320 = 2, so offset 6.
    for (i32 x = 0; x < shownWidth; ++x)
        stretchColumns[static_cast<std::size_t>(x)] =
            static_cast<u32>(static_cast<i64>(x) * frameWidth / shownWidth) * (out.biBitCount / 8u);
    buffer = new GS3DBuffer(shownWidth, shownHeight, out.biBitCount, false);
    buffer->SetWindow(target);
    buffer->CreateSurface();
    // A trial run: a surface that gives no pixels fails here, before a codec is opened.
    if (buffer->Prepare(0) == 0) return fail();
    buffer->Unprepare(0);

    const bool uncompressed = in.biCompression == win::BI_RGB;
    if (uncompressed) {
        // Stored frames are copied byte for byte with no colour conversion, so a 24-bit one cannot
        // play on 16-bit output.
        if (in.biBitCount != out.biBitCount) return fail();
        decompressor = kUncompressed;
    } else {
        decompressor = win::ICLocate(win::ICTYPE_VIDEO, info.fccHandler, &in, &out, win::ICMODE_FASTDECOMPRESS);
        if (decompressor == nullptr) return fail();
        if (win::ICDecompressQuery(decompressor, reinterpret_cast<win::BITMAPINFO*>(&inFormat),
                                   reinterpret_cast<win::BITMAPINFO*>(&outFormat)) != win::ICERR_OK)
            return fail();
    }

    if (out.biBitCount > 8) {
        GSPalette fallback("cinepak.pal");
        buffer->SetPalette(&fallback);
    } else {
        // The colours of the file's own header serve unless the codec supplies a palette for the
        // 8-bit output.
        const win::RGBQUAD* colours = inFormat.colours;
        VideoFormat asked = outFormat;
        if (!uncompressed &&
            win::ICDecompressGetPalette(decompressor, reinterpret_cast<win::BITMAPINFO*>(&inFormat),
                                        reinterpret_cast<win::BITMAPINFO*>(&asked)) == win::ICERR_OK)
            colours = asked.colours;
        GSPalette palette;
        for (i32 i = 0; i < GSPalette::kEntries; ++i)
            palette.entries[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
        palette.SetSystemColors();
        palette.BuildTable16();
        buffer->SetPalette(&palette);
        world::DrawInterfaceOn3DView(buffer);
    }

    if (flags & MovieFlag::kCentre) {
        win::RECT r{};
        win::GetClientRect(target, &r);
        x = (r.right - r.left - shownWidth) / 2;
        y = (r.bottom - r.top - shownHeight) / 2;
    }
    // The buffer's origin is the window point shown at its (0, 0): the
    // picture's place x, y is the origin -x, -y (a pro tip's clip sits
    // inside its frame, not above and left of the window).
    buffer->SetOrigin(-x, -y);
    if (flags & MovieFlag::kCursorHidden) world::SetGameCursor(-2, -1);
    if (flags & MovieFlag::kCursorBusy) world::SetGameCursor(-5, -1);

    // Rate over scale is frames per second: scale 1 and rate 15 give 66.67 ms a frame.
    const double msPerFrame = 1000.0 * info.dwScale / info.dwRate;
    if (!ReadAheadFrom(0)) return fail();
    if (!uncompressed) {
        const win::LRESULT begun =
            out.biBitCount == 8
                ? win::ICDecompressBegin(decompressor, reinterpret_cast<win::BITMAPINFO*>(&inFormat),
                                         reinterpret_cast<win::BITMAPINFO*>(&outFormat))
                : win::ICDecompressExBegin(decompressor, 0, &inFormat.header, nullptr, 0, 0, frameWidth, frameHeight,
                                           &outFormat.header, nullptr, 0, 0, frameWidth, frameHeight);
        if (begun != win::ICERR_OK) return fail();
    }

    playing = true;
    bool ok = true;
    bool late = false;
    i32 slack = 0;
    const u32 start = win::timeGetTime();
    for (i32 n = 0; win::IsWindow(target) && n < lengthFrames && !stopRequested; ++n) {
        // Time in hand is passed to the message pump; a late movie passes 0 to catch up.
        if (!PumpMessages(late ? 0 : std::max(slack, 0), false)) break;
        LatchInput();
        GSSound::UpdateAll();
        if (buffer->Prepare(0) == 0) {
            ok = false;
            break;
        }
        pixels = buffer->pixels;
        ShowFrame(n, (flags & MovieFlag::kEightBit) != 0 || uncompressed);
        // Reads the next batch once the last slot has been shown; earlier, it would overwrite
        // frames not yet drawn.
        const bool readOn = (n + 1) % kMovieReadAhead != 0 || ReadAheadFrom(n + 1);
        buffer->Unprepare(0);
        pixels = nullptr;
        // A late frame is decoded but not shown, because the frames after it may build on it.
        if (!late) {
            buffer->Update(nullptr);
            OnFrame();
        }
        if (!readOn) {
            ok = false;
            break;
        }
        if (InputEndsMovie()) {
            gMovieInterrupted = 1;
            break;
        }
        // Time left until the next frame is due. At 66.67 ms a frame, after n = 2 the due time is
        // 200: 150 ms elapsed leaves 50, while 215 gives -15, below -10, so the next frame is not
        // shown.
        slack = static_cast<i32>((n + 1) * msPerFrame - static_cast<double>(win::timeGetTime() - start));
        late = slack < -10;
        // The window and the sound wait for the first decoded frame, so neither starts before
        // there is a picture.
        if (n == 0) {
            win::ShowWindow(target, win::SW_SHOW);
            soundId = PlayMovieSound(audioStream, false);
        }
    }
    Release();
    StopMci();
    PumpMessages(0, false);
    LatchInput();
    inUse = false;
    // False here means a failed read or surface; a movie ended by input or Stop still gives true.
    return ok;
}

// ---- KovraMovie ----------------------------------------------------------------------------------

bool KovraMovie::Play(win::HWND parent, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags) {
    if (file == nullptr) return false;
    std::snprintf(fileName, sizeof fileName, "%s", file);
    if (HardwareFullScreen()) flags |= MovieFlag::kEightBit;
    // Hidden wins over busy when both flags are set.
    world::SetGameCursor((flags & MovieFlag::kCursorHidden) ? -2 : (flags & MovieFlag::kCursorBusy) ? -5 : 2, -1);
    if (!(flags & MovieFlag::kKeepSound)) {
        // 1000 and 3000 are the bases of the music and effect ids.
        GSSound::Stop(1000);
        GSSound::Stop(3000);
    }
    // Buttons already down when the movie starts do not end it.
    joystickButtons = FirstJoystickButtons();
    return GS3DAvi::Play(parent, fileName, x, y, width, height, flags);
}

void KovraMovie::OnFrame() {
    if (HardwareFullScreen() && CurrentLoop != nullptr) CurrentLoop->Present();
    const u32 buttons = FirstJoystickButtons();
    // Buttons down now but not at the last look: 1 held before and 3 now leaves 2, a right press.
    // Skipped late frames leave joystickButtons alone, so a press still held is found at the next
    // shown frame.
    const u32 pressed = buttons & ~joystickButtons;
    joystickButtons = buttons;
    if (pressed & 1) gInput.left |= GSBUTTON_PRESSED;
    if (pressed & 2) gInput.right |= GSBUTTON_PRESSED;
    // A key is turned into a left press, which InputEndsMovie, called after this in the loop,
    // takes as the end of the movie.
    if (gInput.keyCode != 0) {
        gInput.keyCode = 0;
        gInput.left |= GSBUTTON_PRESSED;
    }
}

