// The application layer's placed shape: a named shape resource with its
// instance, a position, Euler rotation and optional scale, and one animation
// sequence played by time; stored as a name and a placement.
#pragma once

#include <memory>

#include "core/mathlib.h"
#include "core/persist.h"
#include "engine3d/shapeinstance.h"
#include "platform/basetypes.h"

class GS3DBuffer;

class GS3DShape : public PersistObject {
public:
    static constexpr u32 kLoop = 1;            // flags bit 0: the sequence loops
    static constexpr u32 kMaxNameBytes = 256;  // stored name length, terminator included

    // All zero, identity rotation, the detail range -1 (defaults); with a
    // name (may be null) the shape is loaded.
    explicit GS3DShape(const char* shapeName = nullptr);
    ~GS3DShape() override;

    // Stored form: u32 n (1..256, the terminator included), n name bytes
    // ending in 0, position x, y, z and rotation x, y, z (radians) as six
    // f32. Loads the shape (a failed load leaves no instance) and updates the
    // transform. 0, or 3 for n = 0, n > 256, a name without its terminator or
    // a short stream. Writing is refused (the base's).
    i32 Read(StreamIO* s, u32 version, i32 user) override;
    Persistent::AbstractTaggedClass* GetTaggedClass() override;

    // The key phase of the animation time: for a looping sequence with an
    // instance and a duration above 0, the time of sequence mark
    // trunc(k + time) of the sequence's run (k its first mark, one further
    // when the duration is above 1 and the next mark's time is 0; a mark's
    // time is the f32 of its first word); else 0 for a zero duration, or
    // time / duration.
    virtual f32 GetAnimPhase();
    // Rebuilds the transform when position, rotation or scale changed.
    virtual void UpdateTransform();
    // Draws the shape into the buffer (with its camera) and advances its animation.
    virtual void Render(GS3DBuffer* buffer);

    // Resolves the name (a "volume|item" mounts the volume) and locks the
    // ".qvx" resource of the global manager; on success a new instance
    // replaces the old one, sequence 0 is selected and the radius updated.
    // False (nothing changed) for a missing resource or one without a shape.
    bool LoadShape(const char* shapeName);
    // The same from an entry the caller has resolved and locked in the global
    // manager (many shapes of one name need one path search): the name is
    // kept as given. False (nothing changed) for a null entry or one without
    // a shape.
    bool AttachShape(const char* shapeName, ResourceObject* entry);
    // Deletes the instance and its thread; clears duration and time; frees the name.
    void ReleaseShape();
    // For size > 0 and a positive radius: every scale = size / the largest extent of the shape's box.
    void ScaleToSize(f32 size);
    // The shape's box centre through the transform; returns the radius.
    f32 GetWorldCenter(Point3F* out);
    // Moves by delta along the shape's own axes; (0, 0, 0) is ignored.
    // Unless unscaled, each component is first divided by its scale (when
    // that is neither 0 nor 1), so that the move is in world units.
    void Move(const Point3F& delta, bool unscaled);
    // Turns by the Euler angles in front of the current rotation; zero is ignored.
    void Rotate(const Point3F& angles);
    i32 GetSequenceCount() const;
    // Selects a sequence; returns its duration (key units), 0 (nothing
    // changed) for an index at or past the count. A looping sequence's
    // duration is its mark count, one less when above 1 and the mark after
    // the first has time 0. The time is then applied again.
    f32 SetSequence(i32 index);
    // time = t, brought into [0, duration) when the duration is not 0 and
    // either t differs from it or the sequence loops; returns the time.
    f32 SetAnimTime(f32 t);

    // Fields.
    std::unique_ptr<VX::ShapeInstance> instance;
    VX::ShapeInstance::Thread* thread = nullptr;  // the instance's, null until the first animated draw
    TMat3F transform{};
    Point3F position{0, 0, 0};
    Point3F rotation{0, 0, 0};  // Euler angles, radians
    f32 scaleX = 0, scaleY = 0, scaleZ = 0;  // all three non-zero: scaled
    i32 sequence = 0;
    f32 time = 0;      // key units of the sequence
    f32 duration = 0;  // 0: not animated
    u32 flags = 0;     // kLoop
    i32 minDetail = -1, maxDetail = -1;  // handed to the instance's detail selection
    f32 radius = 0;

private:
    f32 MarkTime(i32 mark) const;
    bool Loops() const { return (flags & kLoop) != 0; }
    const VX::Shape* Shape() const { return instance != nullptr ? instance->shape : nullptr; }
    Point3F cachedPosition{0, 0, 0};
    Point3F cachedRotation{0, 0, 0};
    Point3F cachedScale{0, 0, 0};
    i32 cachedSequence = -1;
    f32 cachedTime = -1;
    f32 cachedDuration = 0;
    u32 cachedFlags = 0;
};
