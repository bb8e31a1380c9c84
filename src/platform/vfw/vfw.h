// Video for Windows as the program calls it: AVI files read stream by stream
// (AVIFile), video decompressors located by fourcc (ICM) and audio format
// conversion (ACM). The AVI container is parsed here, every chunk length
// checked against what remains; the codecs are FFmpeg's (libavcodec and
// libswresample): Cinepak, Microsoft Video 1, RLE8 and uncompressed video;
// PCM, IMA ADPCM and Microsoft ADPCM sound. Window thread and the sound
// timer thread; one object is never used by two threads at once.
#pragma once

#include <cstddef>

#include "platform/mm/mmreg.h"
#include "platform/mm/mmresult.h"
#include "platform/mm/mmtimer.h"
#include "platform/win/com.h"
#include "platform/win/gdi.h"
#include "platform/win/types.h"

namespace win {

using FOURCC = DWORD;
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<u8>(a)) | static_cast<FOURCC>(static_cast<u8>(b)) << 8 |
           static_cast<FOURCC>(static_cast<u8>(c)) << 16 | static_cast<FOURCC>(static_cast<u8>(d)) << 24;
}
inline constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
inline constexpr FOURCC streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');
inline constexpr FOURCC ICTYPE_VIDEO = mmioFOURCC('v', 'i', 'd', 'c');

inline constexpr DWORD BI_RLE8 = 1;

inline constexpr WORD WAVE_FORMAT_ADPCM = 0x0002;
inline constexpr WORD WAVE_FORMAT_IMA_ADPCM = 0x0011;

// ---- AVIFile -------------------------------------------------------------------------------

inline constexpr HRESULT AVIERR_OK = 0;
inline constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x80044066u);
inline constexpr HRESULT AVIERR_MEMORY = static_cast<HRESULT>(0x80044067u);
inline constexpr HRESULT AVIERR_BADPARAM = static_cast<HRESULT>(0x80044068u);
inline constexpr HRESULT AVIERR_FILEREAD = static_cast<HRESULT>(0x8004406Bu);
inline constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x8004406Du);
inline constexpr HRESULT AVIERR_NODATA = static_cast<HRESULT>(0x80044071u);
inline constexpr HRESULT AVIERR_BUFFERTOOSMALL = static_cast<HRESULT>(0x80044072u);

inline constexpr UINT OF_READ = 0;
inline constexpr DWORD AVIIF_KEYFRAME = 0x10;

struct AVISTREAMINFOA {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;  // dwRate / dwScale samples a second
    DWORD dwStart;
    DWORD dwLength;  // in samples (frames for video, blocks for audio)
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    CHAR szName[64];
};

// One stream of an open file; the file's bytes are held until the last
// stream of it is released.
struct AviStream;
using PAVISTREAM = AviStream*;

void AVIFileInit();
void AVIFileExit();
// Opens the first stream of the type (streamtypeVIDEO or streamtypeAUDIO;
// lParam 0) in the file. AVIERR_FILEOPEN when the file cannot be read,
// AVIERR_BADFORMAT when it is no AVI file we can parse, AVIERR_NODATA when it
// has no such stream.
HRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, LPCSTR file, DWORD fccType, LONG lParam, UINT mode,
                               const void* handler);
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
// The stream's format chunk (BITMAPINFOHEADER and colour table, or
// WAVEFORMATEX and its extra bytes). A null format asks for the size; a
// size too small copies what fits and gives AVIERR_BUFFERTOOSMALL.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size);
// Reads samples from start: one frame of a video stream (a frame of size 0
// is a repeated picture), or whole audio blocks. A null buffer only sets
// the sizes. AVIERR_BUFFERTOOSMALL when the first sample does not fit,
// AVIERR_BADPARAM past the end.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead);
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
// Whether the video frame is a key frame.
BOOL AVIStreamIsKeyFrame(PAVISTREAM stream, LONG position);
ULONG AVIStreamRelease(PAVISTREAM stream);

// ---- ICM ------------------------------------------------------------------------------------

using HIC = struct IcHandle*;
inline constexpr WORD ICMODE_DECOMPRESS = 2;
inline constexpr WORD ICMODE_FASTDECOMPRESS = 3;

inline constexpr LRESULT ICERR_OK = 0;
inline constexpr LRESULT ICERR_UNSUPPORTED = -1;
inline constexpr LRESULT ICERR_BADFORMAT = -2;
inline constexpr LRESULT ICERR_MEMORY = -3;
inline constexpr LRESULT ICERR_INTERNAL = -4;
inline constexpr LRESULT ICERR_BADHANDLE = -8;
inline constexpr LRESULT ICERR_BADSIZE = -10;

inline constexpr DWORD ICDECOMPRESS_HURRYUP = 0x80000000u;
inline constexpr DWORD ICDECOMPRESS_NOTKEYFRAME = 0x08000000u;

// A decompressor for the handler (fourcc, any case; BI_RLE8 and BI_RGB by
// their numbers too) that takes the input format, and the output format
// when one is given. Null when none.
HIC ICLocate(DWORD fccType, DWORD fccHandler, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out, WORD mode);
// Whether the input can be decompressed to the output: 8, 16 (RGB555) or 24
// bits of BI_RGB, the input's size (a negative height means rows top-down).
LRESULT ICDecompressQuery(HIC ic, const BITMAPINFO* in, const BITMAPINFO* out);
// The colours of an 8-bit output (256 entries after out's header; out's
// biClrUsed becomes 256): the input's own colour table for a palettised
// codec, else the fixed colour cube the true-colour codecs are mapped to.
LRESULT ICDecompressGetPalette(HIC ic, const BITMAPINFO* in, BITMAPINFO* out);
LRESULT ICDecompressBegin(HIC ic, const BITMAPINFO* in, const BITMAPINFO* out);
LRESULT ICDecompressExBegin(HIC ic, DWORD flags, const BITMAPINFOHEADER* in, LPVOID src, int xSrc, int ySrc,
                            int dxSrc, int dySrc, const BITMAPINFOHEADER* out, LPVOID dst, int xDst, int yDst,
                            int dxDst, int dyDst);
// Decompresses one frame: in->biSizeImage bytes of data into bits, rows of
// the output's DIB stride. A frame of 0 bytes leaves bits as they are.
DWORD ICDecompress(HIC ic, DWORD flags, const BITMAPINFOHEADER* in, LPVOID data, const BITMAPINFOHEADER* out,
                   LPVOID bits);
LRESULT ICDecompressEx(HIC ic, DWORD flags, const BITMAPINFOHEADER* in, LPVOID src, int xSrc, int ySrc, int dxSrc,
                       int dySrc, const BITMAPINFOHEADER* out, LPVOID dst, int xDst, int yDst, int dxDst,
                       int dyDst);
LRESULT ICDecompressEnd(HIC ic);
LRESULT ICDecompressExEnd(HIC ic);
LRESULT ICClose(HIC ic);

// ---- ACM ------------------------------------------------------------------------------------

using HACMSTREAM = struct AcmHandle*;
using HACMDRIVER = void*;
inline constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
inline constexpr MMRESULT ACMERR_UNPREPARED = 514;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;

inline constexpr DWORD ACM_STREAMSIZEF_SOURCE = 0;
inline constexpr DWORD ACM_STREAMCONVERTF_BLOCKALIGN = 0x4;
inline constexpr DWORD ACM_STREAMCONVERTF_START = 0x10;
inline constexpr DWORD ACM_STREAMCONVERTF_END = 0x20;
inline constexpr DWORD ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;

struct ACMSTREAMHEADER {
    DWORD cbStruct;
    DWORD fdwStatus;
    DWORD_PTR dwUser;
    BYTE* pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    DWORD_PTR dwSrcUser;
    BYTE* pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    DWORD_PTR dwDstUser;
    DWORD dwReservedDriver[10];
};

// A conversion from src (PCM, IMA or Microsoft ADPCM; its cbSize extra bytes
// follow it) to dst (PCM, 8 or 16 bits, any rate and channel count).
// ACMERR_NOTPOSSIBLE when either is not supported.
MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, const WAVEFORMATEX* src, const WAVEFORMATEX* dst,
                       const void* filter, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// The most output bytes input bytes can give.
MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD flags);
MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
// Converts whole source blocks; cbDstLengthUsed bytes are written (output
// that does not fit is dropped: size the output with acmStreamSize).
MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags);

}  // namespace win

namespace win::layer {
// Opens a stream of an AVI file image held in memory (copied); as
// AVIStreamOpenFromFileA.
HRESULT AviStreamOpenFromMemory(PAVISTREAM* stream, const void* bytes, std::size_t size, DWORD fccType);
// Streams, decompressors and conversion streams still open (tests).
int LiveAviStreams();
int LiveDecompressors();
int LiveAcmStreams();
}  // namespace win::layer
