// The Glide stand-in's board and window entries and its linear frame
// buffer access: queries, the window and its 565 buffers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/basetypes.h"
#include "platform/glide/glide_internal.h"
#include "platform/win/compose.h"
#include "platform/win/user.h"

namespace win {
namespace {

// While a window is open the board drives the display: its front buffer is
// the picture the host shows.
bool BoardImage(layer::PrimaryImage* image) {
    // Answers false while no window is open, which leaves the caller's image untouched. Otherwise
    // the size comes from the window itself and not from the host's display mode, because the two
    // can differ when grSstWinOpen could not switch the mode.
    State& state = TheState();
    if (!state.window.open) return false;
    const glide::Window& window = state.window;
    image->width = static_cast<DWORD>(window.width);
    image->height = static_cast<DWORD>(window.height);
    image->exclusive = true;
    glide::FrontPicture(&image->pixels, state);
    return true;
}
// The resolution number is the index into the table, so the order of the rows is part of the
// interface: resolution 7, for instance, gives 640 x 480. A number outside the table answers false
// and leaves both sizes as they were.
bool ResolutionSize(GrScreenResolution_t resolution, int* width, int* height) {
    static constexpr int kSizes[][2] = {{320, 200}, {320, 240},  {400, 256},   {512, 384},
                                        {640, 200}, {640, 350},  {640, 400},   {640, 480},
                                        {800, 600}, {960, 720},  {856, 480},   {512, 256},
                                        {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300}};
    if (resolution < 0 || resolution >= static_cast<int>(std::size(kSizes))) return false;
    *width = kSizes[resolution][0];
    *height = kSizes[resolution][1];
    return true;
}

// A full-screen resolution's size, or the client size of the window for
// GR_RESOLUTION_NONE (false for an empty or missing window).
bool WindowSize(std::uintptr_t hWnd, GrScreenResolution_t resolution, int* width, int* height) {
    // Only GR_RESOLUTION_NONE looks at the window handle; with a listed resolution the handle
    // plays no part in the size.
    if (resolution != GR_RESOLUTION_NONE) return ResolutionSize(resolution, width, height);
    RECT client{};
    if (!GetClientRect(reinterpret_cast<HWND>(hWnd), &client)) return false;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    // The sizes are already written when this answers false, so a caller must look at the answer
    // before using them. Refusing a zero size keeps grSstWinOpen from making empty buffers.
    return *width > 0 && *height > 0;
}
}  // namespace

// Hands out a pointer straight into the window's buffer, with no copy in between. The pointer
// lasts only as long as that buffer: grSstWinClose replaces the window and its vectors. The
// pixelPipeline argument is recorded and otherwise unused.
FxBool grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, GrOriginLocation_t origin,
                 FxBool pixelPipeline, GrLfbInfo_t* info) {
    const Call call = Begin("grLfbLock", {D(type), D(buffer), D(writeMode), D(origin), D(pixelPipeline), P(info)});
    if (call.injected) return Injected<FxBool>(call);
    std::vector<FxU16>* memory = BufferOf(buffer);
    // The write mode matters only to a lock that writes; a read lock passes with whatever mode it
    // names.
    const bool writing = (type & GR_LFB_WRITE_ONLY) != 0;
    if (memory == nullptr || info == nullptr ||
        (writing && writeMode != GR_LFBWRITEMODE_565 && writeMode != GR_LFBWRITEMODE_ANY)) {
        return call.Answer(FXFALSE);
    }
    State& state = TheState();
    // Only the two colour buffers have lock counts and write marks, indexed by the buffer's own
    // number. Another buffer that BufferOf knows is handed out without this bookkeeping.
    if (buffer == GR_BUFFER_FRONTBUFFER || buffer == GR_BUFFER_BACKBUFFER) {
        glide::BringToMemory(buffer, state);
        ++state.window.locks[static_cast<std::size_t>(buffer)];
        // The mark outlives this call so that grLfbUnlock reports the write even when its own type
        // does not say that it was one.
        if (writing) state.window.writeLocked[static_cast<std::size_t>(buffer)] = true;
    }
    // The address is taken after BringToMemory, so it is the one that holds once the buffer's
    // contents are up to date.
    info->lfbPtr = memory->data();
    // Two bytes a pixel and no padding between rows: a window 640 wide gives a stride of 1280.
    info->strideInBytes = static_cast<FxU32>(TheState().window.width) * 2;
    info->writeMode = GR_LFBWRITEMODE_565;
    // The info tells what the caller really gets, whatever it asked for: 565 also for
    // GR_LFBWRITEMODE_ANY, and the top row first also when another origin was passed.
    info->origin = GR_ORIGIN_UPPER_LEFT;
    return call.Answer(FXTRUE);
}

// Copies a rectangle out of a buffer. Positions and sizes are in pixels, but dst_stride is in
// bytes. A rectangle that leaves the window is refused whole rather than cut, so nothing is
// written on failure.
FxBool grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y, FxU32 src_width, FxU32 src_height,
                       FxU32 dst_stride, void* dst_data) {
    const Call call = Begin("grLfbReadRegion", {D(src_buffer), D(src_x), D(src_y), D(src_width), D(src_height),
                                                D(dst_stride), P(dst_data)});
    if (call.injected) return Injected<FxBool>(call);
    const std::vector<FxU16>* memory = BufferOf(src_buffer);
    const glide::Window& window = TheState().window;
    // The sums are made in 64 bits because a 32-bit one could wrap: x 0xFFFFFFFF with width 2
    // would come out as 1 and pass. The stride is tested last, when src_width is known to be
    // within the window and its double cannot overflow.
    if (memory == nullptr || dst_data == nullptr || u64{src_x} + src_width > u64(window.width) ||
        u64{src_y} + src_height > u64(window.height) || dst_stride < src_width * 2) {
        return call.Answer(FXFALSE);
    }
    // Must come before the copy, which reads only the window's own memory.
    glide::BringToMemory(src_buffer, TheState());
    // With a window 640 wide and a rectangle at (10, 2), the first row starts at pixel 2 * 640 +
    // 10 = 1290. Bytes of the destination between the end of a row and the next stride are not
    // touched.
    for (FxU32 y = 0; y < src_height; ++y) {
        std::memcpy(static_cast<FxU8*>(dst_data) + static_cast<std::size_t>(y) * dst_stride,
                    memory->data() + static_cast<std::size_t>(src_y + y) * window.width + src_x, src_width * 2u);
    }
    return call.Answer(FXTRUE);
}

// Ends one lock and reports what was written through it. An unlock without a lock is accepted as
// well: the count stays at 0 and the answer is still FXTRUE.
FxBool grLfbUnlock(GrLock_t type, GrBuffer_t buffer) {
    const Call call = Begin("grLfbUnlock", {D(type), D(buffer)});
    if (call.injected) return Injected<FxBool>(call);
    if (BufferOf(buffer) == nullptr) return call.Answer(FXFALSE);
    State& state = TheState();
    if (buffer == GR_BUFFER_FRONTBUFFER || buffer == GR_BUFFER_BACKBUFFER) {
        const auto b = static_cast<std::size_t>(buffer);
        glide::Window& window = state.window;
        // Either sign of writing is enough, the type given here or the mark left by grLfbLock.
        // Without the report, pixels stored through the pointer would go unnoticed by the rest of
        // the layer.
        if ((type & GR_LFB_WRITE_ONLY) != 0 || window.writeLocked[b]) glide::MemoryWritten(buffer, state);
        if (window.locks[b] > 0) --window.locks[b];
        // The mark goes only with the last lock. After a write lock and a read lock, the first
        // unlock takes the count from 2 to 1 and keeps the mark, so the second one reports the
        // buffer again.
        if (window.locks[b] == 0) window.writeLocked[b] = false;
    }
    return call.Answer(FXTRUE);
}

// Entries without a result need only the injected flag from Begin; the call is recorded before the
// flag is looked at. The format is kept as state, and grLfbWriteRegion does not consult it.
void grLfbWriteColorFormat(GrColorFormat_t colorFormat) {
    if (Begin("grLfbWriteColorFormat", {D(colorFormat)}).injected) return;
    TheState().render.lfbWriteFormat = colorFormat;
}

void grLfbWriteColorSwizzle(FxBool swizzleBytes, FxBool swapWords) {
    if (Begin("grLfbWriteColorSwizzle", {D(swizzleBytes), D(swapWords)}).injected) return;
    TheState().render.lfbSwizzleBytes = swizzleBytes;
    TheState().render.lfbSwapWords = swapWords;
}

// The counterpart of grLfbReadRegion: src_stride is in bytes, the position and size in pixels, and
// a rectangle that does not fit is refused whole. Only 565 sources are taken, since the rows are
// copied without conversion.
FxBool grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y, GrLfbSrcFmt_t src_format,
                        FxU32 src_width, FxU32 src_height, FxI32 src_stride, void* src_data) {
    const Call call = Begin("grLfbWriteRegion", {D(dst_buffer), D(dst_x), D(dst_y), D(src_format), D(src_width),
                                                 D(src_height), D(src_stride), P(src_data)});
    if (call.injected) return Injected<FxBool>(call);
    std::vector<FxU16>* memory = BufferOf(dst_buffer);
    const glide::Window& window = TheState().window;
    // The stride is signed and compared in 64 bits, so a negative one is refused here; the cast to
    // FxU32 in the copy relies on that. A width of 4 accepts a stride of 8 or more.
    if (memory == nullptr || src_data == nullptr || src_format != GR_LFB_SRC_FMT_565 ||
        u64{dst_x} + src_width > u64(window.width) || u64{dst_y} + src_height > u64(window.height) ||
        src_stride < static_cast<i64>(src_width) * 2) {
        return call.Answer(FXFALSE);
    }
    // The region may cover only part of the buffer, so the pixels around it have to be current
    // before the whole buffer is reported as written.
    glide::BringToMemory(dst_buffer, TheState());
    for (FxU32 y = 0; y < src_height; ++y) {
        std::memcpy(memory->data() + static_cast<std::size_t>(dst_y + y) * window.width + dst_x,
                    static_cast<const FxU8*>(src_data) + static_cast<std::size_t>(y) * static_cast<FxU32>(src_stride),
                    src_width * 2u);
    }
    glide::MemoryWritten(dst_buffer, TheState());
    return call.Answer(FXTRUE);
}FxBool grSstControl(FxU32 code) {
    // Every code is accepted and only recorded; nothing in the state changes.
    const Call call = Begin("grSstControl", {H(code)});
    if (call.injected) return Injected<FxBool>(call);
    return call.Answer(FXTRUE);
}

void grSstIdle() { Begin("grSstIdle", {}); }

// Looks at the pending swaps without completing one. A caller that loops on this sees a change
// only when something else completes them, as grSstStatus and GlideVerticalBlank do.
FxBool grSstIsBusy() {
    const Call call = Begin("grSstIsBusy", {});
    if (call.injected) return Injected<FxBool>(call);
    return call.Answer(TheState().pendingSwaps > 0 ? FXTRUE : FXFALSE);
}

void grSstOrigin(GrOriginLocation_t origin) {
    if (Begin("grSstOrigin", {D(origin)}).injected) return;
    TheState().render.origin = origin;
}

void grSstPerfStats(GrSstPerfStats_t* pStats) {
    // No statistics are gathered, so the caller's structure is simply filled with zeros; a null
    // pointer is recorded and ignored.
    if (Begin("grSstPerfStats", {P(pStats)}).injected || pStats == nullptr) return;
    *pStats = GrSstPerfStats_t{};
}

// Fills in the number of boards alone and leaves the rest of the structure as the caller had it,
// unlike grSstQueryHardware, which clears all of it first.
FxBool grSstQueryBoards(GrHwConfiguration* hwConfig) {
    const Call call = Begin("grSstQueryBoards", {P(hwConfig)});
    if (call.injected) return Injected<FxBool>(call);
    if (hwConfig == nullptr) return call.Answer(FXFALSE);
    hwConfig->num_sst = static_cast<int>(TheState().boards.size());
    return call.Answer(hwConfig->num_sst > 0 ? FXTRUE : FXFALSE);
}

FxBool grSstQueryHardware(GrHwConfiguration* hwConfig) {
    const Call call = Begin("grSstQueryHardware", {P(hwConfig)});
    if (call.injected) return Injected<FxBool>(call);
    if (hwConfig == nullptr) return call.Answer(FXFALSE);
    *hwConfig = GrHwConfiguration{};
    const std::vector<glide::Board>& boards = TheState().boards;
    hwConfig->num_sst = static_cast<int>(boards.size());
    // The index of a board is also its place in SSTs and the number grSstSelect takes. The
    // scenario's limit of 4 boards keeps it within the array.
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const layer::GlideBoardScenario& board = boards[i].scenario;
        auto& sst = hwConfig->SSTs[i];
        sst.type = board.type;
        const int units = static_cast<int>(board.units.size());
        // The type decides which member of sstBoard is filled, and a reader has to choose the same
        // one by sst.type.
        switch (board.type) {
            case GR_SSTTYPE_SST96:
                sst.sstBoard.SST96Config.fbRam = board.frameBufferMegabytes;
                sst.sstBoard.SST96Config.nTexelfx = units;
                if (units > 0) {
                    // Memory is reported in whole megabytes: 2097152 bytes shifted right by 20
                    // give 2. This layout has room for one unit, so only the first is described.
                    sst.sstBoard.SST96Config.tmuConfig = {board.units[0].revision,
                                                          static_cast<int>(board.units[0].memoryBytes >> 20)};
                }
                break;
            case GR_SSTTYPE_AT3D: sst.sstBoard.AT3DConfig.rev = board.fbiRevision; break;
            // All types without a case of their own are described in the Voodoo layout, with an
            // entry for each texture unit.
            default: {
                GrVoodooConfig_t& config = sst.sstBoard.VoodooConfig;
                config.fbRam = board.frameBufferMegabytes;
                config.fbiRev = board.fbiRevision;
                config.nTexelfx = units;
                config.sliDetect = board.sli ? FXTRUE : FXFALSE;
                for (int u = 0; u < units; ++u) {
                    config.tmuConfig[u] = {board.units[u].revision, static_cast<int>(board.units[u].memoryBytes >> 20)};
                }
                break;
            }
        }
    }
    return call.Answer(boards.empty() ? FXFALSE : FXTRUE);
}

void grSstResetPerfStats() { Begin("grSstResetPerfStats", {}); }

// Answers the height stored by grSstWinOpen. For a window opened with GR_RESOLUTION_NONE that is
// the client height at that moment, and a later resize does not show here.
FxU32 grSstScreenHeight() {
    const Call call = Begin("grSstScreenHeight", {});
    if (call.injected) return Injected<FxU32>(call);
    return call.Answer(static_cast<FxU32>(TheState().window.height));
}

FxU32 grSstScreenWidth() {
    const Call call = Begin("grSstScreenWidth", {});
    if (call.injected) return Injected<FxU32>(call);
    return call.Answer(static_cast<FxU32>(TheState().window.width));
}

void grSstSelect(int which_sst) {
    if (Begin("grSstSelect", {D(which_sst)}).injected) return;
    State& state = TheState();
    // A number without a board leaves the earlier selection in force, so the selected index stays
    // valid for the list of boards.
    if (which_sst >= 0 && static_cast<std::size_t>(which_sst) < state.boards.size()) state.selected = which_sst;
}

// Each call reports the swaps still pending and then completes one, so a program that polls the
// status until it is idle gets there. With 2 pending, three calls report 2 and busy, 1 and busy,
// then 0 and idle.
FxU32 grSstStatus() {
    const Call call = Begin("grSstStatus", {});
    if (call.injected) return Injected<FxU32>(call);
    State& state = TheState();
    FxU32 status = static_cast<FxU32>(state.pendingSwaps) << SST_SWAPBUFPENDING_SHIFT;
    if (state.pendingSwaps > 0) status |= SST_FBI_BUSY | SST_BUSY;
    if (state.pendingSwaps > 0) --state.pendingSwaps;
    return call.Answer(status);
}

FxBool grSstVRetraceOn() {
    const Call call = Begin("grSstVRetraceOn", {});
    if (call.injected) return Injected<FxBool>(call);
    // Always in the blank: a caller waiting for it never waits forever.
    return call.Answer(FXTRUE);
}

FxU32 grSstVideoLine() {
    const Call call = Begin("grSstVideoLine", {});
    if (call.injected) return Injected<FxU32>(call);
    return call.Answer(FxU32{0});
}

namespace glide {

// Puts the earlier display mode back, but only if the display is still in the mode the window set;
// a mode chosen by someone else since then is left alone. Clearing displayTaken makes a second
// call do nothing.
void GiveDisplayBack(Window& window) {
    if (!window.displayTaken) return;
    host::Host& display = host::Current();
    if (display.CurrentDisplayMode() == *window.displayTaken) display.ChangeDisplayMode(window.displayBefore);
    window.displayTaken.reset();
}

}  // namespace glide

void grSstWinClose() {
    if (Begin("grSstWinClose", {}).injected) return;
    // Has to run before the window is replaced, because the mode to return to is stored in it.
    glide::GiveDisplayBack(TheState().window);
    TheState().window = glide::Window{};
    TheState().pendingSwaps = 0;
    layer::SetBoardImageSource(nullptr);
}

// Opens the one window of the layer; a second open fails until grSstWinClose. All refusals come
// before the first change to the state, so a failed open leaves everything as it was.
FxBool grSstWinOpen(std::uintptr_t hWnd, GrScreenResolution_t screen_resolution, GrScreenRefresh_t refresh_rate,
                    GrColorFormat_t color_format, GrOriginLocation_t origin_location, int nColBuffers,
                    int nAuxBuffers) {
    const Call call = Begin("grSstWinOpen", {D(hWnd), D(screen_resolution), D(refresh_rate), D(color_format),
                                             D(origin_location), D(nColBuffers), D(nAuxBuffers)});
    if (call.injected) return Injected<FxBool>(call);
    State& state = TheState();
    const glide::Board* board = glide::SelectedBoard();
    int width = 0;
    int height = 0;
    // Valid calls ask for 2 or 3 colour buffers and 0 or 1 auxiliary buffer. WindowSize runs
    // inside the condition and fills width and height, which the memory check needs.
    if (board == nullptr || state.window.open || !WindowSize(hWnd, screen_resolution, &width, &height) ||
        refresh_rate < GR_REFRESH_60Hz || refresh_rate > GR_REFRESH_120Hz || color_format < GR_COLORFORMAT_ARGB ||
        color_format > GR_COLORFORMAT_BGRA || origin_location < GR_ORIGIN_UPPER_LEFT ||
        origin_location > GR_ORIGIN_LOWER_LEFT || nColBuffers < 2 || nColBuffers > 3 || nAuxBuffers < 0 ||
        nAuxBuffers > 1) {
        return call.Answer(FXFALSE);
    }
    // The buffers must fit in the board's frame-buffer memory.
    const u64 needed = u64(width) * u64(height) * 2u * u64(nColBuffers + nAuxBuffers);
    // At 640 x 480 with 2 colour buffers and 1 auxiliary, 640 * 480 * 2 * 3 = 1843200 bytes fit in
    // 4 MB (4194304). At 1024 x 768 the same buffers need 4718592 and are refused. A negative
    // board size counts as 0.
    if (needed > (u64(std::max(board->scenario.frameBufferMegabytes, 0)) << 20)) return call.Answer(FXFALSE);
    glide::Window& window = state.window;
    // Starting from a fresh window drops lock counts, write marks and display data of an earlier
    // one.
    window = glide::Window{};
    window.open = true;
    window.handle = hWnd;
    window.resolution = screen_resolution;
    window.refresh = refresh_rate;
    window.colorFormat = color_format;
    window.colorBuffers = nColBuffers;
    window.auxBuffers = nAuxBuffers;
    window.width = width;
    window.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A third colour buffer counts in the memory check but gets no storage of its own here. The
    // depth buffer stays empty unless an auxiliary buffer was asked for.
    window.front.assign(pixels, 0);
    window.back.assign(pixels, 0);
    if (nAuxBuffers > 0) window.depth.assign(pixels, 0);
    // A new window starts with the clip rectangle over its whole area and drawing aimed at the
    // back buffer, whatever an earlier window had set.
    state.render.clip = {0, 0, static_cast<FxU32>(width), static_cast<FxU32>(height)};
    state.render.origin = origin_location;
    state.render.renderBuffer = GR_BUFFER_BACKBUFFER;
    state.pendingSwaps = 0;
    // While the window is open the board drives the monitor at its own
    // resolution, as a display mode of 16 bits (which a host shows full
    // screen).
    host::Host& display = host::Current();
    const host::Host::DisplayMode mode{width, height, 16};
    const host::Host::DisplayMode before = display.CurrentDisplayMode();
    const std::vector<host::Host::DisplayMode> modes = display.DisplayModes();
    // The display is switched only when it is in another mode and the host lists this one. Failing
    // to switch does not fail the open: displayTaken stays empty, and GiveDisplayBack then has
    // nothing to undo.
    if (!(before == mode) && std::find(modes.begin(), modes.end(), mode) != modes.end() &&
        display.ChangeDisplayMode(mode)) {
        window.displayTaken = mode;
        window.displayBefore = before;
    }
    // Comes last, when the size and buffers that BoardImage works from are in place.
    layer::SetBoardImageSource(&BoardImage);
    return call.Answer(FXTRUE);
}
}  // namespace win
