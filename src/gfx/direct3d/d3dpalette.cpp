// The Direct3D surface's palettes: one DirectDraw palette per set of the
// current GFXPalette for palettised textures, registered palettes by id with
// their stamps, and the surface's SetPalette.
#include <algorithm>

#include "gfx/direct3d/d3dmunger.h"
#include "gfx/direct3d/d3dsurface.h"
#include "gfx/direct3d/d3dtexcache.h"
#include "gfx/gfxpalette.h"

namespace Direct3D {

using namespace win;

namespace {

// DDPCAPS_ALLOW256 lets all 256 entries be defined; without it DirectDraw keeps entries 0 and 255
// for itself.
constexpr DWORD kPaletteCaps = DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256;

// DirectDraw takes non-const entry pointers, hence the const_cast. The assertion compares sizes
// alone, so a change to the field order of GFXPaletteEntry would compile and swap channels.
PALETTEENTRY* Entries(const GFXPaletteEntry* entries) {
    static_assert(sizeof(GFXPaletteEntry) == sizeof(PALETTEENTRY));
    return reinterpret_cast<PALETTEENTRY*>(const_cast<GFXPaletteEntry*>(entries));
}

// The slot is the distance from kFirstRegisteredId: that id gives 0, the id five above it gives 5.
// Anything outside the range gives -1, which callers must test before indexing.
i32 RegisteredSlot(i32 id) {
    const i32 slot = id - PaletteSet::kFirstRegisteredId;
    return slot >= 0 && slot < PaletteSet::kRegistered ? slot : -1;
}

}  // namespace

// The reference taken here is given back in the destructor; dd must not be null.
PaletteSet::PaletteSet(IDirectDraw4* dd) : directDraw(dd) { directDraw->AddRef(); }

// The palettes go before the DirectDraw reference, so the object that made them outlives them.
PaletteSet::~PaletteSet() {
    for (IDirectDrawPalette*& p : sets)
        if (p != nullptr) p->Release(), p = nullptr;
    for (IDirectDrawPalette*& p : registered)
        if (p != nullptr) p->Release(), p = nullptr;
    directDraw->Release();
}

// The range applies to palettes that already exist; a newly made one takes its whole set.
// newPalette must not be null and must stay alive, since Lookup reads its ids later.
bool PaletteSet::Set(GFXPalette* newPalette, i32 first, i32 count) {
    first = std::clamp(first, 0, 256);
    // Keeps first + count within 256: first 250 with count 20 leaves 6 entries.
    count = std::clamp(count, 0, 256 - first);
    const i32 newCount = static_cast<i32>(std::min<u32>(newPalette->setCount, kMaxSets));
    bool ok = true;
    for (i32 i = 0; i < newCount && ok; ++i) {
        const GFXPaletteSet& set = newPalette->sets[i];
        // Rewriting the entries in place keeps the same palette object, so pointers given out by
        // Lookup stay good.
        if (sets[i] != nullptr) {
            ok = SUCCEEDED(sets[i]->SetEntries(0, static_cast<DWORD>(first), static_cast<DWORD>(count),
                                               Entries(&set.colors[first])));
        } else {
            // For a set of type 2, DDPCAPS_ALPHA makes DirectDraw read the fourth byte of an entry
            // as alpha.
            const DWORD caps = set.type == 2 ? kPaletteCaps | DDPCAPS_ALPHA : kPaletteCaps;
            ok = SUCCEEDED(directDraw->CreatePalette(caps, Entries(set.colors), &sets[i], nullptr));
        }
    }
    // Going from three sets to one releases slots 1 and 2.
    for (i32 i = newCount; i < kMaxSets; ++i)
        if (sets[i] != nullptr) sets[i]->Release(), sets[i] = nullptr;
    palette = newPalette;
    setCount = newCount;
    return ok;
}

// A registered palette wins over a set with the same id, and an unknown id falls back to set 0.
// The answer is borrowed, with no reference added, and is null when set 0 has no palette.
IDirectDrawPalette* PaletteSet::Lookup(i32 id) const {
    if (const i32 slot = RegisteredSlot(id); slot >= 0 && registered[slot] != nullptr) return registered[slot];
    if (palette != nullptr) {
        for (i32 i = 0; i < setCount; ++i)
            if (palette->sets[i].id == id) return sets[i];
    }
    return sets[0];
}

// The first registration of an id creates its palette; later ones rewrite the same object. An id
// out of range or null entries leave the slot untouched.
bool PaletteSet::Register(i32 id, const GFXPaletteEntry* entries, u32 stamp) {
    const i32 slot = RegisteredSlot(id);
    if (slot < 0 || entries == nullptr) return false;
    if (registered[slot] == nullptr &&
        FAILED(directDraw->CreatePalette(kPaletteCaps, Entries(entries), &registered[slot], nullptr)))
        return false;
    stamps[slot] = stamp;
    return SUCCEEDED(registered[slot]->SetEntries(0, 0, 256, Entries(entries)));
}

u32 PaletteSet::GetStamp(i32 id) const {
    const i32 slot = RegisteredSlot(id);
    return slot >= 0 && registered[slot] != nullptr ? stamps[slot] : 0;
}

u32 PaletteSet::SetStamp(i32 id, u32 stamp) {
    const i32 slot = RegisteredSlot(id);
    if (slot < 0 || registered[slot] == nullptr) return 0;
    const u32 previous = stamps[slot];
    stamps[slot] = stamp;
    return previous;
}

// ---- the surface's side ------------------------------------------------------------------------------

bool Surface::SetPalette(GFXPalette* newPalette, i32 first, i32 count, bool) {
    if (newPalette == nullptr) return true;
    if (paletteSet == nullptr) {
        if (directDraw == nullptr) return false;
        paletteSet = std::make_unique<PaletteSet>(directDraw);
    }
    if (!paletteSet->Set(newPalette, first, count)) return false;
    palette = newPalette;
    // The mungers convert through tables built from the palette, so they need the new colours too.
    if (textureCache != nullptr) textureCache->mungers.SetPalette(newPalette);
    const u32 haze = newPalette->hazeColorIndex & 0xFFu;
    const GFXPaletteEntry& e = newPalette->DrawnColour(newPalette->sets[0], static_cast<u8>(haze));
    const GFXColorF colour{e.red * (1.0f / 255.0f), e.green * (1.0f / 255.0f), e.blue * (1.0f / 255.0f)};
    rasterTable->SetHazeColour(this, &colour);
    // D3DSetHazeColourIndex looks the index up in the surface's palette, so that member has to be
    // set before this call.
    rasterTable->SetHazeColourIndex(this, haze);
    return true;
}

IDirectDrawPalette* Surface::PaletteFor(i32 id) const {
    return paletteSet != nullptr ? paletteSet->Lookup(id) : nullptr;
}

// A munger keeps registered palettes as texel tables, while without one they are DirectDraw
// palettes. The stamp calls below choose the same way, so a caller must pass the same munger to
// all three.
void Surface::RegisterPalette(HighColorMunger* munger, i32 id, const GFXPaletteEntry* entries, u32 stamp) {
    if (munger != nullptr) {
        munger->RegisterPalette(id, entries, stamp);
        return;
    }
    if (paletteSet != nullptr) paletteSet->Register(id, entries, stamp);
}

u32 Surface::GetPaletteStamp(HighColorMunger* munger, i32 id) const {
    if (munger != nullptr) return munger->GetStamp(id);
    return paletteSet != nullptr ? paletteSet->GetStamp(id) : 0;
}

u32 Surface::SetPaletteStamp(HighColorMunger* munger, i32 id, u32 stamp) {
    if (munger != nullptr) return munger->SetStamp(id, stamp);
    return paletteSet != nullptr ? paletteSet->SetStamp(id, stamp) : 0;
}

}  // namespace Direct3D
