// The two duck shapes, "duck.qvx" (the drake: green head, grey body) and
// "duckf.qvx" (the hen: brown all over), each a body, a head and a bill
// about 0.4 m long along y, floating with the waterline at z = 0. The ducks
// read the box's length along y to scale themselves.
#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "sampleart/sampleart_solids.h"

namespace mkdata {

namespace {

// Body, head and bill colours, 0xBBGGRR.
std::vector<u8> DuckColours(u32 body, u32 head, u32 bill) {
    std::vector<qmt::Record> records;
    for (u32 rgb : {body, head, bill}) {
        qmt::Record r;
        r.flags = 0x202;
        r.rgb = rgb;
        records.push_back(r);
    }
    return qmt::Build(qmt::List{4, 3, 1, std::move(records)});
}

// The duck faces -y (the game turns the model half a turn to swim forward).
qvx::ShapeDesc DuckShape(const char* root, std::vector<u8> colours) {
    SolidBuilder body;
    body.Box({-0.09f, -0.12f, -0.05f}, {0.09f, 0.18f, 0.08f}, 0);
    SolidBuilder head;
    head.Box({-0.04f, -0.18f, 0.08f}, {0.04f, -0.10f, 0.18f}, 1);
    SolidBuilder bill;
    bill.Box({-0.02f, -0.22f, 0.11f}, {0.02f, -0.18f, 0.13f}, 2);
    return StillShape(root, {{"Body", body.Desc()}, {"Head", head.Desc()}, {"Bill", bill.Desc()}},
                      std::move(colours));
}

}  // namespace

std::vector<std::string> DuckShapeMembers() { return {kDuckShape, kDuckFemaleShape}; }

bool DuckShapeFiles(Items* out, std::string*) {
    out->push_back({kDuckShape, qvx::ShapeBytes(DuckShape("Duck", DuckColours(0x909090u, 0x206020u, 0x20C0F0u)), 8)});
    out->push_back(
        {kDuckFemaleShape, qvx::ShapeBytes(DuckShape("DuckF", DuckColours(0x305080u, 0x405878u, 0x2080C0u)), 8)});
    return true;
}

}  // namespace mkdata
