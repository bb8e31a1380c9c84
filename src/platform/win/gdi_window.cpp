// Windows in GDI: the image each window keeps, the DCs that draw into it,
// window regions, the default look of a window frame, and the composed
// picture of a top-level window with its BMP files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/win/gdi.h"
#include "platform/win/gdi_layer.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win::gdi {
namespace {

// Keeps a 32-bit image and an optional region for each window in one table keyed by handle, and
// builds pictures from those images. Drawing reaches an image through a DC whose Target() looks
// the record up again, and Record() refits the image whenever the window's rectangle has changed
// size. ComposeWindow reads the same records back, clips and stacks them into one picture, and
// EncodeBmp and DecodeBmp turn such pictures into BMP bytes and back. The table is shared state:
// the entry points that use it take Lock(), while the helpers in the unnamed namespace take no
// lock and rely on their caller.
struct WindowRecord {
    LONG width = 0;
    LONG height = 0;
    std::vector<u32> pixels;  // width x height, 0x00RRGGBB
    bool hasRegion = false;
    std::vector<POINT> region;
    int fillMode = ALTERNATE;
    std::vector<u8> mask;  // the region's pixels at the current size; empty until needed
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
// Pointers to its records survive later insertions, because an unordered_map does not move its
// elements when it grows.
std::unordered_map<const void*, WindowRecord>& Records() {
    static std::unordered_map<const void*, WindowRecord> records;
    return records;
}

RECT WindowRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// The record of a live window with its image at the window's size (the top
// left part of an older image is kept); null for a window that does not exist.
WindowRecord* Record(HWND window) {
    user::Window* w = user::Find(window);
    if (!w || w == user::S().desktop) return nullptr;
    const RECT r = WindowRectOf(window);
    const LONG width = std::max<LONG>(r.right - r.left, 0);
    const LONG height = std::max<LONG>(r.bottom - r.top, 0);
    // Creates an empty 0 x 0 record on first use; the size test below then allocates its image.
    WindowRecord& rec = Records()[window];
    if (rec.width != width || rec.height != height) {
        std::vector<u32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        // Only the overlap of old and new sizes is copied. Going from 100 x 50 to 120 x 40 keeps
        // 100 columns of 40 rows, and the 20 new columns on the right stay 0.
        const LONG keepWidth = std::min(width, rec.width);
        const LONG keepHeight = std::min(height, rec.height);
        for (LONG y = 0; y < keepHeight; ++y)
            std::copy_n(rec.pixels.begin() + static_cast<std::ptrdiff_t>(y) * rec.width, keepWidth,
                        pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        rec.pixels = std::move(pixels);
        rec.width = width;
        rec.height = height;
        // The mask was laid out for the old width and height; emptying it makes MaskOf build one
        // for the new size.
        rec.mask.clear();
    }
    return &rec;
}

// Builds the mask on demand. Whoever changes the region or the size must clear rec.mask, or the
// old shape would go on being used.
const std::vector<u8>& MaskOf(WindowRecord& rec) {
    if (rec.mask.empty()) rec.mask = RegionMask(rec.region, rec.fillMode, rec.width, rec.height);
    return rec.mask;
}

// Wraps the record's pixels without copying them, so the result is good only until Record()
// replaces the image or the record is erased. A window without pixels gives a default Surface.
Surface WholeSurface(WindowRecord& rec) {
    Surface s;
    if (rec.pixels.empty()) return s;
    s.top = reinterpret_cast<u8*>(rec.pixels.data());
    s.stride = static_cast<std::ptrdiff_t>(rec.width) * 4;
    s.width = rec.width;
    s.height = rec.height;
    s.bitsPerPixel = 32;
    return s;
}

// The client area's place within the window rectangle.
RECT ClientWithin(HWND window) {
    const RECT r = WindowRectOf(window);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT client{};
    GetClientRect(window, &client);
    // The client rectangle starts at 0,0, so its right and bottom are its size. A window at (100,
    // 50) whose client origin is at screen (103, 72), with a 200 x 100 client area, gives {3, 22,
    // 203, 122}.
    const LONG x = origin.x - r.left, y = origin.y - r.top;
    return RECT{x, y, x + client.right, y + client.bottom};
}

// Gives a view of a rectangle of the same pixels: the stride stays that of the whole, so drawing
// into the part changes the whole.
Surface Part(const Surface& whole, const RECT& part) {
    Surface s = whole;
    const LONG left = std::clamp<LONG>(part.left, 0, whole.width);
    const LONG top = std::clamp<LONG>(part.top, 0, whole.height);
    // Clamped from left rather than from 0, so a reversed or outlying rectangle ends up empty, not
    // negative. With a width of 100, a part from 120 to 150 becomes 100 to 100.
    const LONG right = std::clamp<LONG>(part.right, left, whole.width);
    const LONG bottom = std::clamp<LONG>(part.bottom, top, whole.height);
    if (!whole.top || right == left || bottom == top) return Surface{};
    // The stride is in bytes, so the column has to be turned into bytes too: with stride 400, top
    // 22, left 3 and 32 bits, the offset is 8800 + 12 = 8812.
    s.top = whole.top + whole.stride * top + left * (whole.bitsPerPixel / 8);
    s.width = right - left;
    s.height = bottom - top;
    return s;
}

// A DC on a window's client area or whole window rectangle.
class WindowDc final : public Dc {
public:
    WindowDc(HWND window, bool whole) : Dc(Kind::Window), window_(window), whole_(whole) {}
    // Worked out anew on each call, so that the DC follows a resized window and gives an empty
    // Surface once the window is gone, instead of keeping a pointer to released pixels.
    Surface Target() override {
        WindowRecord* rec = Record(window_);
        if (!rec) return Surface{};
        const Surface all = WholeSurface(*rec);
        return whole_ ? all : Part(all, ClientWithin(window_));
    }
    HWND Window() const { return window_; }

private:
    HWND window_;
    bool whole_;
};

// A DC on a fixed part of some pixels (the caption strip).
class FixedDc final : public Dc {
public:
    // Shares the kind of a WindowDc but not its class, so WindowOfDc gives null for it. The
    // Surface is fixed at construction; the pixels behind it must outlive the DC.
    explicit FixedDc(const Surface& s) : Dc(Kind::Window), surface_(s) {}
    Surface Target() override { return surface_; }

private:
    Surface surface_;
};

}  // namespace

HDC MakeWindowDc(HWND window, bool whole) {
    std::lock_guard guard(Lock());
    // Besides refusing a missing window and the desktop, this brings the window's image to its
    // current size.
    if (!Record(window)) return nullptr;
    return AddDc(std::make_unique<WindowDc>(window, whole));
}

HWND WindowOfDc(HDC dc) {
    std::lock_guard guard(Lock());
    // A dynamic_cast of a null pointer is null, so a DC that was not found and a DC of another
    // class both end as a null window.
    const auto* windowDc = dynamic_cast<const WindowDc*>(FindDc(dc));
    return windowDc ? windowDc->Window() : nullptr;
}

// Frees the image along with the record, so a Surface obtained earlier from WindowImage must not
// be used afterwards.
void ForgetWindow(HWND window) {
    std::lock_guard guard(Lock());
    Records().erase(window);
}

void ForgetAllWindows() {
    std::lock_guard guard(Lock());
    Records().clear();
}

bool WindowRegionHolds(HWND window, POINT p) {
    std::lock_guard guard(Lock());
    // Uses find, not Record(), so a hit test creates no record and resizes no image. A window
    // without a record or a region holds every point.
    auto it = Records().find(window);
    if (it == Records().end() || !it->second.hasRegion) return true;
    return RegionHolds(it->second.region, it->second.fillMode, p.x, p.y);
}

// The Surface still points into the record's pixels after the lock is released; it is good until
// the window is resized or forgotten.
Surface WindowImage(HWND window) {
    std::lock_guard guard(Lock());
    WindowRecord* rec = Record(window);
    return rec ? WholeSurface(*rec) : Surface{};
}

// The default look of a window's non-client area: the 3-D face colour, a
// black outline when the window has a frame, and a caption bar in the active
// or inactive caption colour with the window text in the system font.
void PaintFrame(HWND window, bool active) {
    std::lock_guard guard(Lock());
    user::Window* w = user::Find(window);
    WindowRecord* rec = Record(window);
    if (!w || !rec) return;
    const Surface all = WholeSurface(*rec);
    if (!all.top) return;
    // Everything outside this rectangle is painted with the face colour; what the program drew in
    // the client area is left alone by that fill.
    const RECT client = ClientWithin(window);
    const u32 face = PixelValue(all, GetSysColor(COLOR_BTNFACE));
    for (LONG y = 0; y < all.height; ++y)
        for (LONG x = 0; x < all.width; ++x)
            if (x < client.left || x >= client.right || y < client.top || y >= client.bottom)
                PutPixel(all, x, y, face);
    const RECT insets = user::FrameInsets(w->style, w->exStyle, false);
    // The left inset serves as the border's thickness on the other sides of the caption bar too.
    const LONG border = insets.left;
    if (border > 0) {
        const u32 line = PixelValue(all, GetSysColor(COLOR_WINDOWFRAME));
        for (LONG x = 0; x < all.width; ++x) {
            PutPixel(all, x, 0, line);
            PutPixel(all, x, all.height - 1, line);
        }
        for (LONG y = 0; y < all.height; ++y) {
            PutPixel(all, 0, y, line);
            PutPixel(all, all.width - 1, y, line);
        }
    }
    // WS_CAPTION is made of two bits, one of which is WS_BORDER, so both must be set: a window
    // with just a border has no caption bar.
    if ((w->style & WS_CAPTION) != WS_CAPTION) return;
    // With a border of 3, a width of 200 and a caption metric of 23 this is {3, 3, 197, 25}, a bar
    // of 22 rows. In a smaller window Part() cuts it down or leaves nothing.
    const RECT bar{border, border, all.width - border, border + GetSystemMetrics(SM_CYCAPTION) - 1};
    const Surface strip = Part(all, bar);
    if (!strip.top) return;
    const u32 fill = PixelValue(all, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    for (LONG y = 0; y < strip.height; ++y)
        for (LONG x = 0; x < strip.width; ++x) PutPixel(strip, x, y, fill);
    if (w->text.empty()) return;
    // A temporary DC on the strip makes text coordinates count from the strip's corner. It must be
    // removed before returning, since its Surface points into an image that a later resize
    // replaces.
    HDC dc = AddDc(std::make_unique<FixedDc>(strip));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // Centres a band 16 pixels high: a strip of 22 rows puts the text at y = 3.
    TextOutA(dc, 4, (strip.height - 16) / 2, w->text.data(), static_cast<int>(w->text.size()));
    RemoveDc(dc);
}

}  // namespace win::gdi

namespace win {

using namespace gdi;

// Gives the window a copy of the region's points and consumes the region object on success; on
// failure the caller's object is left as it was. A null region removes the window's region.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw) {
    {
        std::lock_guard guard(Lock());
        WindowRecord* rec = Record(window);
        Object* o = region ? FindObject(region) : nullptr;
        if (!rec || (region && (!o || o->kind() != Object::Kind::Region || o->deletePending))) {
            // When both the window and the region are bad, the window's error is the one reported.
            SetLastError(rec ? ERROR_INVALID_HANDLE : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        rec->hasRegion = region != nullptr;
        rec->region.clear();
        // The mask belongs to the old region; cleared here, it is built again by the next MaskOf.
        rec->mask.clear();
        if (region) {
            const auto* r = static_cast<const Region*>(o);
            // The points are copied before DeleteObject below, after which r must not be used.
            rec->region = r->points;
            rec->fillMode = r->fillMode;
            DeleteObject(region);  // the window owns its copy now
        }
    }
    // Placed after the inner block, so this function has given up its lock before the redraw
    // starts.
    if (redraw) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return 1;
}

namespace layer {

namespace {

// Climbs the owner chain, so a pop-up of a pop-up counts as well. A window is not its own owner,
// which is why ComposeWindow accepts the top window by a separate test.
bool OwnedBy(HWND window, HWND owner) {
    for (HWND o = GetWindow(window, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
        if (o == owner) return true;
    return false;
}

}  // namespace

// Paints from the bottom of the z-order to the top, later windows overwriting earlier ones, into a
// picture the size of the window's rectangle. Pixels no window covers stay 0. A window that is
// missing or not top-level gives false with the image emptied.
bool ComposeWindow(HWND window, ComposedImage* image) {
    if (!image) return false;
    // The pixels' memory is kept from the image's last use: the pump composes
    // a frame-sized picture every frame.
    std::vector<std::uint32_t> kept = std::move(image->pixels);
    *image = ComposedImage{};
    image->pixels = std::move(kept);
    image->pixels.clear();
    std::lock_guard guard(Lock());
    user::Window* top = user::Find(window);
    if (!top || !user::IsTopLevel(top)) return false;
    const RECT frame = user::ScreenRect(top);
    image->width = std::max<LONG>(frame.right - frame.left, 0);
    image->height = std::max<LONG>(frame.bottom - frame.top, 0);
    image->client = ClientWithin(window);
    image->pixels.assign(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height), 0);

    // The window itself (shown or not), then its pop-ups, from the bottom of
    // the z-order up; each followed by its visible children the same way.
    // The list's memory is kept for the thread's next frame.
    thread_local std::vector<HWND> order;
    order.clear();
    // A lambda cannot name itself, so it is handed itself as an argument to recurse. The children
    // run front to back, hence the reverse walk; a hidden child drops out with everything below
    // it.
    const auto addTree = [](const user::Window* parent, const auto& self) -> void {
        for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
            if (!((*it)->style & WS_VISIBLE)) continue;
            order.push_back((*it)->handle);
            self(*it, self);
        }
    };
    const auto& tops = user::S().desktop->children;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        const user::Window* t = *it;
        // Other top-level windows join only when visible and owned, directly or through others, by
        // this one.
        if (t != top && (!(t->style & WS_VISIBLE) || !OwnedBy(t->handle, window))) continue;
        order.push_back(t->handle);
        addTree(t, addTree);
    }
    for (HWND h : order) {
        user::Window* w = user::Find(h);
        if (!w) continue;
        WindowRecord* rec = Record(h);
        if (!rec || rec->pixels.empty()) continue;
        // What of the window can show: its rectangle within every parent's
        // client area, in screen coordinates.
        const RECT own = user::ScreenRect(w);
        RECT visible = own;
        // The record pointers stay good although Record() may add entries while this list is
        // filled.
        std::vector<std::pair<WindowRecord*, RECT>> masks;  // windows with a region, and their rectangles
        if (rec->hasRegion) masks.emplace_back(rec, own);
        // A child is cut by each ancestor's client rectangle and also by each ancestor's region;
        // the desktop ends the climb.
        for (user::Window* p = w->parent; p && p != user::S().desktop; p = p->parent) {
            visible = user::Intersect(visible, user::ScreenClient(p));
            WindowRecord* prec = Record(p->handle);
            if (prec && prec->hasRegion) masks.emplace_back(prec, user::ScreenRect(p));
        }
        // Pop-ups may reach beyond the picture; cutting them to the frame keeps the writes below
        // inside image->pixels.
        visible = user::Intersect(visible, frame);
        if (user::EmptyRect(visible)) continue;
        // Builds the missing masks once, before the pixel loops, which then index mrec->mask
        // directly.
        for (auto& [mrec, mrect] : masks) MaskOf(*mrec);
        for (LONG y = visible.top; y < visible.bottom; ++y) {
            // Source and target rows count from different tops: with own.top 70 and frame.top 50,
            // screen row 75 is row 5 of the window and row 25 of the picture.
            const u32* from = rec->pixels.data() + static_cast<std::size_t>(y - own.top) * rec->width;
            std::uint32_t* to = image->pixels.data() + static_cast<std::size_t>(y - frame.top) * image->width;
            if (masks.empty()) {
                std::copy(from + (visible.left - own.left), from + (visible.right - own.left),
                          to + (visible.left - frame.left));
                continue;
            }
            for (LONG x = visible.left; x < visible.right; ++x) {
                bool shown = true;
                // A pixel shows only if it lies in every region on the list, so the first miss
                // settles it.
                for (auto& [mrec, mrect] : masks) {
                    const LONG mx = x - mrect.left, my = y - mrect.top;
                    if (mrec->mask[static_cast<std::size_t>(my) * mrec->width + mx] == 0) {
                        shown = false;
                        break;
                    }
                }
                if (shown) to[x - frame.left] = from[x - own.left];
            }
        }
    }
    return true;
}

// Writes a 24-bit uncompressed BMP: a 14-byte file header, a 40-byte info header, then the rows
// from the bottom up.
std::vector<std::uint8_t> EncodeBmp(const ComposedImage& image) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
    const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(image.height);
    std::vector<std::uint8_t> out;
    out.reserve(54 + dataBytes);
    // Shifting out single bytes gives the little-endian order BMP needs, whatever the host's own
    // order.
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(54 + dataBytes);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<std::uint32_t>(image.width));
    // A positive height declares bottom-up rows, so it has to agree with the loop below, which
    // starts at the last row.
    u32(static_cast<std::uint32_t>(image.height));
    u16(1);
    u16(24);
    u32(0);
    u32(dataBytes);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (LONG y = image.height - 1; y >= 0; --y) {
        for (LONG x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.At(x, y);
            // The low byte is blue, and BMP wants blue, green, red: 0x00112233 is written as 33 22
            // 11.
            out.push_back(static_cast<std::uint8_t>(p));
            out.push_back(static_cast<std::uint8_t>(p >> 8));
            out.push_back(static_cast<std::uint8_t>(p >> 16));
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(image.width) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

bool WriteBmp(const std::string& hostPath, const ComposedImage& image) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(image);
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && written;
}

// Reads uncompressed 24-bit and 32-bit BMPs, with rows in either order. Any failure past the null
// test leaves the image emptied.
bool DecodeBmp(const std::vector<std::uint8_t>& bytes, ComposedImage* image) {
    if (!image) return false;
    // The pixels' memory is kept from the image's last use: the pump composes
    // a frame-sized picture every frame.
    std::vector<std::uint32_t> kept = std::move(image->pixels);
    *image = ComposedImage{};
    image->pixels = std::move(kept);
    image->pixels.clear();
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    // The length is tested first: the header fields read here and below all lie within the first
    // 54 bytes.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || u32(14) < 40) return false;
    const std::uint32_t offset = u32(10);
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto rawHeight = static_cast<std::int32_t>(u32(22));
    const std::uint32_t bits = u16(28);
    // These limits bound the sizes computed below, at most 16384 x 16384 x 4 = 2^30 bytes of rows,
    // and make negating the height safe from overflow.
    if (width <= 0 || width > 16384 || rawHeight == 0 || rawHeight < -16384 || rawHeight > 16384 ||
        (bits != 24 && bits != 32) || u32(30) != 0)
        return false;
    const std::int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    const std::size_t rowBytes = ((static_cast<std::size_t>(width) * (bits / 8)) + 3) & ~std::size_t{3};
    // The offset is compared first, since the unsigned subtraction would wrap if it lay beyond the
    // end.
    if (offset > bytes.size() || bytes.size() - offset < rowBytes * static_cast<std::size_t>(height)) return false;
    image->width = width;
    image->height = height;
    image->client = RECT{0, 0, width, height};
    image->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t row = 0; row < height; ++row) {
        // A positive height means the bottom row is stored first: of 3 rows, stored row 0 is y =
        // 2. A negative height stores them top down.
        const std::int32_t y = rawHeight > 0 ? height - 1 - row : row;
        const std::uint8_t* p = bytes.data() + offset + rowBytes * static_cast<std::size_t>(row);
        // Steps 3 or 4 bytes per pixel; the fourth byte of a 32-bit pixel is skipped, so the top
        // byte of the result stays 0.
        for (std::int32_t x = 0; x < width; ++x, p += bits / 8)
            image->pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    }
    return true;
}

}  // namespace layer
}  // namespace win
