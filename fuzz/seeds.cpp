// Writes the seed corpora of every fuzz target, made by our own writers:
//   fuzz_seeds OUTDIR   ->  OUTDIR/<target>/seed-<n>
// Files the library writes itself (chunk files) are made in a scratch
// directory below OUTDIR, which is removed again.
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "applib/ibutton.h"
#include "applib/interface.h"
#include "applib/sessionfacts.h"
#include "base/gsbfile.h"
#include "base/gsencfile.h"
#include "career/halloffame.h"
#include "career/tournament.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "saved_game_lake.h"
#include "common/bytes.h"
#include "common/cli.h"
#include "core/blockstream.h"
#include "core/persist.h"
#include "engine3d/gridblock.h"
#include "engine3d/gs3dterrain.h"
#include "fishing/caster.h"
#include "fishing/fishmanager.h"
#include "fishing/lure.h"
#include "font/gsf_writer.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfxfont/gfxfont_writer.h"
#include "gfxpal/gfxpal_writer.h"
#include "gs3dshape/gs3dshape_writer.h"
#include "gsa/gsa_writer.h"
#include "gsb/gsb_writer.h"
#include "gsi/gsi_writer.h"
#include "gst/gst_writer.h"
#include "gsv/gsv_writer.h"
#include "mesh/mesh_writer.h"
#include "mkdata/mkdata.h"
#include "mklake/mklake_writer.h"
#include "palette/pal_writer.h"
#include "persist_classes.h"
#include "pvol/pvol_writer.h"
#include "scenery/rnd_writer.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"
#include "walls/walls_writer.h"
#include "avi/avi_writer.h"
#include "wave/wave_writer.h"
#include "scenery/shp_writer.h"
#include "smf/smf_writer.h"
#include "world/weather.h"
#include "fishing/pole.h"
#include "fishing/fish.h"
#include "screens/livewell.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "seed_keys.h"
#include "common/protocol.h"
#include "common/protocol.h"
#include "seed_shapes.h"

namespace {

using Bytes = std::vector<u8>;
namespace fs = std::filesystem;

std::string gOut;
int gFailures = 0;

void Seed(const char* target, const Bytes& bytes) {
    const fs::path dir = fs::path(gOut) / target;
    fs::create_directories(dir);
    std::size_t n = 0;
    while (fs::exists(dir / ("seed-" + std::to_string(n)))) ++n;
    if (bytes.empty() || !cli::WriteHostFile((dir / ("seed-" + std::to_string(n))).string(), bytes)) {
        std::fprintf(stderr, "fuzz_seeds: no seed %zu for %s\n", n, target);
        ++gFailures;
    }
}

Bytes Prefixed(u8 first, const Bytes& rest) {
    Bytes out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Sample(std::size_t n, u32 seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = (i % 7 < 3) ? static_cast<u8>('a' + i % 5) : static_cast<u8>(seed >> 24);
    }
    return out;
}

// The bytes of a stream written by the library's own writer.
template <typename WriteFn>
Bytes Written(WriteFn write) {
    gfxfont::VectorStream s;
    write(s);
    return s.bytes;
}

void CoreSeeds() {
    pvol::VolumeWriter volume;
    volume.Add("first.txt", Text("the first item, compressed, compressed, compressed"), VOL_LZH, 10);
    volume.Add("second.bin", Bytes(300, 7), VOL_RLE);
    volume.Add("third.dat", Sample(64, 3), VOL_STORED, 12);
    volume.AddUnnamed(99, Sample(20, 4), VOL_LZH);
    Seed("volume", volume.Build());
    pvol::VolumeWriter one;
    one.Add("a", Bytes(), VOL_STORED);
    Seed("volume", one.Build());

    Seed("lzh", pvol::LzhEncode(Text("abracadabra abracadabra abracadabra, and then some")));
    Seed("lzh", pvol::LzhEncode(Sample(4000, 1)));
    Seed("rle", pvol::RleEncode(Bytes(200, 0)));
    Seed("rle", pvol::RleEncode(Sample(500, 2)));

    Seed("blockstream", Written([](StreamIO& s) {
             BlockRWStream outer;
             outer.Open(&s, MakeTag("OUTR"), 0, true);
             BlockRWStream inner;
             inner.Open(&outer, MakeTag("INNR"), 0, false);
             inner.Write(5, "hello");
             inner.Close();
             outer.Write(3, "abc");
             outer.Close();
             BlockRWStream fixed;
             fixed.Open(&s, MakeTag("FIXD"), 4, true);
             fixed.Write(4, "wxyz");
             fixed.Close();
         }));

    fuzzclasses::Register();
    Seed("persist", Written([](StreamIO& s) {
             auto* a = new fuzzclasses::Item();
             a->a = 1;
             std::snprintf(a->label, sizeof a->label, "first");
             auto* b = new fuzzclasses::Item();
             b->b = -5;
             PersistGroup group;
             group.AddMember(a);
             group.SetName("group");
             PersistSet set;
             set.AddMember(b);
             Persistent::Base::Store(&group, &s);
             Persistent::Base::Store(&set, &s);
             Persistent::Base::Store(a, &s);
         }));
}

void BaseSeeds() {
    std::string error;
    Bytes bytes;
    std::vector<gsv::Member> members = {
        {"A.TXT", Text("alpha\r\nbeta\r\n")}, {"B.BIN", Sample(100, 5)}, {"EMPTY", {}}};
    if (gsv::BuildVolume(members, &bytes, &error)) Seed("gsv", bytes);
    members.push_back({"LONGER_MEMBER_NAME.DAT", Bytes(40, 1)});
    if (gsv::BuildVolume(members, &bytes, &error)) Seed("gsv", bytes);
    gsv::Layout old;
    old.version = 1000;
    members.pop_back();
    if (gsv::BuildVolume(members, &bytes, &error, old)) Seed("gsv", bytes);

    // Chunk files by the library's own writer, plain and enciphered.
    auto chunked = [](GSBFile& f) {
        f.BeginChunk("ITF:");
        f.BeginChunk("INF:");
        f.Write("info", 4);
        f.EndChunk();
        f.BeginChunk("BTN:");
        f.Write("button", 6);
        f.EndChunk();
        f.EndChunk();
        f.BeginChunk("DATA");
        f.Write("plain data", 10);
        f.EndChunk();
    };
    {
        GSBFile f;
        if (f.Open("plain.tmp", "wb")) {
            chunked(f);
            f.Close();
        }
    }
    {
        GSEncryptedFile f;
        if (f.Open("enc.tmp", "wb", fuzz::kCipherKey)) {
            chunked(f);
            f.Close();
        }
    }
    Bytes file;
    if (cli::ReadHostFile("plain.tmp", &file)) Seed("gsbfile", file);
    if (cli::ReadHostFile("enc.tmp", &file)) Seed("gsencfile", file);

    Seed("profile", Text("[Settings]\r\nName=Kovra\r\nLevel=3\r\n; note\r\n\r\n[Display]\r\nWidth = 640\r\n"
                         "Height=480\r\nEmpty=\r\n[Settings]\r\nAgain=1\r\n"));
    Seed("profile", Text("no section=1\n[a]\nb\n[]\n=x\n"));

    Seed("mounts", Text("/dev/sda1 / ext4 rw,relatime 0 0\n/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                        "/dev/sr1 /media/My\\040Disc udf ro 0 0\ntmpfs /run tmpfs rw 0 0\n"));
    Seed("mounts", Text("/dev/sr0 relative/dir iso9660\n/dev/sr0 \\777\\04 udf\nshort\n\n"));
}

void AppLibSeeds() {
    std::string error;
    Bytes bytes;
    if (gst::BuildTable({"first", "second line\nwith a break", "back\\slash", ""}, &bytes, &error))
        Seed("gstext", bytes);
    Seed("gstext", Text("joined \\\r\nline\r\nlast without end"));
    if (gst::BuildTable({"Tool tips", "10001 Casts the lure.", "123456:Six digits.", "#2", "24005 x", "12345"},
                        &bytes, &error))
        Seed("tooltips", bytes);
    Seed("tooltips", Text("10001 \r\n123456\r\n99999 last without end"));
    Seed("help_topic", Text(mkdata::HelpFileText()));
    Seed("help_topic", Text("@40 Only a title"));

    std::vector<pal::Colour> colours;
    for (int i = 0; i < 16; ++i) colours.push_back({static_cast<u8>(i * 16), static_cast<u8>(255 - i), 7, 0});
    Seed("palette", pal::BuildPalette(colours));
    colours.resize(256);
    Seed("palette", pal::BuildPalette(colours));

    // Bitmap tables: ".gsb" (prefix byte even) and BMP (odd).
    gsb::RawGsb raw;
    raw.bitmaps.push_back({4, 3, gsb::PackBlock(Sample(12, 6), 0)});
    raw.bitmaps.push_back({8, 2, gsb::PackBlock(Sample(16, 7), 3)});
    raw.palette = Bytes(1024, 9);
    raw.rel = Bytes(16, 1);
    Seed("gsb", Prefixed(0, gsb::BuildGsb(raw)));
    raw.version = 1000;
    raw.bitmaps[1].block = gsb::PackBlock(Sample(16, 7), 0, true);
    Seed("gsb", Prefixed(2, gsb::BuildGsb(raw)));
    gsb::Bmp bmp;
    bmp.width = 5;
    bmp.height = 3;
    bmp.pixels = Sample(15, 8);
    bmp.colours = {{1, 2, 3}, {200, 100, 50}};
    bmp.coloursUsed = 2;
    Seed("gsb", Prefixed(1, gsb::BuildBmp(bmp)));
    bmp.depth = 24;
    bmp.pixels = Sample(45, 9);
    bmp.topDown = true;
    Seed("gsb", Prefixed(1, gsb::BuildBmp(bmp)));
    bmp.depth = 16;
    bmp.pixels = Sample(30, 10);
    bmp.coreHeader = true;
    Seed("gsb", Prefixed(3, gsb::BuildBmp(bmp)));

    gsa::Anim anim;
    anim.width = 40;
    anim.height = 30;
    gsa::Frame f1;
    f1.width = 10;
    f1.height = 8;
    f1.events = gsa::Events().Rect(1, 1, 5, 4, 3, gsa::Events::Filled(9)).Line(0, 0, 9, 7, 4).Sound(3).words;
    gsa::Frame f2;
    f2.x = 2;
    f2.width = 6;
    f2.height = 6;
    f2.events = gsa::Events().Bitmap(0, 1, 2, 2, 0).Nothing().SoundAB(1, 2, 3).StopSound(1).words;
    anim.frames = {f1, f2};
    anim.tags = {{0, 1}, {1, 2}};
    Seed("gsa", gsa::BuildGsa(anim));
    anim.version = 1001;
    anim.frameMap = {1, 0, 1};
    Seed("gsa", gsa::BuildGsa(anim));

    // Route animations: obstacle lines over two frames, one joined to the other.
    gsa::Anim route;
    route.frames.push_back(
        gsa::Frame{0, 0, 600, 400, gsa::Events().Line(10, 10, 200, 10, 1).Line(200, 10, 300, 90, 1).words});
    route.frames.push_back(gsa::Frame{100, 50, 50, 50, gsa::Events().Line(0, 0, 40, 40, 1).Sound(2).words});
    Seed("route_network", gsa::BuildGsa(route));

    gsf::Image font;
    font.face = "Fuzz";
    u32 at = 0;
    for (int c = 'A'; c <= 'D'; ++c) {
        gsf::Glyph& g = font.glyphs[c];
        g.offset = at;
        g.width = 3;
        g.height = 4;
        g.advance = 4;
        g.cellHeight = 5;
        at += 12;
    }
    font.glyphs[0x20].advance = 3;
    font.data = Sample(at, 11);
    Seed("gsf", gsf::Build(font));
    font.version = 1001;
    Seed("gsf", gsf::Build(font));
    font.version = 1000;
    Seed("gsf", gsf::Build(font));

    // Interfaces: the prefix byte is the load flags.
    GSInterface factory;
    std::vector<std::unique_ptr<GSIButton>> buttons;
    for (u32 type : {GSIBTN_PUSH, GSIBTN_TOGGLE, GSIBTN_EDIT, GSIBTN_ROLLOVER}) {
        std::unique_ptr<GSIButton> b(factory.CreateButton(type, nullptr));
        if (!b) continue;
        b->id = 100 + type;
        b->x = static_cast<i32>(type) * 10;
        b->y = 5;
        b->width = 8;
        b->height = 6;
        b->tag = 1;
        buttons.push_back(std::move(b));
    }
    for (u32 version : {GSI_VERSION_SAVED, 1101u, 1500u}) {
        gsi::Interface screen;
        screen.version = version;
        screen.animName = "none.gsa";
        for (auto& b : buttons) screen.buttons.push_back(b.get());
        if (gsi::BuildGsi(screen, &bytes, &error)) Seed("gsi", Prefixed(static_cast<u8>(version & 3), bytes));
    }
}

void GfxSeeds() {
    std::vector<gfxpal::Colour> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({static_cast<u8>(i), static_cast<u8>(i * 3), static_cast<u8>(255 - i)});
    gfxpal::TableOptions small;
    small.shadeShift = 1;
    small.hazeLevels = 2;
    small.translucent = false;
    std::unique_ptr<GFXPalette> palette = gfxpal::BuildPalette(colours, small);
    if (palette) {
        Seed("gfxpalette", gfxpal::PaletteBytes(*palette, 0));
        Seed("gfxpalette", gfxpal::PaletteBytes(*palette, GFXPalette::kWriteRiff));
    }

    // Bitmaps: the prefix byte's bit 0 asks for the palette.
    GFXBitmap* bitmap = GFXBitmap::Create(5, 3, 8);
    if (bitmap != nullptr) {
        for (u32 i = 0; i < bitmap->imageSize; ++i) bitmap->pixels[i] = static_cast<u8>(i * 7);
        bitmap->paletteIndex = 2;
        Seed("gfxbitmap", Prefixed(0, Written([&](StreamIO& s) { bitmap->Write(&s, 0); })));
        Seed("gfxbitmap", Prefixed(0, Written([&](StreamIO& s) { bitmap->Write(&s, GFXBitmap::kWriteBMP); })));
        bitmap->palette = gfxpal::BuildPalette(colours, small).release();
        Seed("gfxbitmap", Prefixed(1, Written([&](StreamIO& s) { bitmap->Write(&s, GFXBitmap::kWithPalette); })));
        Seed("gfxbitmap", Prefixed(1, Written([&](StreamIO& s) { bitmap->Write(&s, GFXBitmap::kWriteBMP); })));
        GFXBitmap::Destroy(bitmap);
    }
    GFXBitmap* deep = GFXBitmap::Create(3, 2, 24);
    if (deep != nullptr) {
        Seed("gfxbitmap", Prefixed(0, Written([&](StreamIO& s) { deep->Write(&s, GFXBitmap::kWriteBMP); })));
        GFXBitmap::Destroy(deep);
    }

    {
        GFXBitmapArray array;
        array.count = 2;
        array.bitmaps = static_cast<GFXBitmap**>(std::calloc(2, sizeof(GFXBitmap*)));
        array.bitmaps[0] = GFXBitmap::Create(4, 2, 8);
        array.bitmaps[1] = GFXBitmap::Create(2, 2, 8);
        Seed("gfxbitmaparray", Written([&](StreamIO& s) { array.Write(&s, 0); }));
        array.userSize = 3;
        array.userBlock = static_cast<u8*>(std::calloc(2, 3));
        array.remap = static_cast<u32*>(std::calloc(2, sizeof(u32)));
        array.remap[0] = 1;
        array.remap[1] = 4;
        Seed("gfxbitmaparray", Written([&](StreamIO& s) { array.Write(&s, 0); }));
    }

    gfxfont::FontDesc desc;
    desc.glyphs.push_back({'A', 0, {".#.", "#.#", "###", "#.#"}});
    desc.glyphs.push_back({'g', 1, {"##", ".#", "##"}});
    desc.glyphs.push_back({'0', 0, {"###", "#.#", "###"}});
    std::unique_ptr<GFXFont> font = gfxfont::BuildFont(desc);
    if (font) Seed("gfxfont", gfxfont::FontBytes(*font));
}

void Engine3dSeeds() {
    // Material lists in every stored version: a palette colour, an RGB colour
    // and the texture the fuzz target's manager holds.
    for (u32 version = 1; version <= 4; ++version) {
        qmt::List list;
        list.version = version;
        list.countA = 3;
        list.countB = 1;
        list.records = {{0x101, 0, 17, 0, "", 0, 1.0f, 1.0f, 1},
                        {0x402, 7, 0, 0x00203040, "", 9, 1.0f, 1.0f, 1},
                        {0x2203, 0, 0, 0, "tex.bmp", 0, 0.5f, 2.0f, 0}};
        Seed("qmt", qmt::Build(list));
    }

    // Meshes in front of the fuzz target's camera (it looks along +y): two cels,
    // faces sharing an edge, one without a material, and two texture frames.
    meshw::Desc desc;
    desc.cels.push_back({{{-2, 10, -1}, {0, 10, 0}, {2, 12, -1}, {1, 9, 2}, {-40, 10, 0}}, {{0, -1, 0}, {1, 0, 0}}});
    desc.cels.push_back({{{-3, 11, -2}, {0, 11, 1}, {3, 14, -1}, {1, 8, 3}, {-50, 12, 1}}, {{0, 0, 1}}});
    desc.texVertices = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}, {1, 1}, {0, 0.5f}};
    desc.texVertsPerFrame = 3;
    auto face = [](u32 a, u32 b, u32 c, i32 material) {
        meshw::Face f;
        f.vertex = {a, b, c};
        f.texture = {0, 1, 2};
        f.material = material;
        return f;
    };
    desc.faces = {face(0, 1, 2, 0), face(2, 1, 3, 1), face(0, 4, 1, 0), face(3, 2, 0, -1)};
    desc.word76 = 7;
    for (u32 version = 1; version <= 3; ++version) Seed("celanimmesh", meshw::Block(meshw::Quantise(desc, version < 3), version));

    // Shapes in every stored version, their meshes of the qvx target's
    // stand-in class, with a material list.
    auto meshBlock = [](f32 lo, f32 hi) {
        Bytes body;
        for (f32 v : {lo, lo, lo, hi, hi, hi}) le::PutU32(body, std::bit_cast<u32>(v));
        le::PutU32(body, 0);
        return qvx::PersistentBlock("Fuzz::BoxMesh", 1, body);
    };
    qvx::ShapeDesc d;
    d.names = {"Root", "Arm"};
    qvx::Transform turned;
    turned.rotation[2] = 23170;
    turned.rotation[3] = 23170;
    turned.translation[0] = 2;
    d.transforms = {qvx::Transform{}, turned};
    d.nodes = {{0, -1, 2, 0, 0}, {1, 0, 1, 2, 1}};
    d.sequences = {{0, 1, 2.0f, 1, 1, 0, 1, 3}, {1, 0, 1.0f, 2, 0, 0, 0, 0}};
    d.subSequences = {{0, 2, 0}, {1, 1, 2}, {0, 3, 0}, {0, 1, 3}};
    d.keyframes = {{0.0f, 0, 0xD000}, {0.5f, 1, 0x1000}, {1.0f, 1, 0x4000}, {0.0f, 1, 0x0002}};
    d.objects = {{1, 1, 1, 0, {1, 2, 3}, 1, 2}, {0, 0, 0, 1, {0, 0, 0}, 0, 0}};
    d.details = {{0, 40.0f}, {1, 10.0f}};
    qvx::Transition t;
    t.endSequence = 1;
    t.duration = 0.5f;
    d.transitions = {t};
    d.marks = {{{1, 2}}};
    d.materialSlotCount = 3;
    d.alwaysNode = 1;
    d.meshes = {meshBlock(-1, 1), meshBlock(-2, 3)};
    d.hasMaterialList = true;
    qmt::List materials;
    materials.countA = 3;
    materials.countB = 1;
    materials.records = {{0x101, 0, 17, 0, "", 0, 1.0f, 1.0f, 1},
                         {0x402, 7, 0, 0x00203040, "", 9, 1.0f, 1.0f, 1},
                         {0x2203, 0, 0, 0, "tex.bmp", 0, 0.5f, 2.0f, 0}};
    d.materialList = qmt::Build(materials);
    for (u32 version = 1; version <= 8; ++version) Seed("qvx", qvx::ShapeBytes(d, version));
    // The cel-animated mesh above under both objects, drawn through the list.
    qvx::ShapeDesc real = d;
    real.meshes = {meshw::Block(meshw::Quantise(desc, false), 3)};
    real.objects[0].mesh = 0;
    Seed("qvx", qvx::ShapeBytes(real, 8));
    d.hasMaterialList = false;
    d.meshes.pop_back();
    d.objects.pop_back();
    Seed("qvx", qvx::ShapeBytes(d, 8));

    // Instances of those shapes, and placed shapes naming the one the target holds.
    Seed("shapeinstance", qvx::ShapeBytes(real, 8));
    Seed("shapeinstance", fuzzseeds::AnimatedShape());
    for (const char* name : {"fz.qvx", "missing.qvx"}) {
        gs3dw::Placement placed;
        placed.name = name;
        placed.position[0] = 2.5f;
        placed.rotation[2] = 0.5f;
        Seed("gs3dshape", gs3dw::Block(placed));
    }
}

}  // namespace

// The saved-game chunk of pop-up placements: a u16 count, then key and value
// as NUL-terminated strings.
void AppSeeds() {
    using Entries = std::vector<std::pair<const char*, std::string>>;
    const auto chunk = [](const Entries& entries) {
        return Written([&](StreamIO& s) {
            s.WriteValue(static_cast<u16>(entries.size()));
            for (const auto& [key, value] : entries) {
                s.Write(static_cast<u32>(std::strlen(key)) + 1, key);
                s.Write(static_cast<u32>(value.size()) + 1, value.c_str());
            }
        });
    };
    Seed("popup_placements", chunk({{"NavMap", "0,186,0,166,0,186"}, {"Messages", "1,366,1,346,1,366"},
                                     {"Bad=key", "1"}}));
    Seed("popup_placements", chunk({{"Long", std::string(63, '1')}, {"Longer", std::string(64, '2')}}));
    Seed("popup_placements", Bytes{0, 0});
}

// The lake records' plain chunk data and check word, as the target takes them:
// the sample lake, and one without names, holes or starts.
void WorldSeeds() {
    const std::string descriptions[] = {mkdata::SampleLakeDescription(), "name Bare\n"};
    for (const std::string& text : descriptions) {
        LakeData lake;
        std::string name, error;
        if (!mklake::ParseLake(text, &lake, &name, &error) || !lake.Write(name.c_str())) {
            Seed("lakedata", {});
            continue;
        }
        GSEncryptedFile file;
        Bytes plain;
        if (file.Open((name + world::kLakeExtension).c_str(), "rb", world::kLakeCipherKey) &&
            file.FindChunk(world::kLakeChunkTag, 1)) {
            plain.resize(file.GetChunkLength() + 4);
            if (file.Read(plain.data(), static_cast<u32>(plain.size())) != plain.size()) plain.clear();
        }
        Seed("lakedata", plain);
    }
}

// A saved weather chunk, and a record buffer holding one record of each kind.
void WeatherSeeds() {
    Weather weather;
    weather.SetType(5, false);
    weather.SetWind(3);
    Bytes chunk(world::kWeatherChunkBytes);
    MemRWStream out(static_cast<u32>(chunk.size()), chunk.data());
    if (!weather.Write(&out)) chunk.clear();
    Seed("weather", chunk);

    Bytes records;
    auto word = [&](u32 v) {
        for (int i = 0; i < 4; ++i) records.push_back(static_cast<u8>(v >> (8 * i)));
    };
    auto real = [&](f32 v) { word(std::bit_cast<u32>(v)); };
    word(0), word(13), word(4), records.push_back(1);
    word(1), word(12), word(2);
    word(2), word(16), real(30.0f), word(1);
    word(3), word(20), real(12.0f), real(0.3f), real(-0.2f);
    word(4), word(16), real(8.0f), real(0.6f);
    Seed("weather", records);
}

// Terrain grid files of both stored versions, laid out by hand: a 2 x 2 map
// of blocks 0 and 1 (entries named), 3 levels of 4-unit squares.
void GridFileSeeds() {
    for (u32 version = 0; version <= 1; ++version) {
        Bytes body;
        auto text = [&](const char* s) {
            const std::string t(s);
            le::PutU32(body, static_cast<u32>(t.size()));
            body.insert(body.end(), t.begin(), t.end());
        };
        le::PutU32(body, version);
        text("Lake.dat");
        le::PutU32(body, 2);  // blocks
        le::PutU32(body, 3);  // levels
        le::PutU32(body, 2);  // square shift
        for (int i = 0; i < 6; ++i) le::PutU32(body, 0);
        le::PutU32(body, 0), le::PutU32(body, 0);
        le::PutU32(body, std::bit_cast<u32>(-2.0f)), le::PutU32(body, std::bit_cast<u32>(9.0f));
        le::PutU32(body, 2), le::PutU32(body, 2);
        if (version == 1) le::PutU32(body, 1);
        for (u32 id : {0u, 1u, 1u, 0u}) le::PutU32(body, id);
        le::PutU32(body, 2);
        le::PutU32(body, 0), text("North");
        le::PutU32(body, 1), text("South");
        Bytes file;
        le::PutTag(file, "GFIL");
        le::PutU32(file, static_cast<u32>(body.size()));
        file.insert(file.end(), body.begin(), body.end());
        if (file.size() % 2 != 0) file.push_back(0);
        Seed("qtf", file);
    }
}
void GridBlockSeeds();
void TerrainObjectSeeds();
void NonFiniteBlockSeeds();
void LakeTerrainSeeds();
void ScatterFileSeeds();
void SceneryFileSeeds();
void LobnetCallbackSeeds();

// Wall files: the sample lake's, and one of each version with a short wall,
// a lone point and (from 1002) a wall long enough to be split.
void WallSeeds() {
    mkdata::Items items;
    std::string error;
    if (mkdata::WallFiles(&items, &error)) {
        if (const mkdata::Item* wal = mkdata::FindItem(items, mkdata::kSampleWallFileName)) Seed("walls", wal->data);
    }
    for (u16 version : {u16{1000}, u16{1001}, u16{1002}, u16{1003}}) {
        walls::File file;
        file.version = version;
        file.names = {"STree", "x"};
        walls::Record wall;
        wall.material = 1;
        wall.height = 3.0f;
        wall.base = 0.5f;
        wall.wallByte = 7;
        for (u32 i = 0; i < 4; ++i) wall.points.push_back({10.0f + i, 20.0f, static_cast<u8>(i == 2 ? 255 : i)});
        file.records.push_back(wall);
        walls::Record lone = wall;
        lone.points.resize(1);
        file.records.push_back(lone);
        walls::Record longWall = wall;
        longWall.points.assign(503, walls::Point{1.0f, 2.0f, 255});
        longWall.terminated = false;
        file.records.push_back(longWall);
        Seed("walls", walls::Build(file));
    }
}

// The lake part of a saved game: a short name and one longer than the kept
// 25 characters, each followed by the water level and the four clock values.
void LakeStateSeeds() {
    for (const char* name : {"Sample", "AVeryLongLakeNameOfThirtyTwoChars"}) {
        Bytes out;
        auto put = [&out](const void* p, size_t n) {
            const u8* b = static_cast<const u8*>(p);
            out.insert(out.end(), b, b + n);
        };
        const u32 version = world::kLakeStateVersion;
        put(&version, 4);
        put(name, std::strlen(name) + 1);
        const f32 level = 30.25f;
        put(&level, 4);
        for (u32 v = 0; v < 16; ++v) put(&v, 4);
        Seed("lake_state", out);
    }
}

// The lure's part of a saved game, from its own writer: the default lure and
// a rigged one with a trailer, and the second again as version 1 stored it
// (the trailer as its menu command).
void LureChunkSeeds() {
    for (bool rigged : {false, true}) {
        fishing::Lure lure;
        lure.lureId = rigged ? 150 : 285;
        lure.trailerId = rigged ? 25 : 0;
        lure.size = rigged ? 2 : 0;
        lure.rig = rigged ? 3 : 0;
        lure.rattle = rigged ? 1 : 0;
        lure.attractant = rigged ? 6 : 0;
        lure.rigState = 26642;
        Bytes chunk(64);
        MemRWStream out(static_cast<u32>(chunk.size()), chunk.data());
        // A failed write leaves no bytes, which Seed reports.
        chunk.resize(lure.Save(&out) ? out.GetPosition() : 0);
        Seed("lure_chunk", chunk);
        if (rigged && chunk.size() >= 12) {
            const u32 version = 1, command = 63805;
            std::memcpy(chunk.data(), &version, 4);
            std::memcpy(chunk.data() + 8, &command, 4);
            Seed("lure_chunk", chunk);
        }
    }
}

// The fish population's chunk as the manager writes it: a populated window
// near a hot spot at clarity 1.
void FishManagerSeeds() {
    fishing::FishPopulation& p = fishing::gFishPopulation;
    p.target = 42;
    p.nearHotSpot = true;
    p.centre = Point3F{8320.0f, 6340.0f, 30.0f};
    p.clarityWidth = 7, p.clarityBase = 6, p.clarityValue = 9;
    for (int i = 0; i < fishing::kHotSpotCount; ++i) p.hotSpots[i] = i * 3;
    Bytes chunk(fishing::kFishManagerChunkBytes);
    MemRWStream out(static_cast<u32>(chunk.size()), chunk.data());
    if (!fishing::SaveFishPopulation(&out)) chunk.clear();
    Seed("fish_manager", chunk);
    p = fishing::FishPopulation{};
}

// The rod settings' chunk as the rod writes it: the defaults, and the
// heaviest flipping rod at the fastest reel speed.
void PoleChunkSeeds() {
    const fishing::PoleSettings settings[] = {fishing::PoleSettings{}, {2, 2, 30, 4, 42, 1.8f}};
    for (const fishing::PoleSettings& s : settings) {
        fishing::gPoleSettings = s;
        Bytes chunk(fishing::Pole::kChunkBytes);
        MemRWStream out(static_cast<u32>(chunk.size()), chunk.data());
        if (!fishing::Pole::Save(&out)) chunk.clear();
        Seed("pole_chunk", chunk);
    }
    fishing::gPoleSettings = fishing::PoleSettings{};
}

// The player file as the player record writes it: one lake with two
// waypoints, then a second lake added; the hall of fame with entries of
// two categories.
void CareerSeeds() {
    fs::create_directories("SaveGames");
    LakeData lake;
    SetCurrentLakeData(&lake);
    career::Player player;
    for (u32 id : {7u, 9u}) {
        lake.lakeId = id;
        player.waypoints.Add("dock", 120.5f, 88.0f, 1.5f);
        player.waypoints.Add("weed bed", 400.0f, 12.25f, 0.0f);
        Bytes file;
        if (!player.SaveWaypoints("seed.PLA") || !cli::ReadHostFile("SaveGames/seed.PLA", &file)) file.clear();
        Seed("player_file", file);
    }
    SetCurrentLakeData(nullptr);
    career::HallOfFame hall;
    hall.AddEntry("Ann", "Austin", true, 0, 1, 1234, 7, 1);
    hall.AddEntry("Bob", "Boise", false, 3, 2, 88, 15000, 0);
    hall.AddEntry("Cy", "Cody", true, 0, 1, 1234, 2, 0);
    Bytes fame;
    if (!cli::ReadHostFile("SaveGames/HallOfFame.dat", &fame)) fame.clear();
    Seed("hall_of_fame", fame);
    // A rules, status and qualifier text with every escape and a '%' at its end.
    const std::string careerText = "A %D day %F event for %T: %S. Keep %M fish.%X %? %C %R %E %L %W %P %Q3 %Z %";
    Seed("career_text", Bytes(careerText.begin(), careerText.end()));
    // A tournament set up for a player, saved as its chunk.
    career::gTournament = career::Tournament{};
    career::gTournament.Setup(0);
    Bytes chunk(8000);
    MemRWStream out(static_cast<u32>(chunk.size()), chunk.data());
    chunk.resize(career::gTournament.Save(&out) ? out.GetPosition() : 0);
    Seed("tournament_chunk", chunk);
    fs::remove_all("SaveGames");
}

// The angler's chunk as it writes it: the default cast type and Two-Handed.
void CasterChunkSeeds() {
    for (i32 type : {fishing::kDefaultCastType, 6}) {
        fishing::gCasterPrefs.castType = type;
        Bytes chunk(fishing::Caster::kChunkBytes);
        MemRWStream out(static_cast<u32>(chunk.size()), chunk.data());
        if (!fishing::Caster::Save(&out)) chunk.clear();
        Seed("caster_chunk", chunk);
    }
    fishing::gCasterPrefs = fishing::CasterPrefs{};
}

// Saved games as the writer makes them on the target's lake: a fishing
// trip, a tournament and a career.
void SavedGameSeeds() {
    fs::create_directories("SaveGames");
    if (!fuzz::InstallSavedGameLake() || !world::EnterLake(fuzz::kSavedGameLake, true, false, fuzz::kSavedGameLakeParts)) {
        ++gFailures;
        return;
    }
    for (i32 kind = 0; kind < 3; ++kind) {
        gSession.chosenMode = kind;
        career::gSavedGame = career::SavedGameState{};
        career::gSavedGame.description = "Fuzz #1";
        Bytes file;
        if (!career::WriteSavedGame(fuzz::NoOwnerRecords()) || !cli::ReadHostFile("SaveGames/" + career::gSavedGame.filePath.substr(12),
                                                           &file))
            file.clear();
        Seed("saved_game", file);
    }
    gSession.Reset();
    career::gSavedGame = career::SavedGameState{};
    world::FreeCurrentLake();
    fs::remove_all("SaveGames");
}

// MIDI files: a small format 0 file with a tempo change, running status and a
// system exclusive event; format 1 over SMPTE time; and the sample fight cue.
void MidiSeeds() {
    smf::Track t;
    t.Tempo(0, 400000).Event(0, {0xC0, 19}).Event(0, {0x90, 60, 100}).Event(96, {64, 90}).Event(0, {0xF0, 2, 0x7E, 0xF7});
    t.Event(0, {0xB0, 7, 100}).Event(96, {0xE0, 0, 0x40}).Event(0, {0x80, 60, 0}).Tempo(0, 600000).End(48);
    Seed("smf", smf::File(0, 96, {t}));
    smf::Track tempo;
    tempo.Tempo(0, 500000).End(0);
    Seed("smf", smf::File(1, 0xE728, {tempo, smf::NoteTrack(1, 33, {{0, 40, 40, 80}, {40, 40, 43, 80}})}));
    mkdata::Items music;
    std::string error;
    if (mkdata::MusicFiles(&music, &error)) Seed("smf", music.back().data);
}

// The boat's saved-game record: version 1, position and rotation (28 bytes).
void BoatRecordSeeds() {
    Bytes out;
    const u32 version = 1;
    const f32 values[6] = {8320.0f, 6340.0f, 30.0f, 0.0f, 0.0f, 1.5707964f};
    const u8* v = reinterpret_cast<const u8*>(&version);
    out.insert(out.end(), v, v + 4);
    const u8* f = reinterpret_cast<const u8*>(values);
    out.insert(out.end(), f, f + sizeof values);
    Seed("boat_record", out);
}

// Force files: the sample game's kick and engine hums.
void ForceFileSeeds() {
    mkdata::Items files;
    std::string error;
    if (!mkdata::ForceFiles(&files, &error)) return;
    for (const mkdata::Item& item : files) Seed("forcefile", item.data);
}

// Sampled sounds: RIFF and "GSW1" files of both widths, one stereo.
void WaveSeeds() {
    std::vector<i32> tone;
    for (int i = 0; i < 64; ++i) tone.push_back((i * 2311) % 20000 - 10000);
    Seed("wave", wave::BuildWav({1, 22050, 16}, wave::Pcm(tone, 16)));
    Seed("wave", wave::BuildWav({2, 11025, 8}, wave::Pcm(tone, 8)));
    Seed("wave", wave::BuildGsw({1, 22050, 16}, wave::Pcm(tone, 16)));
    Seed("wave", wave::BuildGsw({2, 22050, 8}, wave::Pcm(tone, 8)));
    // An odd sample count: the file ends before the last sample's code byte.
    tone.pop_back();
    Seed("wave", wave::BuildGsw({1, 22050, 16}, wave::Pcm(tone, 16)));
}

// Movies: an uncompressed one with PCM sound, an RLE8 one with IMA ADPCM.
void AviSeeds() {
    std::vector<std::vector<u8>> frames;
    for (int n = 0; n < 3; ++n) frames.emplace_back(8 * 6, static_cast<u8>(n * 40));
    const std::vector<avi::Colour> palette(16, avi::Colour{10, 200, 30});
    const avi::Audio pcm = avi::Pcm8Audio(11025, std::vector<u8>(300, 0x90));
    Seed("avi", avi::BuildAvi(avi::RawVideo8(8, 6, frames, palette), &pcm));
    avi::Audio ima;
    if (avi::ImaAudio(11025, std::vector<i16>(600, 1200), &ima))
        Seed("avi", avi::BuildAvi(avi::Rle8Video(8, 6, frames, palette), &ima));
}

// The tackle box's records: a rod record (type, rod and line buttons) then
// the cast record, and a small lure catalogue table.
void TackleBoxSeeds() {
    Bytes records;
    for (u16 id : {u16{26701}, u16{26706}, u16{26708}, u16{26803}}) {
        records.push_back(static_cast<u8>(id & 0xFF));
        records.push_back(static_cast<u8>(id >> 8));
    }
    Seed("tacklebox_records", records);
    const std::string table =
        "*\r\n*\r\n2\r\n1\r\n0\r\n0\r\n0\r\n0\r\n!\r\n2\r\n7\r\nA\r\nRed\r\nBlue\r\n!\r\n1\r\n0\r\nB\r\nGold\r\n"
        "!\r\n1\r\n16\r\nC\r\nTan\r\n$\r\nR1\r\nR2\r\nR3\r\nR4\r\nR5\r\nR6\r\n$\r\n1\r\n-\r\nNone\r\nNone\r\n"
        "$\r\n2\r\n-\r\nGrub\r\nWhite\r\nBlack\r\n";
    Seed("lure_catalogue", Bytes(table.begin(), table.end()));
}

// Network: a join request and a data frame as a peer sends them; game
// messages (type, sender, payload) for the dispatcher; payloads for the decoders.
void PutWord(Bytes& b, u32 w) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(w >> (8 * i)));
}

void NetSeeds() {
    Bytes frames;
    const Bytes join = [] {
        Bytes b(16, 0);
        b.insert(b.end(), {0x10, 0x27, 0, 0, 0, 0});  // port, two empty names
        return b;
    }();
    PutWord(frames, static_cast<u32>(join.size() + 1));
    frames.push_back(1);
    frames.insert(frames.end(), join.begin(), join.end());
    PutWord(frames, 1 + 7);
    frames.push_back(5);
    PutWord(frames, 1018);
    frames.insert(frames.end(), {'h', 'i', 0});
    Seed("net_frame", frames);
    Bytes start = Text("Pine Lake");
    start.push_back(0);
    Bytes conditions(104, 0);
    conditions[56] = 2;   // season
    conditions[40] = 7;   // hour
    start.insert(start.end(), conditions.begin(), conditions.end());
    PutWord(start, 0x41800000);  // time scale 16.0
    Seed("net_gamestart", start);
    Seed("net_lakeconditions", conditions);
    Bytes dispatch;
    PutWord(dispatch, 1001);
    dispatch.push_back(0);
    dispatch.insert(dispatch.end(), start.begin(), start.end());
    Seed("net_dispatch", dispatch);
    Bytes clock;
    for (u32 w : {12u, 30u, 15u, 500u}) PutWord(clock, w);
    Seed("net_clocksync", clock);
    Bytes weather;
    PutWord(weather, 1);
    PutWord(weather, 12);
    PutWord(weather, 2);
    Seed("net_weather", weather);
    Bytes lakes;
    for (u32 w : {7u, 9u, 0u}) PutWord(lakes, w);
    Seed("net_lakelist", lakes);
    Bytes chat = Text("Angler");
    chat.resize(33, 0);
    chat.insert(chat.end(), {'h', 'e', 'l', 'l', 'o', 0});
    Seed("net_servicechat", chat);
    Seed("net_text", Text("hello"));
    Bytes boat(24, 0);
    Seed("net_boatstate", boat);
    Bytes live;
    for (u32 w : {3u, 120u, 60u, 5u, 0u}) PutWord(live, w);
    Seed("net_livewell", live);
    Seed("net_hole", Bytes{0xFE, 0xFF, 0xFF, 0xFF});
    Seed("net_profile", Bytes(22, 0));
    Seed("net_standings", Bytes(3200, 0));
}

// The live well's record as its writer stores it: two kept fish; and an
// empty well.
void LiveWellChunkSeeds() {
    screens::LiveWellClear();
    for (int weight : {45, 120}) {
        auto* fish = new fishing::Fish();
        fish->species = weight == 45 ? 11 : 0;
        fish->weight = weight;
        fish->initialStamina = 100;
        fish->stamina = 60;
        screens::KeepFish(fish, nullptr);
    }
    for (int pass = 0; pass < 2; ++pass) {
        Bytes chunk(128);
        MemRWStream out(static_cast<u32>(chunk.size()), chunk.data());
        chunk.resize(screens::SaveLiveWell(&out) ? out.GetPosition() : 0);
        Seed("livewell_chunk", chunk);
        screens::LiveWellClear();
    }
}

// Lobby frames: a player's opening messages, and the service's answers.
void LobbySeeds() {
    auto frames = [](std::initializer_list<lobby::Message> ms) {
        Bytes all;
        for (const auto& m : ms) {
            Bytes f = lobby::Encode(m);
            all.insert(all.end(), f.begin(), f.end());
        }
        return all;
    };
    lobby::Message hello;
    hello.kind = lobby::kHello;
    hello.room = "7";
    hello.user = "Ann";
    lobby::Message game;
    game.kind = lobby::kGame;
    game.to = -1;
    game.data = {0xE8, 3, 0, 0, 1, 2};
    lobby::Message db;
    db.kind = lobby::kDbExec;
    db.request = 1;
    db.proc = "P_GetRoomConditions";
    db.data = {7, 0, 0, 0};
    db.outCap = 256;
    Seed("lobby_service", frames({hello, game, db}));
    lobby::Message score = db;
    score.proc = "P_Kovra3D_PreSaveScore";
    score.data.assign(128, 0);
    score.data[0] = 7;
    score.data[4] = 7;
    score.data[8] = 'A';
    lobby::Message still;
    still.kind = lobby::kKeepAlive;
    lobby::Message other = score;
    other.data[8] = 'B';
    Seed("lobby_service", frames({hello, score, still, score, other, score}));
    lobby::Message welcome;
    welcome.kind = lobby::kWelcome;
    welcome.number = 1;
    welcome.slots = 100;
    welcome.idleMs = 60000;
    welcome.players = {{0, "Ann"}, {1, "Bob"}};
    welcome.options = {{"RoomNum", "7"}};
    welcome.data.assign(117, 0);
    lobby::Message chat;
    chat.kind = lobby::kChat;
    chat.a = 2;
    chat.name = "Service";
    chat.text = "hello";
    lobby::Message from;
    from.kind = lobby::kGameFrom;
    from.number = 0;
    from.data = {0xE8, 3, 0, 0};
    lobby::Message kicked;
    kicked.kind = lobby::kKicked;
    kicked.text = lobby::kReasonRoomFull;
    Seed("lobby_client", frames({welcome, chat, from}));
    Seed("lobby_client", frames({kicked}));
    // Database answers: to a request waited for, to one given up, to none.
    lobby::Message answer;
    answer.kind = lobby::kDbResult;
    answer.request = 2;
    answer.data = {1, 2, 3};
    lobby::Message late = answer;
    late.request = 4;
    lobby::Message stranger = answer;
    stranger.request = 9;
    Seed("lobby_client", frames({welcome, answer, late, stranger}));
    // The admin socket's commands (as service.cpp lists them), one a
    // connection and all in one, the last line left unended.
    const std::string conditions = "conditions 7 1 " + std::string(50, '1') + "\n";
    const char* commands[] = {"chat 7 2 hello all\n", "kick 7 1\n", "option 7 mode 1\n", "scores 7\n",
                              "complaints 7\n", "players 7\n"};
    std::string all = conditions;
    Seed("lobby_admin", Text(conditions));
    for (const char* c : commands) {
        Seed("lobby_admin", Text(c));
        all += c;
    }
    Seed("lobby_admin", Text(all + "players 7"));
    Seed("lobby_admin", Text("chat 7 0 " + std::string(300, 'x') + "\nkick 7 99\noption 8 k\nscores 0\n"));
    // Lines past the longest command the service takes: one ended, one not.
    Seed("lobby_admin", Text("players 7\nchat 7 1 " + std::string(5000, 'y') + "\nplayers 7\n"));
    Seed("lobby_admin", Text("players 7\n" + std::string(9000, 'z')));
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    gOut = fs::absolute(argv[1]).string();
    const fs::path scratch = fs::path(gOut) / ".scratch";
    fs::create_directories(scratch);
    if (chdir(scratch.c_str()) != 0) return 1;
    CoreSeeds();
    BaseSeeds();
    AppLibSeeds();
    GfxSeeds();
    Engine3dSeeds();
    AppSeeds();
    WorldSeeds();
    WeatherSeeds();
    GridBlockSeeds();
    Seed("planted", Bytes{'P', 'L', 'N', 'T', 4, 0, 0, 0, 1, 2, 3, 4});
    GridFileSeeds();
    TerrainObjectSeeds();
    NonFiniteBlockSeeds();
    LakeTerrainSeeds();
    LakeStateSeeds();
    LureChunkSeeds();
    PoleChunkSeeds();
    FishManagerSeeds();
    CasterChunkSeeds();
    BoatRecordSeeds();
    WallSeeds();
    ScatterFileSeeds();
    SceneryFileSeeds();
    LobnetCallbackSeeds();
    MidiSeeds();
    ForceFileSeeds();
    WaveSeeds();
    CareerSeeds();
    AviSeeds();
    SavedGameSeeds();
    TackleBoxSeeds();
    NetSeeds();
    LiveWellChunkSeeds();
    LobbySeeds();
    if (chdir(gOut.c_str()) != 0) return 1;
    fs::remove_all(scratch);
    return gFailures == 0 ? 0 : 1;
}

// Terrain blocks: stored by the block's own writer (light map, bitmaps, user
// data, patches of each packing), and older versions' bodies behind their
// version byte (raw heights, delta rows, raw squares and light map).
void GridBlockSeeds() {
    auto put = [](Bytes& b, u32 v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
    };
    for (i32 shift : {-1, 1}) {
        GridBlock block;
        block.SetLightMapShift(shift);
        if (!block.SetSize(8, 8)) continue;
        for (i32 i = 0; i < 81; ++i) block.heights[i] = static_cast<f32>((i * 37) % 11);
        for (i32 i = 0; i < 64; ++i) block.squares[i] = static_cast<u16>(((i % 5) << 8) | (i & 7));
        block.UpdateHeightRange();
        block.levelBits[1] = new u8[9]{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81, 0};
        block.levelBitsBytes[1] = 9;
        block.userData = new u8[3]{'s', 'e', 'd'};
        block.userDataSize = 3;
        block.patches.SetDepth(block.levelCount - 1);
        u16 c = 0x5A5A;
        block.patches.AddPatch(7, 7, 1, &c);
        for (u32 colours : {2u, 3u, 9u, 40u, 300u}) {
            std::vector<u16> samples(PatchStore::PatchSize(63));
            for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<u16>(k % colours * 13);
            block.patches.AddPatch(static_cast<u16>(colours % 8), static_cast<u16>(colours / 8 % 8), 63,
                                   samples.data());
        }
        block.patches.BuildIndex();
        Bytes out(1 << 20);
        MemRWStream s(static_cast<u32>(out.size()), out.data());
        if (Persistent::Base::Store(&block, &s) != 0) out.clear();
        out.resize(s.GetPosition());
        Seed("qtb", out);
    }
    for (u8 version : {0, 1, 2, 3}) {
        Bytes b{version};
        b.insert(b.end(), 16, 0);
        put(b, 3, 4), put(b, 0, 4);  // level count, light-map shift 0
        put(b, 0, 4), put(b, std::bit_cast<u32>(4.0f), 4), put(b, 4, 4), put(b, 4, 4);
        if (version == 0) {
            for (int i = 0; i < 25; ++i) put(b, std::bit_cast<u32>(static_cast<f32>(i % 5)), 4);
        } else {
            for (int x = 0; x < 5; ++x) put(b, std::bit_cast<u32>(static_cast<f32>(x)), 4);
            for (int row = 1; row < 4; ++row) {
                put(b, std::bit_cast<u32>(0.5f), 4), put(b, 0, 4);
                b.push_back(2), b.push_back(0xFE), b.push_back(1);
                put(b, std::bit_cast<u32>(4.0f), 4);
            }
            for (int x = 0; x < 5; ++x) put(b, std::bit_cast<u32>(static_cast<f32>(x)), 4);
        }
        for (int i = 0; i < 16; ++i) put(b, static_cast<u32>(i << 8 | (i & 7)), 2);
        if (version >= 2) {
            put(b, 5, 2), put(b, 0x0102F0FF, 4), b.push_back(1);
            for (int i = 1; i < 11; ++i) put(b, 0, 2);
        }
        for (int i = 0; i < 25; ++i) put(b, static_cast<u32>(0x1000 * (i % 16) + i), 2);
        if (version == 3) {
            put(b, 3, 4), put(b, 2, 4), put(b, 3, 4), put(b, 0, 4), put(b, 0, 4);
            put(b, 1, 2), put(b, 2, 2), b.push_back(0), b.push_back(0), b.push_back(1), b.push_back(0);
            put(b, 0x7777, 4);
            put(b, 3, 2), put(b, 0, 2), b.push_back(0), b.push_back(4), b.push_back(3), b.push_back(2);
            put(b, 0, 4);
            put(b, 0x16, 2), put(b, 0x1111, 2), put(b, 0x2222, 2);
        }
        Seed("qtb", b);
    }
}

// Stored terrain objects ("GS3DTerrain" in a "PERS" block) by the object's
// own writer: placed and turned with the grid the target provides, without
// a name, and with a name of another directory.
void TerrainObjectSeeds() {
    const char* names[] = {"Fz.qtf", nullptr, "sub\\Fz.qtf"};
    for (const char* name : names) {
        GS3DTerrain terrain;
        terrain.SetName(name);
        terrain.SetTransform(Point3F{0, 0, 0.5f}, Point3F{10, -20, 3});
        const f32 distances[5] = {700, 300, 650, 4, 5};
        terrain.SetVisibleDistances(distances);
        Bytes out(4096);
        MemRWStream s(static_cast<u32>(out.size()), out.data());
        if (Persistent::Base::Store(&terrain, &s) != 0) {
            ++gFailures;
            continue;
        }
        out.resize(s.GetPosition());
        Seed("gs3dterrain", out);
    }
}

// A block whose stored heights are not finite (NaN and infinities), with a
// light map: relighting it must not convert a NaN colour to an integer.
void NonFiniteBlockSeeds() {
    GridBlock block;
    block.SetLightMapShift(0);
    if (!block.SetSize(4, 4)) return;
    const f32 odd[] = {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                       -std::numeric_limits<f32>::infinity(), 1.0f};
    for (i32 i = 0; i < 25; ++i) block.heights[i] = odd[i % 4];
    Bytes out(1 << 16);
    MemRWStream s(static_cast<u32>(out.size()), out.data());
    if (Persistent::Base::Store(&block, &s) != 0) {
        ++gFailures;
        return;
    }
    out.resize(s.GetPosition());
    Seed("qtb", out);
}

// Lake terrain files: the sample lake's, and small ones of each chunk
// version with images of every vertex kind (shore, spread materials, flags).
void LakeTerrainSeeds() {
    mkdata::Items items;
    std::string error;
    if (mkdata::LakeTerrainFiles(&items, &error)) {
        if (const mkdata::Item* ter = mkdata::FindItem(items, mkdata::kSampleLakeTerrainName)) Seed("laketerrain", ter->data);
    } else {
        Seed("laketerrain", {});
    }
    for (i16 version : {i16{1000}, i16{1001}}) {
        mkdata::TerFile ter;
        ter.version = version;
        ter.width = 2;
        ter.height = 1;
        ter.squareShift = 2;
        ter.blockSize = 4;
        ter.heightScale = 0.5f;
        ter.extent[0] = 32;
        ter.extent[1] = 16;
        for (u32 i = 0; i < 6; ++i) {
            mkdata::TerImage image{5, 5, Bytes(40, 0)};
            for (u32 v = 0; v < 40; ++v) image.rows[v] = static_cast<u8>(i % 3 == 0 ? 18 + v % 5 : v * 7 + i);
            ter.images.push_back(std::move(image));
        }
        Seed("laketerrain", mkdata::BuildTerFile(ter));
    }
}

// Scatter files: the sample lake's, and a version-4 file (156-byte records)
// whose second category repeats a shape and leaves a slot empty.
void ScatterFileSeeds() {
    mkdata::Items items;
    std::string error;
    if (mkdata::ScatterFiles(&items, &error)) {
        if (const mkdata::Item* rnd = mkdata::FindItem(items, mkdata::kSampleScatterName)) Seed("scatter_file", rnd->data);
    }
    rnd::File file;
    file.version = 4;
    rnd::Category a;
    a.name = "Rocks";
    a.shapes = {"Rock01@.qvx", "Rock02@.qvx"};
    a.rules = 1;
    a.classMask = 0x42;
    a.cellShift = 3;
    a.objectsPerCell = 3;
    rnd::Category b;
    b.name = "Algae";
    b.shapes = {"Rock01@.qvx", ""};
    b.rules = 4;
    b.min = 1.0f;
    b.max = 5.0f;
    b.cellShift = 2;
    b.objectsPerCell = 2;
    file.categories = {a, b};
    Seed("scatter_file", rnd::Build(file));
}

// Placement files: the sample lake's, and one small file of each record
// layout naming the shapes the target registers.
void SceneryFileSeeds() {
    mkdata::Items items;
    std::string error;
    if (mkdata::SceneryFiles(&items, &error)) {
        if (const mkdata::Item* shp = mkdata::FindItem(items, mkdata::kSampleSceneryName)) Seed("scenery_file", shp->data);
    }
    for (u16 version : {u16{1}, u16{3}, u16{6}, u16{9}, u16{10}}) {
        shp::File file;
        file.version = version;
        file.cellShift = 6;
        file.names = {"a.qvx", "b@.qvx", "launchbutn.qvx"};
        for (u16 i = 0; i < 6; ++i) {
            shp::Record r;
            r.name = static_cast<u16>(i % 3);
            r.position[0] = 40.0f * i;
            r.position[1] = 30.0f * (i % 2);
            r.word = i % 2 == 0 ? (1u << 16) | 1u : (1u << 17);
            r.flags = i % 2 == 0 ? 1u : 2u | (1u << 10);
            r.priority = i == 2 ? 8u : 0u;
            file.objects.push_back(r);
        }
        Bytes bytes;
        if (shp::Build(file, nullptr, &bytes, &error)) Seed("scenery_file", bytes);
    }
}

// The online provider's callbacks: byte 0 the callback, byte 1 the player
// number, then its data: a player-information record, a game message, a
// service chat line after its 36-byte sender record.
void LobnetCallbackSeeds() {
    Bytes info = {0, 0, 0x4A, 0x48, 0, 0, 1, 0, 0, 0};
    info.resize(2 + 86, 0);
    const char home[] = "Elk Bend, MT";
    const char name[] = "Bo";
    std::memcpy(info.data() + 2 + 8, home, sizeof home);
    std::memcpy(info.data() + 2 + 60, name, sizeof name);
    Seed("lobnet_callbacks", info);
    Seed("lobnet_callbacks", Bytes{0, 2, 0xE8, 0x03, 0, 0, 'h', 'i', 0});
    Bytes chat = {1, 0};
    chat.resize(2 + 36, 0);
    std::memcpy(chat.data() + 2, "Warden", 7);
    chat[2 + 32] = 2;
    for (char c : std::string("The lake closes at six.")) chat.push_back(static_cast<u8>(c));
    Seed("lobnet_callbacks", chat);
    Seed("lobnet_callbacks", Bytes{2, 2});
}
