/*
 * Checks in which order a render context calls its hooks and locks its surface, and when it
 * deletes its batch. The fakes and the logging surface append a line to one shared list, and the
 * tests compare that list with the expected sequence. The fixture empties the list and installs
 * the hooks before each test, then removes the hooks afterwards. Tests that check several phases
 * clear the list in between, so each comparison covers just the latest phase.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/rendercontext.h"
#include "gfx/surface.h"

// The camera, light set and vertex batch of the 3D engine are stood in for by
// small fakes behind the context's hooks; the context only ever holds their
// pointers.

namespace {

// Shared by the free hook functions and the surface, so the relative order of hook calls and locks
// shows up in one sequence.
std::vector<std::string> calls;

struct FakeCamera {
    const char* name;
    i32 viewport[4];
};
struct FakeLights {
    const char* name;
};
struct FakeBatch {
    const char* name;
    RenderContext* owner = nullptr;
    // The -1 values mark a viewport that was never written, which lets a test tell a bind without
    // a viewport from one that supplied coordinates.
    f32 viewport[4] = {-1, -1, -1, -1};
    GFXSurface* surface = nullptr;
};

// These casts only disguise the pointers. The hooks cast them back to the fake types before
// reading a member, so a context must not dereference them itself.
VX::Camera* AsCamera(FakeCamera* c) { return reinterpret_cast<VX::Camera*>(c); }
LightSet* AsLights(FakeLights* l) { return reinterpret_cast<LightSet*>(l); }
VertexBatch* AsBatch(FakeBatch* b) { return reinterpret_cast<VertexBatch*>(b); }

void BeginScene(VX::Camera* c) { calls.push_back(std::string("begin scene ") + reinterpret_cast<FakeCamera*>(c)->name); }
void EndScene(VX::Camera* c) { calls.push_back(std::string("end scene ") + reinterpret_cast<FakeCamera*>(c)->name); }
// Yields integers, while BindBatch receives floats, so the camera's 10 is expected to arrive in
// the batch as 10.0f.
void Viewport(const VX::Camera* c, i32 out[4]) {
    const FakeCamera* cam = reinterpret_cast<const FakeCamera*>(c);
    for (int i = 0; i < 4; ++i) out[i] = cam->viewport[i];
}
void BeginLighting(LightSet* l) {
    calls.push_back(std::string("begin lighting ") + reinterpret_cast<FakeLights*>(l)->name);
}
void EndLighting(LightSet* l) { calls.push_back(std::string("end lighting ") + reinterpret_cast<FakeLights*>(l)->name); }
void BindBatch(VertexBatch* b, RenderContext* owner, const f32* viewport, GFXSurface* surface) {
    FakeBatch* batch = reinterpret_cast<FakeBatch*>(b);
    calls.push_back(std::string("bind ") + batch->name);
    batch->owner = owner;
    // A null viewport keeps the batch's previous values, but owner and surface are overwritten on
    // every bind.
    if (viewport != nullptr) {
        for (int i = 0; i < 4; ++i) batch->viewport[i] = viewport[i];
    }
    batch->surface = surface;
}
void DeleteBatch(VertexBatch* b) { calls.push_back(std::string("delete ") + reinterpret_cast<FakeBatch*>(b)->name); }

// Lock and Unlock only log and leave lockCount alone, so the counts the tests check are not kept
// by these overrides.
class LoggingSurface : public GFXSurface {
public:
    bool SetPalette(GFXPalette*, i32, i32, bool) override { return true; }
    void RefreshPalette() override {}
    void Lock(u32 selector) override { calls.push_back("lock " + std::to_string(selector)); }
    void Unlock() override { calls.push_back("unlock"); }
    void Flip() override {}
    void DrawSurface(GFXSurface*, const GFXRect*, const GFXPoint*) override {}
};

// Contexts are locals of the test bodies, so their destructors run before TearDown removes the
// hooks and while the fixture's surface and fakes still exist.
class RenderContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        const RenderContextHooks hooks{BeginScene, EndScene, Viewport, BeginLighting, EndLighting, BindBatch, DeleteBatch};
        SetRenderContextHooks(&hooks);
    }
    void TearDown() override { SetRenderContextHooks(nullptr); }

    void Fill(RenderContext& ctx) {
        ctx.surface = &surface;
        ctx.camera = AsCamera(&camera);
        ctx.lights = AsLights(&lights);
        ctx.SetBatch(AsBatch(&batch));
    }

    LoggingSurface surface;
    FakeCamera camera{"cam", {10, 20, 330, 260}};
    FakeLights lights{"lights"};
    FakeBatch batch{"batch"};
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(RenderContextTest, BeginAndEndRunInMirroredOrder) {
    RenderContext ctx;
    Fill(ctx);
    ctx.Begin(0);
    // The batch is bound before the surface is locked, and the scene and lighting start only under
    // the lock. End undoes the last three in reverse and logs nothing for the batch.
    EXPECT_EQ(calls, Calls({"bind batch", "lock 0", "begin scene cam", "begin lighting lights"}));
    EXPECT_EQ(ctx.active, 1);
    EXPECT_EQ(batch.owner, &ctx);
    EXPECT_EQ(batch.surface, &surface);
    EXPECT_EQ(batch.viewport[0], 10.0f);
    EXPECT_EQ(batch.viewport[1], 20.0f);
    EXPECT_EQ(batch.viewport[2], 330.0f);
    EXPECT_EQ(batch.viewport[3], 260.0f);
    EXPECT_EQ(surface.lockCount, 1u);

    calls.clear();
    ctx.End();
    EXPECT_EQ(calls, Calls({"end lighting lights", "end scene cam", "unlock"}));
    EXPECT_EQ(ctx.active, 0);
    EXPECT_EQ(surface.lockCount, 0u);
}

TEST_F(RenderContextTest, LockSelectorIsOneOnlyForModeOne) {
    const struct {
        u8 mode;
        const char* lock;
    } cases[] = {{0, "lock 0"}, {1, "lock 1"}, {2, "lock 0"}, {255, "lock 0"}};
    // With only a surface set, the log holds nothing but the lock and unlock, which isolates the
    // selector. The values 2 and 255 show that a nonzero mode is not enough to select 1.
    for (const auto& c : cases) {
        calls.clear();
        RenderContext ctx;
        ctx.surface = &surface;
        ctx.Begin(c.mode);
        ctx.End();
        EXPECT_EQ(calls, Calls({c.lock, "unlock"})) << int(c.mode);
    }
}

TEST_F(RenderContextTest, NestedContextsLockOnlyOnZeroToOne) {
    RenderContext outer;
    RenderContext inner;
    Fill(outer);
    inner.surface = &surface;
    outer.Begin(1);
    inner.Begin(0);
    inner.End();
    // The inner pair moves the count from 1 to 2 and back to 1, so it adds no lock or unlock to
    // the log, and its mode 0 does not replace the outer selector 1.
    EXPECT_EQ(calls, Calls({"bind batch", "lock 1", "begin scene cam", "begin lighting lights"}));
    outer.End();
    EXPECT_EQ(calls.back(), "unlock");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "unlock"), 1);
    EXPECT_EQ(surface.lockCount, 0u);

    // A surface already held by its device is neither locked nor unlocked by
    // the context.
    calls.clear();
    // Stands for the device's own hold and takes the count from 0 to 1. The log is cleared again
    // so that only what the context does is checked; its Begin and End then move the count to 2
    // and back to 1.
    surface.LockCounted(0);
    calls.clear();
    inner.Begin(1);
    inner.End();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(surface.lockCount, 1u);
}

TEST_F(RenderContextTest, EndWithoutBeginLeavesTheLockCountAlone) {
    RenderContext ctx;
    ctx.surface = &surface;
    ctx.End();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(surface.lockCount, 0u);
    // The lock here shows that the stray End left the count at zero; otherwise this Begin would
    // not be a zero-to-one step and would log nothing.
    ctx.Begin(0);
    EXPECT_EQ(calls, Calls({"lock 0"}));
}

TEST_F(RenderContextTest, MissingPartsAreLeftOut) {
    // No camera: the batch is bound without a new viewport.
    RenderContext ctx;
    ctx.surface = &surface;
    ctx.lights = AsLights(&lights);
    ctx.SetBatch(AsBatch(&batch));
    ctx.Begin(0);
    ctx.End();
    EXPECT_EQ(calls, Calls({"bind batch", "lock 0", "begin lighting lights", "end lighting lights", "unlock"}));
    // Still the initial marker, so the bind passed a null viewport rather than zeros or stale
    // coordinates.
    EXPECT_EQ(batch.viewport[0], -1.0f);
    EXPECT_EQ(batch.owner, &ctx);

    // No surface, no batch: only the camera's scene.
    calls.clear();
    RenderContext bare;
    bare.camera = AsCamera(&camera);
    bare.Begin(1);
    EXPECT_EQ(bare.active, 1);
    bare.End();
    EXPECT_EQ(calls, Calls({"begin scene cam", "end scene cam"}));
}

TEST_F(RenderContextTest, SetBatchOwnership) {
    // Both batches are declared outside the blocks because a context's destructor may hand its
    // batch to DeleteBatch, which reads the name.
    FakeBatch second{"second"};
    FakeBatch third{"third"};
    {
        RenderContext ctx;
        Fill(ctx);
        // SetBatch leaves a batch unowned, so the flag is set by hand after Fill; setting it
        // earlier would be undone.
        ctx.ownsBatch = 1;  // the context made this one
        ctx.SetBatch(AsBatch(&second));
        EXPECT_EQ(calls, Calls({"delete batch"}));
        EXPECT_EQ(ctx.batch, AsBatch(&second));
        EXPECT_EQ(ctx.ownsBatch, 0);

        // A batch that is not owned is not deleted on replacement.
        calls.clear();
        ctx.SetBatch(AsBatch(&third));
        EXPECT_TRUE(calls.empty());

        // Handing back the owned batch itself drops the ownership without
        // deleting what is still in use.
        ctx.ownsBatch = 1;
        ctx.SetBatch(AsBatch(&third));
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(ctx.ownsBatch, 0);
    }
    // Checked after the block so that the destructor's calls are included. Ownership was dropped
    // just before, so it must delete nothing.
    EXPECT_TRUE(calls.empty());  // the last batch was not the context's

    {
        RenderContext ctx;
        ctx.SetBatch(AsBatch(&second));
        ctx.ownsBatch = 1;
    }
    // The destructor deletes an owned batch, without SetBatch being called again.
    EXPECT_EQ(calls, Calls({"delete second"}));
}

TEST_F(RenderContextTest, ResetClearsEverythingWithoutDeleting) {
    RenderContext ctx;
    Fill(ctx);
    // Ownership and the active state are forced on, so the empty log at the end proves that Reset
    // neither deletes the batch nor ends the scene, lighting or lock. Code that needs those steps
    // must take them before calling Reset, which forgets the pointers.
    ctx.ownsBatch = 1;
    ctx.active = 1;
    ctx.Reset();
    EXPECT_EQ(ctx.surface, nullptr);
    EXPECT_EQ(ctx.camera, nullptr);
    EXPECT_EQ(ctx.lights, nullptr);
    EXPECT_EQ(ctx.batch, nullptr);
    EXPECT_EQ(ctx.ownsBatch, 0);
    EXPECT_EQ(ctx.active, 0);
    EXPECT_TRUE(calls.empty());
}
