// The sample shape of the sample data builder in the global resource
// manager, for the tests that draw it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/materiallist.h"
#include "engine3d/shape.h"
#include "mkdata/mkdata.h"

namespace enginetest {

// Puts the sample shape and its texture, built by the sample data builder,
// into the global resource manager under their own names (once: the
// manager keeps them).
inline void RegisterSampleShape() {
    ResourceManager* rm = GetResourceManager();
    for (const mkdata::Item& item : mkdata::SampleShapeFiles()) {
        const ResourceObject* present = rm->Find(item.name.c_str());
        if (present != nullptr && present->object != nullptr) continue;
        ResourceType* type = FindResourceType(ResourceType::PackExtension(item.name.c_str()));
        ASSERT_NE(type, nullptr) << item.name;
        std::vector<u8> bytes = item.data;
        MemRWStream in(static_cast<u32>(bytes.size()), bytes.data());
        void* object = type->Construct(&in, static_cast<u32>(bytes.size()));
        ASSERT_NE(object, nullptr) << item.name;
        ASSERT_TRUE(rm->AddObject(item.name.c_str(), object, false)) << item.name;
    }
}

// Drops the texture lock the shape's material list took while drawing, so
// that a later reset of the manager frees no entry that another still uses.
inline void UnloadSampleShapeMaterials() {
    ResourceManager* rm = GetResourceManager();
    ResourceObject* entry = rm->Lock(mkdata::kSampleShapeName);
    if (entry == nullptr) return;
    if (auto* shape = static_cast<VX::Shape*>(entry->object); shape != nullptr && shape->materialList != nullptr)
        shape->materialList->Unload();
    rm->Unlock(entry);
}

}  // namespace enginetest
