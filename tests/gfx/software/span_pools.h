// The span buffer's pools as a new program has them, for as long as the
// object lives: both polygon record pools without a block (the first frame
// makes one) and the span array at its first size. The pools keep what they
// grew to from one frame to the next, so a test that counts on their sizes
// starts from this state; what the pools held before is put back at the end.
#pragma once

#include <utility>
#include <vector>

#include "gfx/software/edgescan.h"
#include "gfx/software/swraster.h"

class FreshSpanPools {
public:
    // A moved-from vector is empty, so the moved-from pools have no block.
    FreshSpanPools()
        : opaque_(std::move(gSoftOpaqueRecords)),
          translucent_(std::move(gSoftTranslucentRecords)),
          spans_(std::move(gEdgeScan.spans)),
          spanCapacity_(gEdgeScan.spanCapacity) {
        gSoftOpaqueRecords.Rewind();
        gSoftTranslucentRecords.Rewind();
        gEdgeScan.spans.assign(EdgeScan::kSpanStep, 0);
        gEdgeScan.spanCapacity = EdgeScan::kSpanStep;
    }
    ~FreshSpanPools() {
        gSoftOpaqueRecords = std::move(opaque_);
        gSoftTranslucentRecords = std::move(translucent_);
        gEdgeScan.spans = std::move(spans_);
        gEdgeScan.spanCapacity = spanCapacity_;
    }
    FreshSpanPools(const FreshSpanPools&) = delete;
    FreshSpanPools& operator=(const FreshSpanPools&) = delete;

private:
    SoftRecordPool opaque_;
    SoftRecordPool translucent_;
    std::vector<u32> spans_;
    u32 spanCapacity_;
};
