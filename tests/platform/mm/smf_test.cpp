// The Standard MIDI File reader: written files of both formats read back with
// their times through tempo changes and running status, and every length or
// count that runs past the bytes left is refused.
#include "platform/mm/smf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smf/smf_writer.h"

namespace {

using win::smf::Event;
using win::smf::ReadSong;
using win::smf::Song;

Song Read(const smf::Bytes& bytes) {
    Song song;
    std::string error;
    EXPECT_TRUE(ReadSong(bytes.data(), bytes.size(), &song, &error)) << error;
    return song;
}

std::string Refusal(const smf::Bytes& bytes) {
    Song song;
    std::string error;
    EXPECT_FALSE(ReadSong(bytes.data(), bytes.size(), &song, &error));
    EXPECT_FALSE(error.empty());
    return error;
}

smf::Bytes Join(std::initializer_list<smf::Bytes> parts) {
    smf::Bytes out;
    for (const smf::Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void ExpectEvent(const Event& e, std::uint64_t micros, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    EXPECT_EQ(e.micros, micros);
    EXPECT_EQ(e.status, status);
    EXPECT_EQ(e.data1, d1);
    EXPECT_EQ(e.data2, d2);
}

TEST(SmfReader, FormatZeroFollowsTempoChangesAndRunningStatus) {
    // 96 ticks a quarter: 500 ms a quarter at first, then 250 ms from tick 96.
    smf::Track t;
    t.Event(0, {0xC0, 5})                 // program change: one data byte
        .Event(0, {0x90, 60, 100})
        .Event(96, {60, 0})               // running status
        .Tempo(0, 250000)
        .Event(0, {0xF0, 2, 0x7E, 0xF7})  // system exclusive, skipped
        .Event(0, {0x90, 64, 90})         // running status was cancelled: status again
        .Event(96, {0xE1, 0x00, 0x40})
        .Meta(0, 0x01, {'h', 'i'})
        .End(96);
    const Song song = Read(smf::File(0, 96, {t}));
    EXPECT_EQ(song.format, 0);
    EXPECT_EQ(song.tracks, 1);
    ASSERT_EQ(song.events.size(), 5u);
    ExpectEvent(song.events[0], 0, 0xC0, 5, 0);
    ExpectEvent(song.events[1], 0, 0x90, 60, 100);
    ExpectEvent(song.events[2], 500000, 0x90, 60, 0);
    ExpectEvent(song.events[3], 500000, 0x90, 64, 90);
    ExpectEvent(song.events[4], 750000, 0xE1, 0x00, 0x40);
    EXPECT_EQ(song.lengthMicros, 1000000u);
}

TEST(SmfReader, FormatOneMergesTracksUnderTheFirstTracksTempoMap) {
    smf::Track tempo;
    tempo.Tempo(0, 1000000).Tempo(48, 500000).End(0);  // 1 s a quarter, then 0.5 s from tick 48
    smf::Track a = smf::NoteTrack(0, 0, {{0, 96, 60, 100}});
    smf::Track b = smf::NoteTrack(1, 33, {{48, 48, 40, 80}}, 200);
    // A chunk of another kind between tracks is skipped.
    const smf::Bytes file = Join({smf::Header(1, 3, 96), smf::Chunk("MTrk", tempo.Body()), smf::Chunk("XFIH", {1, 2, 3}),
                                  smf::Chunk("MTrk", a.Body()), smf::Chunk("MTrk", b.Body())});
    const Song song = Read(file);
    EXPECT_EQ(song.format, 1);
    EXPECT_EQ(song.tracks, 3);
    ASSERT_EQ(song.events.size(), 6u);
    ExpectEvent(song.events[0], 0, 0xC0, 0, 0);
    ExpectEvent(song.events[1], 0, 0x90, 60, 100);
    ExpectEvent(song.events[2], 0, 0xC1, 33, 0);
    ExpectEvent(song.events[3], 500000, 0x91, 40, 80);   // tick 48 = 0.5 s
    ExpectEvent(song.events[4], 750000, 0x90, 60, 0);   // tick 96 = 0.5 s + 48 ticks at 0.5 s a quarter
    ExpectEvent(song.events[5], 750000, 0x91, 40, 0);
    EXPECT_EQ(song.lengthMicros, 500000u + 152u * 500000u / 96u);  // the longest track ends at tick 200
}

TEST(SmfReader, SmpteDivisionCountsFramesNotQuarters) {
    // 25 frames of 40 ticks: one tick a millisecond, whatever the tempo says.
    smf::Track t;
    t.Tempo(0, 100000).Event(250, {0x80, 60, 0}).End(750);
    const Song song = Read(smf::File(0, static_cast<u16>(0xE700 | 40), {t}));
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_EQ(song.events[0].micros, 250000u);
    EXPECT_EQ(song.lengthMicros, 1000000u);
}

TEST(SmfReader, EveryBoundIsCheckedAgainstWhatRemains) {
    const smf::Bytes header = smf::Header(0, 1, 96);
    auto track = [&](const smf::Bytes& body) { return Join({header, smf::Chunk("MTrk", body)}); };
    struct Case {
        const char* what;
        smf::Bytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a MIDI file", smf::Chunk("RIFF", {0, 0, 0, 1, 0, 96})},
        {"header length cut off", {'M', 'T', 'h', 'd', 0, 0}},
        {"header shorter than 6", smf::Chunk("MThd", {0, 0, 0, 1})},
        {"header longer than the file", smf::Chunk("MThd", {0, 0, 0, 1, 0, 96}, 7)},
        {"format 2", Join({smf::Header(2, 1, 96), smf::Chunk("MTrk", smf::Track().End().Body())})},
        {"no tracks", smf::Header(1, 0, 96)},
        {"format 0 with two tracks", smf::Header(0, 2, 96)},
        {"division 0", Join({smf::Header(0, 1, 0), smf::Chunk("MTrk", smf::Track().End().Body())})},
        {"bad SMPTE rate", Join({smf::Header(0, 1, 0xE000 | 40), smf::Chunk("MTrk", smf::Track().End().Body())})},
        {"track missing", header},
        {"track chunk header cut off", Join({header, {'M', 'T', 'r', 'k', 0, 0}})},
        {"track longer than the file", Join({header, smf::Chunk("MTrk", {0, 0xFF, 0x2F, 0}, 5)})},
        {"other chunk longer than the file", Join({header, smf::Chunk("JUNK", {1}, 2)})},
        {"delta time cut off", track({0x81})},
        {"delta time of five bytes", track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})},
        {"channel message cut off", track({0, 0x90, 60})},
        {"one-byte message cut off", track({0, 0xC0})},
        {"data byte without status", track({0, 60, 100})},
        {"status in place of data", track({0, 0x90, 0x90, 100})},
        {"system message in a track", track({0, 0xF2, 0, 0})},
        {"meta type cut off", track({0, 0xFF})},
        {"meta length cut off", track({0, 0xFF, 0x51})},
        {"meta length of five bytes", track({0, 0xFF, 0x01, 0x81, 0x81, 0x81, 0x81, 0x01})},
        {"meta data longer than the track", track({0, 0xFF, 0x51, 3, 7, 0xA1})},
        {"sysex length cut off", track({0, 0xF0, 0x85})},
        {"sysex data longer than the track", track({0, 0xF0, 4, 1, 2})},
        {"running status after a meta event", track({0, 0x90, 60, 100, 0, 0xFF, 0x01, 0, 0, 61, 100})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Refusal(c.file);
    }
}

TEST(SmfReader, EndOfTrackEndsTheTrackAndHugeDeltasAreHeld) {
    // Bytes after end of track are not played; deltas of the largest size
    // add up without wrapping and times are held at the ceiling.
    smf::Track t;
    t.Event(0, {0x90, 60, 100}).End(0).Raw({0, 0x90, 61, 100});
    const Song cut = Read(smf::File(0, 96, {t}));
    ASSERT_EQ(cut.events.size(), 1u);

    smf::Track slow;
    slow.Tempo(0, 0xFFFFFF);
    for (int i = 0; i < 64; ++i) slow.Event(0x0FFFFFFF, {0x80, 60, 0});
    slow.End();
    const Song held = Read(smf::File(0, 1, {slow}));
    ASSERT_EQ(held.events.size(), 64u);
    EXPECT_EQ(held.events.back().micros, win::smf::kMaxMicros);
    EXPECT_EQ(held.lengthMicros, win::smf::kMaxMicros);
    for (std::size_t i = 1; i < held.events.size(); ++i) EXPECT_GE(held.events[i].micros, held.events[i - 1].micros);
}

}  // namespace
