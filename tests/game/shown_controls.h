// The controls a case shows, registered as the screens register theirs (the
// game asks the registered controls whether one exists), and taken out again
// when the case is done.
#pragma once

#include <memory>
#include <vector>

#include "applib/hotspot.h"
#include "platform/basetypes.h"

template <class Ids>
class ShownControls {
public:
    explicit ShownControls(const Ids& ids) {
        for (u32 id : ids) {
            auto& control = controls_.emplace_back(std::make_unique<GSHotspot>());
            control->id = id;
            control->group = id;
            AddHotspot(control.get());
        }
    }
    ~ShownControls() {
        for (const auto& control : controls_) RemoveHotspots(control->id, 0);
    }
    ShownControls(const ShownControls&) = delete;
    ShownControls& operator=(const ShownControls&) = delete;

private:
    std::vector<std::unique_ptr<GSHotspot>> controls_;
};
