// A view camera maker a test hands the view host: it gives the camera it was
// made with (null: it cannot make one) and records the buffers it is asked
// for. Hand it in with ViewCameraMakerInUse, which puts the previous one back.
#pragma once

#include <vector>

#include "world/view3d.h"

class FakeCameraMaker final : public world::ViewCameraMaker {
public:
    explicit FakeCameraMaker(GS3DCamera* camera) : camera_(camera) {}
    GS3DCamera* MakeCamera(GS3DBuffer* buffer) override {
        asked.push_back(buffer);
        return camera_;
    }

    std::vector<GS3DBuffer*> asked;

private:
    GS3DCamera* camera_;
};

class ViewCameraMakerInUse {
public:
    explicit ViewCameraMakerInUse(world::ViewCameraMaker& maker) : previous_(world::CurrentViewCameraMaker()) {
        world::SetViewCameraMaker(maker);
    }
    ~ViewCameraMakerInUse() { world::SetViewCameraMaker(previous_); }
    ViewCameraMakerInUse(const ViewCameraMakerInUse&) = delete;
    ViewCameraMakerInUse& operator=(const ViewCameraMakerInUse&) = delete;

private:
    world::ViewCameraMaker& previous_;
};
