// A view camera maker a test hands the view host: it gives the camera it was
// made with (null: it cannot make one) and records the buffers it is asked
// for. Hand it to world::Setup3DView.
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
