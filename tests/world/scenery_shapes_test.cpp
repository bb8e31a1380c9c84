// The sample lake's scenery shapes: the solids they are built from face the
// way the engine draws them, and each shape, found through the resource
// manager while the sample lake is entered, has a box, sphere, size, textures
// and flags that match its geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine3d/celanimmesh.h"
#include "engine3d/materiallist.h"
#include "engine3d/shape.h"
#include "engine3d/software_only.h"
#include "gfx/gfxbitmap.h"
#include "sampleart/sampleart_solids.h"
#include "world/lake_frame.h"
#include "world/object.h"

namespace {

Point3F Sub(Point3F a, Point3F b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3F Cross(Point3F a, Point3F b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
f32 Dot(Point3F a, Point3F b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Six times the volume the faces enclose, signed by their winding: the
// engine draws a face whose (b - a) x (c - a) points away from the eye, so a
// closed solid seen from outside gives minus its volume, one seen from
// inside plus, and faces drawn from both sides cancel.
f64 SignedVolume(const std::vector<Point3F>& points, const std::vector<std::array<u32, 3>>& faces) {
    f64 sum = 0;
    for (const auto& f : faces) sum += Dot(points[f[0]], Cross(points[f[1]], points[f[2]]));
    return sum / 6;
}

f64 SignedVolume(const meshw::Desc& desc) {
    std::vector<std::array<u32, 3>> faces;
    for (const meshw::Face& f : desc.faces) faces.push_back(f.vertex);
    return SignedVolume(desc.cels.empty() ? std::vector<Point3F>{} : desc.cels[0].points, faces);
}

// ---- the solids ------------------------------------------------------------------------------

TEST(SceneryShapeSolids, ClosedSolidsAreDrawnFromOutsideAndOpenOnesFromTheirSides) {
    // An n-gon of radius r has area n r^2 sin(2 pi / n) / 2.
    auto polygon = [](i32 n, f64 r) { return n * r * r * std::sin(2 * std::numbers::pi / n) / 2; };
    struct Case {
        const char* name;
        void (*build)(mkdata::SolidBuilder*);
        f64 volume;  // the expected signed volume
        std::size_t faces;
    };
    const Case cases[] = {
        {"box", [](mkdata::SolidBuilder* b) { b->Box({-1, 0, 2}, {0, 2, 5}, 0, 0.5f); }, -6.0, 12},
        // A prism off the origin with both caps.
        {"prism", [](mkdata::SolidBuilder* b) { b->Lathe({3, 1, -1}, {{2, 0}, {2, 4}}, 6, 0); },
         -polygon(6, 2) * 4, 24},
        // A cone: its apex needs no cap, its base does.
        {"cone", [](mkdata::SolidBuilder* b) { b->Lathe({0, 0, 1}, {{1.5f, 0}, {0, 3}}, 8, 0); },
         -polygon(8, 1.5) * 3 / 3, 16},
        // A profile that bulges out and back still closes.
        {"bulge", [](mkdata::SolidBuilder* b) { b->Lathe({0, 0, 0}, {{0, -1}, {1, 0}, {0, 1}}, 5, 0); },
         -polygon(5, 1) * 2 / 3, 10},
        // Drawn from above only: the face's product points down.
        {"one-sided disc", [](mkdata::SolidBuilder* b) { b->Disc({0, 0, 0}, 1, 6, 0, 0, 0, false); }, 0.0, 6},
        {"two-sided notched disc", [](mkdata::SolidBuilder* b) { b->Disc({0, 0, 2}, 1, 6, 0, 1, 0.5f); }, 0.0,
         12},
        {"crossed quads", [](mkdata::SolidBuilder* b) { b->CrossedQuads({1, 1, -0.5f}, 0.5f, 1.5f, 3, 0); }, 0.0,
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkdata::SolidBuilder builder;
        c.build(&builder);
        EXPECT_EQ(builder.FaceCount(), c.faces);
        EXPECT_NEAR(SignedVolume(builder.Desc()), c.volume, 1e-3);
        const meshw::Desc& d = builder.Desc();
        ASSERT_EQ(d.cels.size(), 1u);
        EXPECT_EQ(d.cels[0].normals.size(), d.cels[0].points.size());
        for (const meshw::Face& f : d.faces)
            for (u32 t : f.texture) EXPECT_LT(t, d.texVertices.size());
    }

    // A one-sided disc's faces all turn their product downward: seen from above.
    mkdata::SolidBuilder disc;
    disc.Disc({0, 0, 0}, 1, 6, 0, 0, 0, false);
    const auto& p = disc.Desc().cels[0].points;
    for (const meshw::Face& f : disc.Desc().faces)
        EXPECT_LT(Cross(Sub(p[f.vertex[1]], p[f.vertex[0]]), Sub(p[f.vertex[2]], p[f.vertex[0]])).z, 0);
    // Pushing a lathe's rings out changes its volume, not its closure.
    mkdata::SolidBuilder lumpy;
    lumpy.Lathe({0, 0, 0}, {{1, 0}, {1, 1}}, 6, 0,
                [](i32 ring, i32 step) { return ring == 1 && step == 2 ? 1.5f : 1.0f; });
    EXPECT_LT(SignedVolume(lumpy.Desc()), -polygon(6, 1) - 1e-3);
}

TEST(SceneryShapeSolids, StillShapeBoundsAndSphereHoldEveryStoredPoint) {
    mkdata::SolidBuilder a, b;
    a.Box({-1, -2, 0}, {1, 2, 0.5f}, 0);
    b.Box({0.5f, 1.5f, -3}, {0.7f, 3.0f, 0.4f}, -1);
    const qvx::ShapeDesc d = mkdata::StillShape("Root", {{"One", a.Desc()}, {"Two", b.Desc()}}, {});
    EXPECT_EQ(d.names, (std::vector<std::string>{"Root", "One", "Two"}));
    ASSERT_EQ(d.objects.size(), 2u);
    EXPECT_EQ(d.objects[1].name, 2);  // the object's id is its name's index
    EXPECT_EQ(d.objects[1].node, 2);
    EXPECT_EQ(d.objects[1].mesh, 1);
    const f32 lo[3] = {-1, -2, -3}, hi[3] = {1, 3, 0.5f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(d.boundsMin[k], lo[k], 1e-4f) << k;
        EXPECT_NEAR(d.boundsMax[k], hi[k], 1e-4f) << k;
        EXPECT_NEAR(d.centre[k], (lo[k] + hi[k]) / 2, 1e-4f) << k;
    }
    // The farthest point from the middle (0, 0.5, -1.25) is a corner of the
    // second box's foot or of the first box's far end.
    f32 farthest = 0;
    for (Point3F p : {Point3F{-1, -2, 0}, Point3F{0.7f, 3, -3}, Point3F{-1, -2, 0.5f}})
        farthest = std::max(farthest, std::sqrt(Dot(Sub(p, {0, 0.5f, -1.25f}), Sub(p, {0, 0.5f, -1.25f}))));
    EXPECT_NEAR(d.radius, farthest, 1e-3f);
    EXPECT_FALSE(d.hasMaterialList);
}

// ---- the shapes in the sample lake -------------------------------------------------------------

// The sample lake is entered once for the suite: the sample game is built,
// the lake entered on a software buffer, and left at the end.
class SceneryShapes : public testing::Test {
protected:
    static void SetUpTestSuite() {
        game = new lakeframe::SampleGame;
        std::string error;
        if (!game->Build(&error)) {
            failure = error;
            return;
        }
        softwareonly::StartDevices();
        GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
        buffer = new GS3DBuffer(320, 240, 8, false);
        if (!buffer->SelectDevice(false, 0, 0, 320, 240, true)) failure = "no software device";
        else if (!lakeframe::EnterSampleLake(buffer)) failure = "the sample lake cannot be entered";
        else entered = true;
    }
    static void TearDownTestSuite() {
        if (entered) lakeframe::LeaveLake();
        entered = false;
        delete buffer;
        buffer = nullptr;
        GS3DBufferManager::CleanupAtExit();
        softwareonly::StopDevices();
        ResetResourceManagerForTesting();
        delete game;
        game = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(entered) << failure; }

    static inline lakeframe::SampleGame* game = nullptr;
    static inline GS3DBuffer* buffer = nullptr;
    static inline bool entered = false;
    static inline std::string failure;
};

// What each shape must be: sorted draw when its name holds '@'; its height
// range and widest horizontal extent (metres).
struct Expected {
    const char* name;
    bool sorted;
    f32 bottomAtMost, bottomAtLeast;
    f32 topAtLeast, topAtMost;
    f32 widthAtLeast, widthAtMost;
    bool closed;  // every part encloses a volume
};

TEST_F(SceneryShapes, EachShapeLoadsFromTheLakesVolumeWithItsBoxSphereTexturesAndFlags) {
    const Expected expected[] = {
        {mkdata::kSampleTreeShape, true, 0.0f, -0.5f, 7.5f, 8.5f, 3.5f, 5.5f, true},
        {mkdata::kSampleRockShape, true, 0.0f, -0.3f, 0.5f, 1.0f, 0.8f, 1.4f, true},
        {mkdata::kSampleDockShape, false, -1.0f, -3.0f, 0.3f, 1.0f, 7.5f, 8.5f, true},
        {mkdata::kSampleReedsShape, true, -0.2f, -1.0f, 0.8f, 1.5f, 0.5f, 1.5f, false},
        {mkdata::kSampleLilyPadShape, true, 0.01f, -0.01f, -0.01f, 0.01f, 0.8f, 1.6f, false},
    };
    ResourceManager* rm = GetResourceManager();
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        ResourceObject* entry = rm->Lock(e.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->flags & RES_VOLUME_ITEM);
        auto* shape = static_cast<VX::Shape*>(entry->object);
        ASSERT_NE(shape, nullptr);
        const Box3F& b = shape->bounds;
        EXPECT_LE(b.min.z, e.bottomAtMost);
        EXPECT_GE(b.min.z, e.bottomAtLeast);
        EXPECT_GE(b.max.z, e.topAtLeast);
        EXPECT_LE(b.max.z, e.topAtMost);
        const f32 width = std::max(b.max.x - b.min.x, b.max.y - b.min.y);
        EXPECT_GE(width, e.widthAtLeast);
        EXPECT_LE(width, e.widthAtMost);
        EXPECT_NEAR(shape->centre.x, (b.min.x + b.max.x) / 2, 1e-3f);
        EXPECT_NEAR(shape->centre.y, (b.min.y + b.max.y) / 2, 1e-3f);
        EXPECT_NEAR(shape->centre.z, (b.min.z + b.max.z) / 2, 1e-3f);

        // The box is the box of every mesh, and the sphere holds every point
        // and touches the farthest.
        ASSERT_EQ(shape->details.Count(), 1);
        ASSERT_GE(shape->objects.Count(), 1);
        Box3F meshes{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
        f32 farthest = 0;
        i32 faces = 0;
        for (i32 i = 0; i < shape->objects.Count(); ++i) {
            const VX::Shape::Object& o = shape->objects[i];
            VX::CelAnimMesh* mesh = shape->meshes[o.mesh]->AsCelAnimMesh();
            ASSERT_NE(mesh, nullptr);
            Box3F box;
            ASSERT_TRUE(mesh->GetBox(0, &box));
            meshes.min = {std::min(meshes.min.x, box.min.x), std::min(meshes.min.y, box.min.y),
                          std::min(meshes.min.z, box.min.z)};
            meshes.max = {std::max(meshes.max.x, box.max.x), std::max(meshes.max.y, box.max.y),
                          std::max(meshes.max.z, box.max.z)};
            VX::Shape::Mesh::Geometry geometry;
            mesh->ExtractGeometry(0, 0, nullptr, &geometry);
            std::vector<Point3F> points(geometry.points.Data(), geometry.points.Data() + geometry.points.Count());
            std::vector<std::array<u32, 3>> tris;
            for (i32 f = 0; f < geometry.faces.Count(); ++f) {
                const MeshFace& face = geometry.faces[f];
                tris.push_back({face.corners[0].vertex, face.corners[1].vertex, face.corners[2].vertex});
            }
            for (const Point3F& p : points) {
                const Point3F d = Sub(p, shape->centre);
                farthest = std::max(farthest, std::sqrt(Dot(d, d)));
            }
            faces += mesh->FaceCount();
            // Closed parts enclose a volume seen from outside; open ones
            // are drawn from both sides.
            const f64 volume = SignedVolume(points, tris);
            if (e.closed) EXPECT_LT(volume, -0.05) << shape->names[o.name].text;
            else EXPECT_NEAR(volume, 0.0, 1e-3) << shape->names[o.name].text;
        }
        EXPECT_NEAR(meshes.min.x, b.min.x, 1e-3f);
        EXPECT_NEAR(meshes.min.y, b.min.y, 1e-3f);
        EXPECT_NEAR(meshes.min.z, b.min.z, 1e-3f);
        EXPECT_NEAR(meshes.max.x, b.max.x, 1e-3f);
        EXPECT_NEAR(meshes.max.y, b.max.y, 1e-3f);
        EXPECT_NEAR(meshes.max.z, b.max.z, 1e-3f);
        EXPECT_LE(farthest, shape->radius + 1e-3f);
        EXPECT_GE(farthest, shape->radius - 1e-3f);
        EXPECT_GE(faces, 12);
        EXPECT_LE(faces, 400);

        // Every material resolves from the same volume, and every face names
        // one of them or none.
        ASSERT_NE(shape->materialList, nullptr);
        VX::MaterialList* list = shape->materialList;
        list->Load(rm);
        for (i32 m = 0; m < list->Count(); ++m) {
            const VX::Material& material = list->materials[m];
            EXPECT_NE(material.fill, nullptr) << m;
            if (material.Kind() == VX::Material::kTexture) {
                ASSERT_NE(material.Texture(), nullptr) << material.bitmapName;
                EXPECT_EQ(material.Texture()->width, 64);
            }
        }
        list->Unload();

        // The scene object made from the name.
        {
            const world::Object object(e.name);
            ASSERT_NE(object.instance, nullptr);
            EXPECT_EQ((object.objectFlags & world::ObjectFlag::kSortedDraw) != 0, e.sorted);
            EXPECT_EQ(object.objectFlags & world::ObjectFlag::kFaceCamera, 0u);
            EXPECT_FLOAT_EQ(object.radius, shape->radius);
        }
        rm->Unlock(entry);
    }
}

// The dock's collision box: a part of its own, named "CollisionPart", whose
// faces no material draws, taking in the deck and the posts.
TEST_F(SceneryShapes, DockCarriesAnUndrawnCollisionBoxRoundDeckAndPosts) {
    ResourceManager* rm = GetResourceManager();
    ResourceObject* entry = rm->Lock(mkdata::kSampleDockShape);
    ASSERT_NE(entry, nullptr);
    auto* shape = static_cast<VX::Shape*>(entry->object);
    ASSERT_NE(shape, nullptr);
    const i32 id = shape->LookupName("CollisionPart");
    ASSERT_GE(id, 0);
    const VX::Shape::Object* part = nullptr;
    const VX::Shape::Object* deck = nullptr;
    for (i32 i = 0; i < shape->objects.Count(); ++i)
        (shape->objects[i].name == id ? part : deck) = &shape->objects[i];
    ASSERT_NE(part, nullptr);
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(shape->objects.Count(), 2);
    EXPECT_EQ(shape->nodes[part->node].name, id);  // the node of the part bears its name
    EXPECT_EQ(shape->nodes[part->node].parent, 0);

    VX::CelAnimMesh* box = shape->meshes[part->mesh]->AsCelAnimMesh();
    VX::CelAnimMesh* visible = shape->meshes[deck->mesh]->AsCelAnimMesh();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(box->FaceCount(), 12);
    for (i32 f = 0; f < box->FaceCount(); ++f) EXPECT_EQ(box->faces[f].material, -1) << f;
    for (i32 f = 0; f < visible->FaceCount(); ++f) EXPECT_GE(visible->faces[f].material, 0) << f;
    Box3F boxBounds, deckBounds;
    ASSERT_TRUE(box->GetBox(0, &boxBounds));
    ASSERT_TRUE(visible->GetBox(0, &deckBounds));
    EXPECT_NEAR(boxBounds.min.x, deckBounds.min.x, 1e-3f);
    EXPECT_NEAR(boxBounds.max.x, deckBounds.max.x, 1e-3f);
    EXPECT_NEAR(boxBounds.min.y, deckBounds.min.y, 1e-3f);
    EXPECT_NEAR(boxBounds.max.y, deckBounds.max.y, 1e-3f);
    EXPECT_NEAR(boxBounds.min.z, deckBounds.min.z, 1e-3f);
    EXPECT_NEAR(boxBounds.max.z, deckBounds.max.z, 1e-3f);
    // The deck is 2 x 8 m above the water, the posts reach below it.
    EXPECT_NEAR(deckBounds.max.x - deckBounds.min.x, 2.0f, 0.05f);
    EXPECT_NEAR(deckBounds.max.y - deckBounds.min.y, 8.0f, 0.05f);
    EXPECT_GT(deckBounds.max.z, 0.0f);
    EXPECT_LT(deckBounds.min.z, 0.0f);
    rm->Unlock(entry);
}

}  // namespace
