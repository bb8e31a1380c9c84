// ACM: conversion of PCM, IMA ADPCM and Microsoft ADPCM sound to PCM of
// another format, through libavcodec's decoders and libswresample.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/vfw/vfw.h"

namespace win {

// Converts blocks of PCM or ADPCM sound to 8- or 16-bit PCM behind the ACM stream calls. Opening a
// stream checks both formats, builds a decoder for ADPCM input only, and sets up a resampler for
// every stream. A conversion runs ADPCM blocks through the decoder and then the resampler, while
// PCM goes straight to the resampler; the result gathers in the handle's own buffer before it is
// copied to the caller's. Headers must be prepared before they are converted. The entry points
// look a handle up in a shared, locked set of open streams before using it.
struct AcmHandle {
    WAVEFORMATEX src{};
    WAVEFORMATEX dst{};
    AVCodecContext* decoder = nullptr;  // null for PCM input
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwrContext* resampler = nullptr;
    // Samples per channel in one source block; it stays 1 for PCM, where nBlockAlign covers a
    // single sample of each channel.
    u32 samplesPerBlock = 1;
    std::vector<u8> padded;
    std::vector<u8> converted;
};

namespace {

// Streams are opened on the window thread and converted on the sound timer's.
std::mutex gLiveLock;
std::set<AcmHandle*> gLive;

// Looks the pointer up by value without dereferencing it, so null or a closed stream's handle that
// is no longer in the set yields null. The lock covers only the lookup, not the caller's later use
// of the handle.
AcmHandle* Checked(HACMSTREAM h) {
    std::lock_guard<std::mutex> hold(gLiveLock);
    return gLive.count(h) != 0 ? h : nullptr;
}

// Dereferences f unchecked, so CommonUsable must have passed first. The alignment test makes
// nBlockAlign the bytes of one sample across all channels (16-bit stereo: 2 * 16 / 8 = 4), which
// Resample relies on to size its output.
bool PcmUsable(const WAVEFORMATEX* f) {
    return f->wFormatTag == WAVE_FORMAT_PCM && (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// The nonzero block size and the minimum rate also keep the divisions in acmStreamSize and
// acmStreamConvert from dividing by zero.
bool CommonUsable(const WAVEFORMATEX* f) {
    return f != nullptr && f->nChannels >= 1 && f->nChannels <= 2 && f->nSamplesPerSec >= 1000 &&
           f->nSamplesPerSec <= 96000 && f->nBlockAlign != 0;
}

AVSampleFormat PcmFormat(const WAVEFORMATEX* f) { return f->wBitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16; }

// Works on a half-built handle too, since the library's free functions accept pointers that are
// still null. The handle itself is left for the caller to delete.
void Free(AcmHandle* h) {
    avcodec_free_context(&h->decoder);
    av_frame_free(&h->frame);
    av_packet_free(&h->packet);
    swr_free(&h->resampler);
}

// Appends what the resampler makes of count input samples (null: a flush).
bool Resample(AcmHandle* h, const u8* const* data, int count) {
    // An upper bound that includes samples the resampler still holds from earlier calls; the
    // buffer grows by that much and is cut back to what was really made.
    const int room = swr_get_out_samples(h->resampler, count);
    if (room < 0) return false;
    const std::size_t before = h->converted.size();
    h->converted.resize(before + static_cast<std::size_t>(room + 16) * h->dst.nBlockAlign);
    u8* out = h->converted.data() + before;
    const int made = swr_convert(h->resampler, &out, room + 16, const_cast<const u8**>(data), count);
    if (made < 0) {
        h->converted.resize(before);
        return false;
    }
    h->converted.resize(before + static_cast<std::size_t>(made) * h->dst.nBlockAlign);
    return true;
}

bool DecodeBlock(AcmHandle* h, const u8* block, u32 size) {
    // libavcodec may read beyond the end of a packet, so the block is copied into a buffer with
    // zeroed padding behind it.
    h->padded.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(h->padded.data(), block, size);
    av_packet_unref(h->packet);
    h->packet->data = h->padded.data();
    h->packet->size = static_cast<int>(size);
    const int sent = avcodec_send_packet(h->decoder, h->packet);
    // The packet only borrows padded's memory, so the pointer is dropped before the next block can
    // reallocate that buffer.
    h->packet->data = nullptr;
    h->packet->size = 0;
    if (sent < 0) return false;
    // A negative result ends the loop, normally the one saying that the decoder needs another
    // packet.
    while (avcodec_receive_frame(h->decoder, h->frame) >= 0) {
        // extended_data has one pointer per channel for planar formats and a single one for
        // interleaved formats, which is the layout swr_convert expects.
        const bool ok = Resample(h, h->frame->extended_data, h->frame->nb_samples);
        av_frame_unref(h->frame);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER, const WAVEFORMATEX* src, const WAVEFORMATEX* dst,
                       const void*, DWORD_PTR, DWORD_PTR, DWORD) {
    if (stream == nullptr) return MMSYSERR_INVALPARAM;
    *stream = nullptr;
    if (!CommonUsable(src) || !CommonUsable(dst) || !PcmUsable(dst)) return ACMERR_NOTPOSSIBLE;
    auto* h = new AcmHandle;
    h->src = *src;
    h->dst = *dst;
    AVSampleFormat inFormat = AV_SAMPLE_FMT_S16;
    if (src->wFormatTag == WAVE_FORMAT_PCM) {
        if (!PcmUsable(src)) {
            delete h;
            return ACMERR_NOTPOSSIBLE;
        }
        inFormat = PcmFormat(src);
    } else {
        AVCodecID id = AV_CODEC_ID_NONE;
        const u32 ch = src->nChannels;
        // Requiring more than the block's header keeps the unsigned subtraction below from
        // wrapping.
        if (src->wFormatTag == WAVE_FORMAT_IMA_ADPCM && src->wBitsPerSample == 4 && src->nBlockAlign > 4 * ch) {
            id = AV_CODEC_ID_ADPCM_IMA_WAV;
            // Each channel has a 4-byte header holding one sample, then two samples per byte. Mono
            // blocks of 256 bytes give 252 * 2 + 1 = 505.
            h->samplesPerBlock = (src->nBlockAlign - 4 * ch) * 2 / ch + 1;
        } else if (src->wFormatTag == WAVE_FORMAT_ADPCM && src->nBlockAlign > 7 * ch) {
            id = AV_CODEC_ID_ADPCM_MS;
            // Here the header is 7 bytes per channel and holds two samples: 256 mono bytes give
            // 249 * 2 + 2 = 500.
            h->samplesPerBlock = (src->nBlockAlign - 7 * ch) * 2 / ch + 2;
        }
        const AVCodec* codec = id != AV_CODEC_ID_NONE ? avcodec_find_decoder(id) : nullptr;
        if (codec == nullptr) {
            delete h;
            return ACMERR_NOTPOSSIBLE;
        }
        h->decoder = avcodec_alloc_context3(codec);
        h->frame = av_frame_alloc();
        h->packet = av_packet_alloc();
        if (h->decoder == nullptr || h->frame == nullptr || h->packet == nullptr) {
            Free(h);
            delete h;
            return MMSYSERR_NOMEM;
        }
        av_channel_layout_default(&h->decoder->ch_layout, static_cast<int>(ch));
        h->decoder->sample_rate = static_cast<int>(src->nSamplesPerSec);
        h->decoder->block_align = src->nBlockAlign;
        h->decoder->bits_per_coded_sample = src->wBitsPerSample;
        if (avcodec_open2(h->decoder, codec, nullptr) < 0) {
            Free(h);
            delete h;
            return ACMERR_NOTPOSSIBLE;
        }
        // Read only after avcodec_open2, because the decoder chooses its sample format while
        // opening.
        inFormat = h->decoder->sample_fmt;
    }
    AVChannelLayout inLayout{}, outLayout{};
    av_channel_layout_default(&inLayout, src->nChannels);
    av_channel_layout_default(&outLayout, dst->nChannels);
    const int made = swr_alloc_set_opts2(&h->resampler, &outLayout, PcmFormat(dst), static_cast<int>(dst->nSamplesPerSec),
                                         &inLayout, inFormat, static_cast<int>(src->nSamplesPerSec), 0, nullptr);
    if (made < 0 || swr_init(h->resampler) < 0) {
        Free(h);
        delete h;
        return ACMERR_NOTPOSSIBLE;
    }
    {
        // The handle joins the set only once fully built, so the failure paths above can delete it
        // without touching the set.
        std::lock_guard<std::mutex> hold(gLiveLock);
        gLive.insert(h);
    }
    *stream = h;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD) {
    AcmHandle* h = Checked(stream);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (output == nullptr) return MMSYSERR_INVALPARAM;
    // Rounds up to whole blocks, in 64 bits so the products don't overflow. For 1000 bytes of
    // 256-byte mono IMA blocks at 22050 Hz going to 16-bit mono at 44100 Hz: 4 blocks, 2020
    // samples, 4040 after the rate change, 4104 with the margin, 8208 bytes.
    const u64 blocks = (static_cast<u64>(input) + h->src.nBlockAlign - 1) / h->src.nBlockAlign;
    const u64 samples = blocks * h->samplesPerBlock * h->dst.nSamplesPerSec / h->src.nSamplesPerSec + 64;
    *output = static_cast<DWORD>(std::min<u64>(samples * h->dst.nBlockAlign, 0x7FFFFFFF));
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD) {
    if (Checked(stream) == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || header->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
    // Preparing only sets the flag that acmStreamConvert tests; no buffer is touched.
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags) {
    AcmHandle* h = Checked(stream);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr) return MMSYSERR_INVALPARAM;
    if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    header->cbSrcLengthUsed = 0;
    header->cbDstLengthUsed = 0;
    if ((header->pbSrc == nullptr && header->cbSrcLength != 0) || (header->pbDst == nullptr && header->cbDstLength != 0))
        return MMSYSERR_INVALPARAM;
    h->converted.clear();
    const u32 align = h->src.nBlockAlign;
    // With 256-byte blocks, 1000 bytes give 768; for ADPCM the other 232 are not counted in
    // cbSrcLengthUsed.
    const u32 whole = header->cbSrcLength / align * align;
    const u32 used = (flags & ACM_STREAMCONVERTF_BLOCKALIGN) || h->decoder != nullptr ? whole : header->cbSrcLength;
    bool ok = true;
    if (h->decoder != nullptr) {
        for (u32 p = 0; p < used && ok; p += align) ok = DecodeBlock(h, header->pbSrc + p, align);
    } else if (used > 0) {
        const u8* planes[1] = {header->pbSrc};
        ok = Resample(h, planes, static_cast<int>(used / align));
    }
    // A null input drains the samples the resampler holds back for its filter, so the sound's tail
    // comes out with the last call.
    if (ok && (flags & ACM_STREAMCONVERTF_END)) ok = Resample(h, nullptr, 0);
    if (!ok) return ACMERR_NOTPOSSIBLE;
    const std::size_t n = std::min<std::size_t>(h->converted.size(), header->cbDstLength);
    if (n > 0) std::memcpy(header->pbDst, h->converted.data(), n);
    header->cbSrcLengthUsed = used;
    header->cbDstLengthUsed = static_cast<DWORD>(n);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD) {
    if (Checked(stream) == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr) return MMSYSERR_INVALPARAM;
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM stream, DWORD) {
    AcmHandle* h = Checked(stream);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    {
        // Removed from the set before being freed, so that later lookups of this handle fail
        // instead of finding released memory.
        std::lock_guard<std::mutex> hold(gLiveLock);
        gLive.erase(h);
    }
    Free(h);
    delete h;
    return MMSYSERR_NOERROR;
}

namespace layer {
// Counts the streams opened and not yet closed.
int LiveAcmStreams() {
    std::lock_guard<std::mutex> hold(gLiveLock);
    return static_cast<int>(gLive.size());
}
}  // namespace layer

}  // namespace win
