// Fuzz target: shape instances of the shapes the ".qvx" reader accepts:
// threads through sequences and transitions, root and tree updates at every
// detail level, and the object queries.
#include <cstddef>
#include <cstdint>

#include "core/resmanager.h"
#include "engine3d/shape.h"
#include "engine3d/shapeinstance.h"
#include "fuzz_util.h"

// Builds a shape from a private copy of the input and registers it with a resource manager, whose
// locked entry backs one instance. Input the reader or manager refuses ends the run early. Two
// threads share that instance, so each root and tree update sees both positions; the detail sweep
// and object queries then reuse the state they leave.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The comma operator drops the call's result and yields true, so the directory is entered once
    // per process, not once per input.
    static bool entered = (fuzz::EnterWorkDir(), true);
    (void)entered;
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream source(static_cast<u32>(bytes.size()), bytes.data());
    void* object = VX::resourceTypeQVX.Construct(&source, static_cast<u32>(bytes.size()));
    if (object == nullptr) return 0;
    ResourceManager manager;
    if (!manager.AddObject("in.qvx", object, false)) {
        // Destroyed here only when the manager refuses the object.
        VX::resourceTypeQVX.Destroy(object);
        return 0;
    }
    ResourceObject* entry = manager.Lock("in.qvx");
    {
        VX::ShapeInstance instance(entry, &manager);
        const VX::Shape* shape = instance.shape;
        if (shape == nullptr) return 0;
        VX::ShapeInstance::Thread* a = instance.CreateThread();
        VX::ShapeInstance::Thread* b = instance.CreateThread();
        const i32 sequences = shape->sequences.Count();
        const f32 steps[] = {0.3f, 1.7f, -2.2f, 0.0f, 1e6f};
        for (i32 s = 0; a != nullptr && s < sequences; ++s) {
            a->SetSequence(s, 0.25f, true);
            // The second thread walks the sequences backwards: with three, s = 0 pairs 0 with 2,
            // and s = 1 puts both on 1.
            b->SetSequence(sequences - 1 - s, 0.5f, false);
            for (const VX::Shape::Transition& t : shape->transitions) {
                if (t.startSequence == s) a->SetTransitions(&t, nullptr);
                if (t.endSequence == s) b->SetTransitions(nullptr, &t);
            }
            for (f32 step : steps) {
                a->Advance(step, true);
                b->Advance(-step, true);
                instance.UpdateRoot();
                instance.UpdateTree();
            }
        }
        // Runs one step beyond the valid indices at both ends: two details give -1, 0, 1 and 2.
        for (i32 level = -1; level <= shape->details.Count(); ++level) {
            instance.detail = level;
            // Odd levels set the flag, and -1 & 1 is also 1.
            instance.useDetailTable = static_cast<u8>(level & 1);
            (void)instance.GetDetailRoot(level);
            instance.UpdateTree();
        }
        for (i32 i = 0; i < shape->objects.Count(); ++i) {
            VX::ShapeInstance::ShapeObjectInstance* o = instance.ObjectAt(i);
            if (o == nullptr) continue;
            VX::ObjectQuery q;
            VX::ObjectHit hit;
            if (o->PrepareSegment({-10, -10, -10}, {10, 10, 10}, &q)) o->SegmentHitsFaces(q, &hit, 0.0f);
            if (o->PrepareSweptSphere({-10, 0, 0}, {10, 0, 0}, 1.0f, &q)) o->SweptSphereHitsFaces(q, &hit);
            VX::Shape::Mesh::ContactList contacts;
            if (o->PrepareSphere({0, 0, 0}, 3.0f, &q)) o->SphereContacts(q, &contacts);
            VX::Shape::Mesh::Contact contact{};
            o->PreparePlane({0, 0, 1}, 0.0f, &q);
            o->PlaneAgainstPoints(q, &contact);
            Vector<VX::PlacedObject> list;
            Vector<VX::ObjectOverlap> overlaps;
            o->AppendPlaced(instance.transform, &list);
            // The list holds only what this object appended, so the overlap test runs it against
            // itself.
            o->FrameBoxAgainstList(list, &overlaps);
            VX::Shape::Mesh::Geometry geometry;
            o->ExtractGeometry(nullptr, &geometry);
        }
        instance.DestroyThread(a);
    }
    manager.Unlock(entry);
    return 0;
}
