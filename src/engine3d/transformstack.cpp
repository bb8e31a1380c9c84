// The camera's transform and point stacks.
#include "engine3d/transformstack.h"

namespace VX {

TMat3F IdentityMatrix() {
    TMat3F m{};
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

TransformStack::TransformStack() {
    TransformStack::Push(IdentityMatrix());
}

bool TransformStack::Push(const TMat3F& m) {
    const i32 n = entries.Count();
    // The old top is read before the array grows: growing may move it.
    const TMat3F top = n > 0 ? entries[n - 1] : TMat3F{};
    if (!entries.SetSize(n + 1)) return false;
    if (n == 0) {
        entries[0] = m;
    } else {
        MultiplyMatrix(&m, &top, &entries[n]);
    }
    return true;
}

void TransformStack::Pop() {
    if (entries.Count() > 0) entries.SetSize(entries.Count() - 1);
}

PointStack::PointStack() {
    PointStack::Push(Point3F{0.0f, 0.0f, 0.0f});
}

bool PointStack::Push(const Point3F& p) {
    const i32 n = entries.Count();
    if (!entries.SetSize(n + 1)) return false;
    entries[n] = p;
    return true;
}

void PointStack::Pop() {
    if (entries.Count() > 0) entries.SetSize(entries.Count() - 1);
}

}  // namespace VX
