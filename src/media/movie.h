// Movies: through MCI in a child window (GSAvi), decoded frame by frame into
// a 3D buffer of their own (GS3DAvi and its frame loop PlayInBuffer), or as
// sound alone through the AVI audio stream device; KovraMovie adds the
// game's cursor, music and input conventions. Every movie is blocking except
// an MCI movie played with notification. Window thread only, but for the
// audio device's refill, which runs on the sound timer's thread.
#pragma once

#include <vector>

#include "platform/basetypes.h"
#include "platform/vfw/vfw.h"
#include "platform/win/types.h"
#include "sound/dsounddevice.h"
#include "app/gamehooks.h"

class GS3DBuffer;

// Play flags (the bits above the low byte are the MCI child window's style).
namespace MovieFlag {
inline constexpr u32 kCentre = 0x1;
inline constexpr u32 kNotify = 0x2;        // MCI: play with notification and return at once
inline constexpr u32 kCursorHidden = 0x4;  // cursor kind -2 during the movie
inline constexpr u32 kCursorBusy = 0x8;    // cursor kind -5 during the movie
inline constexpr u32 kEightBit = 0x10;     // decode to 8 bits per pixel
inline constexpr u32 kAudioOnly = 0x20;
inline constexpr u32 kMci = 0x40;          // play through MCI (while kEightBit is clear)
inline constexpr u32 kKeepSound = 0x8000;  // KovraMovie: keep the music and effects playing
}  // namespace MovieFlag

// Sound ids of movies: the device serves 6000..6999; a movie's sound takes
// the first of 6001..6015 that is not playing.
inline constexpr u32 kMovieSoundBase = 6000;
inline constexpr u32 kMovieSoundFirst = 6001;
inline constexpr u32 kMovieSoundLast = 6015;
inline constexpr i32 kMovieReadAhead = 10;
// A frame slot larger than this is not read ahead (ten of them are held).
inline constexpr u32 kMovieMaxFrameSlot = 8u << 20;
// The longest MCI command text, file name included.
inline constexpr u32 kMciCommandSize = 400;

// Cleared when a buffer movie starts, set to 1 when the player's input ended it.
extern u8 gMovieInterrupted;

class GSAvi {
public:
    // Joins the program-wide movie list.
    GSAvi();
    // Stops the movie and leaves the list.
    virtual ~GSAvi();
    GSAvi(const GSAvi&) = delete;
    GSAvi& operator=(const GSAvi&) = delete;

    // Plays the file through MCI in a child window of the parent (null: the
    // main window); blocking unless MovieFlag::kNotify. False when it cannot.
    virtual bool Play(win::HWND parent, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags);
    virtual void Stop();
    virtual bool IsPlaying();

    // Stops every movie in the list (the application was deactivated).
    static void StopAll();
    // The head of the movie list (newest first).
    static GSAvi* First();

    // Fields, in order.
    win::HPALETTE palette = nullptr;  // from MCI
    win::HWND window = nullptr;       // the MCI child window
    char alias[33] = {};              // "GSAvi%d"
    GSAvi* next = nullptr;
    bool windowDestroyed = false;

protected:
    // Stops the MCI movie (GSAvi's own Stop, whatever a subclass makes of Stop).
    void StopMci();
};

class GS3DAvi : public GSAvi {
public:
    GS3DAvi() = default;
    ~GS3DAvi() override;

    // Chooses the way to play by extension and flags: sound only, MCI, or
    // PlayInBuffer.
    bool Play(win::HWND parent, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags) override;
    // During a buffer movie only asks the frame loop to end.
    void Stop() override;
    bool IsPlaying() override { return playing; }
    // Called after each frame is shown; nothing here.
    virtual void OnFrame() {}

    // The frame loop: plays the file's video into a 3D buffer shown in the
    // window, with its sound on a movie sound id, paced to its frame rate.
    // The buffer is width x height (the frame's own size where 0), each
    // frame stretched into it. True when the movie was played (to its end,
    // stopped or interrupted).
    bool PlayInBuffer(win::HWND window, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags);

    // A stream format with room for a full colour table.
    struct VideoFormat {
        win::BITMAPINFOHEADER header;
        win::RGBQUAD colours[256];
    };

    // Fields, in order.
    win::PAVISTREAM audioStream = nullptr;
    win::PAVISTREAM videoStream = nullptr;
    VideoFormat inFormat{};
    VideoFormat outFormat{};
    u32 frameSize = 0;   // bytes of one read-ahead slot
    i32 lengthFrames = 0;
    win::HIC decompressor = nullptr;  // null, or kUncompressed
    u8* readAhead = nullptr;          // kMovieReadAhead slots of frameSize bytes
    u8* pixels = nullptr;             // the buffer's pixels while locked
    bool stopRequested = false;
    bool playing = false;
    bool inUse = false;

    static inline win::HIC const kUncompressed = reinterpret_cast<win::HIC>(-1);

protected:
    // Bytes held in each read-ahead slot.
    u32 slotBytes[kMovieReadAhead] = {};
    bool slotKey[kMovieReadAhead] = {};
    GS3DBuffer* buffer = nullptr;
    u32 soundId = 0;  // the id the movie's sound started on (0: none)

private:
    // The frame as decoded, top-down DIB rows, where it cannot be decoded
    // into the buffer (stretched to another size, or rows of another
    // stride); kept from frame to frame, which a frame that is no key frame
    // is decoded over.
    std::vector<u8> decoded;
    std::vector<u32> stretchColumns;  // the frame's column of each column of the buffer

    bool ReadAheadFrom(i32 first);
    bool ShowFrame(i32 n, bool flip);
    void Release();
};

class KovraMovie : public GS3DAvi {
public:
    bool Play(win::HWND parent, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags) override;
    // Composes the library's windows in hardware full screen and turns new
    // joystick buttons 1 and 2 and key presses into mouse presses.
    void OnFrame() override;

    char fileName[301] = {};  // at most 300 characters of the file played

private:
    u32 joystickButtons = 0;
};

// The AVI audio stream device: plays an AVI file's audio stream on a
// DirectSound voice, refilled from the sound timer.
class GSSoundDeviceDirectStreamAvi : public GSSoundDeviceDirect {
public:
    static constexpr u32 kRingBytes = 88064;
    static constexpr u32 kReadBlockBytes = 22016;
    static constexpr u32 kCarryBytes = 8192;

    GSSoundDeviceDirectStreamAvi(u32 base, u32 count) : GSSoundDeviceDirect(base, count, true) {}

    void Close() override;
    // Starts the stream given to id by SetStream; 0 without one.
    i32 Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) override;
    void Stop(u32 id) override;
    const char* GetName(u32 id) override;
    i32 RefillStream(i32 voice, i32 mode) override;

    // Gives a stream to an id of 6001..6015; with owned, the device releases
    // it when the sound stops (sound-only movies). False for another id.
    bool SetStream(u32 id, win::PAVISTREAM stream, bool owned);

    struct Entry {
        win::PAVISTREAM stream = nullptr;
        bool owned = false;
        i32 position = 0;  // the next audio sample (block) to read
        win::HACMSTREAM conversion = nullptr;
        u32 sourceAlign = 1;
        u32 targetBits = 16;
        u8 carry[kCarryBytes] = {};
        u32 carryBytes = 0;
    };
    Entry entries[kMovieSoundLast - kMovieSoundFirst + 1];

private:
    Entry* EntryOf(u32 id);
    // Fills n bytes from the stream; silence past its end.
    void ReadInto(Entry& e, u8* out, u32 n);
    void ReleaseEntry(Entry& e);
};

// Creates the AVI audio stream device for 6000..6999 unless it exists; 1,
// or 0 with the last error 13 (range taken by another device), 14 (no
// DirectSound) or 8 (no memory).
i32 CreateAviAudioDevice();
// Plays the stream on the first id of 6001..6015 that is not playing; the
// id, or 0 when all fifteen play, there is no device or it fails (an owned
// stream is then released).
u32 PlayMovieSound(win::PAVISTREAM stream, bool owned);

