// Liang-Barsky clipping of a line segment to an inclusive rectangle.
#include "gfx/segmentclip.h"

#include <algorithm>
#include <cmath>

bool ClipSegmentToRect(GFXPoint* a, GFXPoint* b, const GFXRect& r) {
    // In doubles: the ends' differences and the edge distances of two i32
    // values do not fit an i32, and every i32 fits a double exactly.
    const double x0 = a->x, y0 = a->y;
    const double dx = static_cast<double>(b->x) - x0, dy = static_cast<double>(b->y) - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left, r.right - x0, y0 - r.top, r.bottom - y0};
    double enter = 0.0, leave = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            enter = std::max(enter, t);
        } else {
            leave = std::min(leave, t);
        }
    }
    if (enter > leave) return false;
    const GFXPoint from = *a;
    if (leave < 1.0) {
        b->x = static_cast<i32>(std::lround(from.x + leave * dx));
        b->y = static_cast<i32>(std::lround(from.y + leave * dy));
    }
    if (enter > 0.0) {
        a->x = static_cast<i32>(std::lround(from.x + enter * dx));
        a->y = static_cast<i32>(std::lround(from.y + enter * dy));
    }
    return true;
}
