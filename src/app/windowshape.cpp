// A window's region cut to the non-zero pixels of a buffer: the outline is
// traced down the right edge and back up the left edge.
#include <cstring>

#include "app/mainwindow.h"
#include "platform/win/gdi.h"

namespace {

// Whole pixels are tested: a 16-bit pixel whose low byte is 0 is still a
// pixel (scanning bytes would misplace both edges by half).
bool Set(const u8* row, i32 x, i32 bytes) {
    if (bytes == 2) {
        u16 v;
        std::memcpy(&v, row + 2 * x, 2);
        return v != 0;
    }
    return row[x] != 0;
}

}  // namespace

std::vector<win::POINT> SetWindowShapeFromBuffer(win::HWND window, GSBuffer* buffer) {
    std::vector<win::POINT> points;
    if (buffer == nullptr) return points;
    buffer->Prepare(0);
    const i32 bytes = buffer->bytesPerPixel == 2 ? 2 : 1;
    if (buffer->pixels != nullptr) {
        points.reserve(5);
        i32 previous = -1;
        for (i32 y = 0; y < buffer->height; ++y) {
            const u8* row = buffer->pixels + static_cast<std::ptrdiff_t>(y) * buffer->stride;
            i32 x = 0;
            for (i32 i = buffer->width - 1; i >= 0; --i) {
                if (Set(row, i, bytes)) {
                    x = i + 1;
                    break;
                }
            }
            if (x != previous) {
                if (previous >= 0) points.push_back(win::POINT{previous, y - 1});
                points.push_back(win::POINT{x, y});
                previous = x;
            }
        }
        previous = -1;
        for (i32 y = buffer->height - 1; y >= 0; --y) {
            const u8* row = buffer->pixels + static_cast<std::ptrdiff_t>(y) * buffer->stride;
            i32 x = -1;
            for (i32 i = 0; i < buffer->width; ++i) {
                if (Set(row, i, bytes)) {
                    x = i;
                    break;
                }
            }
            if (x < 0) continue;
            if (x != previous) {
                if (previous >= 0) points.push_back(win::POINT{previous, y + 1});
                points.push_back(win::POINT{x, y});
                previous = x;
            }
        }
    }
    buffer->Unprepare(0);
    if (points.size() < 4) {
        if (buffer->type == GSBuffer::k3D) static_cast<GS3DBuffer*>(buffer)->ClearRenderFlags(RenderFlag::kTranslucent, false);
        return points;
    }
    win::HRGN region = win::CreatePolygonRgn(points.data(), static_cast<int>(points.size()), win::WINDING);
    if (window != nullptr && region != nullptr) win::SetWindowRgn(window, region, win::FALSE);
    return points;
}
