// The sample sound effects: a file of each kind for every effect id the game
// plays, each read back by the game's reader, and the ADPCM copy close to the
// plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "base/memory.h"
#include "mkdata/mkdata.h"
#include "sound/wave.h"
#include "support/tempdir.h"

namespace {

// Both ends are included: Range(3180, 3198) gives 19 ids. A last of 0xFFFFFFFF would never end,
// since the counter wraps to 0 before exceeding it.
std::vector<u32> Range(u32 first, u32 last) {
    std::vector<u32> ids;
    for (u32 id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

TEST(SampleSounds, EveryEffectTheGamePlaysIsThere) {
    const std::vector<u32> made = mkdata::SoundEffectIds();
    const std::set<u32> have(made.begin(), made.end());
    // The set drops repeats, so equal sizes mean that no id was listed twice.
    EXPECT_EQ(have.size(), made.size()) << "no id twice";
    // The interface, the lake table, the strain and motor sounds, critters,
    // weather, special sounds, remarks, the ducks and the catch cues.
    std::vector<u32> wanted = {3001, 3005, 3006, 3099, 3170, 3102, 3103, 3104, 3050, 3051, 3052, 3199, 3101, 3105,
                               3109, 3107, 3106, 3110, 3111, 3115, 3116, 3117, 3118, 3171, 3172, 3173, 3174,
                               3899, 3898, 3852, 5103, 5100, 5101, 5102, 5104, 5105};
    for (const std::vector<u32>& r :
         {Range(3180, 3198), Range(3800, 3805), Range(3850, 3872), Range(3900, 3905), Range(3920, 3921),
          Range(3930, 3931), Range(3940, 3944), Range(3200, 3209), Range(3220, 3230), Range(3240, 3244),
          Range(3250, 3259), Range(3270, 3279), Range(3290, 3294)})
        wanted.insert(wanted.end(), r.begin(), r.end());
    // This checks one direction only: an id made but not wanted passes. EXPECT lets one run report
    // every missing id.
    for (u32 id : wanted) EXPECT_TRUE(have.count(id)) << id;
}

TEST(SampleSounds, BothFilesReadBackAndAgree) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::SoundFiles(&items, &error)) << error;
    TempDir dir(true);
    for (u32 id : {3001u, 3050u, 3181u, 3852u, 3899u, 3225u, 5105u}) {
        SCOPED_TRACE(id);
        char wav[16], gsw[16];
        // The name serves both as the key into the items and as the file name on disk;
        // "sx_3001.wav" takes 12 of the 16 bytes with its terminator.
        std::snprintf(wav, sizeof wav, "sx_%04u.wav", id);
        std::snprintf(gsw, sizeof gsw, "sx_%04u.gsw", id);
        const mkdata::Item* plain = mkdata::FindItem(items, wav);
        const mkdata::Item* packed = mkdata::FindItem(items, gsw);
        ASSERT_TRUE(plain && packed);
        // The packed file must be under a third of the plain one: against 30000 plain bytes, 9999
        // pass and 10000 fail.
        EXPECT_LT(packed->data.size() * 3, plain->data.size());
        dir.MakeFile(wav, plain->data);
        dir.MakeFile(gsw, packed->data);
        u8* a = GSWave::ReadWave(wav, false);
        u8* b = GSWave::ReadWave(gsw, false);
        ASSERT_TRUE(a && b);
        const WaveInfo info = ReadWaveInfo(a);
        EXPECT_EQ(info.bits, 16);
        EXPECT_EQ(info.rate, 22050u);
        // Equal data sizes show that the reader expanded the ADPCM, and let the loop below index
        // both buffers by one length.
        ASSERT_EQ(ReadWaveInfo(b).dataSize, info.dataSize);
        double signal = 0, noise = 0;
        // Samples are two bytes each, starting after the 44-byte header; testing i + 1 keeps an
        // odd last byte from being read as half a sample.
        for (u32 i = 0; i + 1 < info.dataSize; i += 2) {
            // The low byte comes first, and the cast restores the sign: FE FF makes 65534, which
            // becomes -2.
            const double x = static_cast<i16>(a[44 + i] | (a[45 + i] << 8));
            const double y = static_cast<i16>(b[44 + i] | (b[45 + i] << 8));
            signal += x * x;
            noise += (x - y) * (x - y);
        }
        EXPECT_GT(signal, 0.0) << "not silent";
        // Noise is the summed squared difference, so the limit scales with loudness: a signal of
        // 1000000 allows less than 50000.
        EXPECT_LT(noise, signal * 0.05) << "the ADPCM copy sounds like the original";
        MemFree(a);
        MemFree(b);
    }
}

}  // namespace
