// The camera's stacks: a stack of 3x4 transforms, each push composing the new
// transform in front of the top, and a plain stack of points. Both start with
// one entry and never pop below zero entries.
#pragma once

#include "core/mathlib.h"
#include "core/vector.h"

namespace VX {

class TransformStack {
public:
    static constexpr u16 kGrowStep = 5;

    // One identity entry.
    TransformStack();
    virtual ~TransformStack() = default;
    TransformStack(const TransformStack&) = delete;
    TransformStack& operator=(const TransformStack&) = delete;

    // New top = m applied first, then the old top (m alone on an empty
    // stack). False when memory ran out (the stack is then empty).
    virtual bool Push(const TMat3F& m);
    // Drops the top entry; nothing on an empty stack.
    void Pop();
    // The top entry; the stack must not be empty.
    const TMat3F& Top() const { return entries[entries.Count() - 1]; }
    i32 Count() const { return entries.Count(); }

private:
    Vector<TMat3F> entries{kGrowStep};
};

class PointStack {
public:
    static constexpr u16 kGrowStep = 5;

    // One entry (0, 0, 0).
    PointStack();
    virtual ~PointStack() = default;
    PointStack(const PointStack&) = delete;
    PointStack& operator=(const PointStack&) = delete;

    // False when memory ran out (the stack is then empty).
    virtual bool Push(const Point3F& p);
    void Pop();
    // The top entry; the stack must not be empty.
    const Point3F& Top() const { return entries[entries.Count() - 1]; }
    i32 Count() const { return entries.Count(); }

private:
    Vector<Point3F> entries{kGrowStep};
};

// The identity transform (no flags).
TMat3F IdentityMatrix();

}  // namespace VX
