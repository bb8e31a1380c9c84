// Encoders for the writers of test and sample movies, over libavcodec.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cstring>

#include "platform/vfw/vfw_encode.h"
#include "platform/vfw/vfw.h"

namespace win::layer {

namespace {

// Compresses RGB24 pictures and 16-bit samples into packets through libavcodec. Both encoders take
// the same path: find the codec, fill a Session, open its context, then hand each filled frame to
// Pump, whose callback copies the packets into the caller's output. A last Pump with a null frame
// drains what the encoder still holds, so nothing can be sent after it. The Session destructor
// runs on each return, and the libav free calls accept null members, so a half-built Session is
// released too. Output is appended as packets arrive, so a failed call can leave part of it
// behind.
struct Session {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Session() {
        avcodec_free_context(&context);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

// Sends a frame (null flushes) and collects what comes out.
template <typename Take>
bool Pump(Session& s, const AVFrame* frame, Take take) {
    // Each earlier call drained the encoder until it asked for more, so a full encoder isn't
    // expected here and any error counts as failure.
    if (avcodec_send_frame(s.context, frame) < 0) return false;
    for (;;) {
        const int r = avcodec_receive_packet(s.context, s.packet);
        // EAGAIN means the encoder wants another frame before it gives more; EOF ends the drain
        // after a null frame. Both are normal ends.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        take(*s.packet);
        // The packet is reused, so take must have copied the bytes by now.
        av_packet_unref(s.packet);
    }
}

}  // namespace

bool EncodeVideo(AviVideoCodec kind, int width, int height, const std::vector<std::vector<u8>>& rgbFrames,
                 EncodedVideo* out) {
    const bool cinepak = kind == AviVideoCodec::kCinepak;
    const AVCodec* codec = avcodec_find_encoder(cinepak ? AV_CODEC_ID_CINEPAK : AV_CODEC_ID_MSVIDEO1);
    if (codec == nullptr || out == nullptr) return false;
    Session s;
    s.context = avcodec_alloc_context3(codec);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (s.context == nullptr || s.frame == nullptr || s.packet == nullptr) return false;
    s.context->width = width;
    s.context->height = height;
    // One tick is one picture, which is why pts below simply counts up by one.
    s.context->time_base = AVRational{1, 15};
    s.context->pix_fmt = cinepak ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGB555LE;
    s.context->gop_size = 10;
    if (avcodec_open2(s.context, codec, nullptr) < 0) return false;
    s.frame->format = s.context->pix_fmt;
    s.frame->width = width;
    s.frame->height = height;
    // The buffer is sized from the format, width and height, so these must be set first.
    if (av_frame_get_buffer(s.frame, 0) < 0) return false;
    out->handler = cinepak ? mmioFOURCC('c', 'v', 'i', 'd') : mmioFOURCC('m', 's', 'v', 'c');
    out->compression = cinepak ? mmioFOURCC('c', 'v', 'i', 'd') : mmioFOURCC('C', 'R', 'A', 'M');
    out->bitCount = cinepak ? 24 : 16;
    auto take = [&](const AVPacket& p) {
        out->frames.emplace_back(p.data, p.data + p.size);
        out->keys.push_back((p.flags & AV_PKT_FLAG_KEY) != 0);
    };
    i64 pts = 0;
    for (const std::vector<u8>& rgb : rgbFrames) {
        if (rgb.size() < static_cast<std::size_t>(width) * height * 3) return false;
        // The encoder may still hold a reference to the last picture's buffer; writing into it
        // then would change that picture.
        if (av_frame_make_writable(s.frame) < 0) return false;
        for (int y = 0; y < height; ++y) {
            const u8* src = rgb.data() + static_cast<std::size_t>(y) * width * 3;
            // Rows are found through linesize, since libav may pad them beyond the pixels' own
            // bytes.
            u8* dst = s.frame->data[0] + static_cast<std::ptrdiff_t>(y) * s.frame->linesize[0];
            if (cinepak) {
                std::memcpy(dst, src, static_cast<std::size_t>(width) * 3);
                continue;
            }
            for (int x = 0; x < width; ++x) {
                // Packs 5 bits per channel, red highest, and stores the low byte first. Red 255,
                // green 128, blue 8 become 31, 16 and 1, so v is 0x7E01, written as 01 7E.
                const u16 v = static_cast<u16>((src[3 * x] >> 3) << 10 | (src[3 * x + 1] >> 3) << 5 | src[3 * x + 2] >> 3);
                dst[2 * x] = static_cast<u8>(v);
                dst[2 * x + 1] = static_cast<u8>(v >> 8);
            }
        }
        s.frame->pts = pts++;
        if (!Pump(s, s.frame, take)) return false;
    }
    // Success needs one packet per picture, counted over the whole of out->frames, so out must
    // arrive with no frames in it.
    return Pump(s, nullptr, take) && out->frames.size() == rgbFrames.size();
}

bool EncodeImaAdpcm(const std::vector<i16>& samples, int channels, int rate, EncodedAdpcm* out) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    if (codec == nullptr || out == nullptr || channels < 1 || channels > 2) return false;
    Session s;
    s.context = avcodec_alloc_context3(codec);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (s.context == nullptr || s.frame == nullptr || s.packet == nullptr) return false;
    av_channel_layout_default(&s.context->ch_layout, channels);
    s.context->sample_rate = rate;
    s.context->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (avcodec_open2(s.context, codec, nullptr) < 0) return false;
    // Known only once the encoder is open: the samples per channel that one block takes.
    const int perBlock = s.context->frame_size;
    if (perBlock <= 0) return false;
    out->blockAlign = static_cast<u16>(s.context->block_align);
    out->samplesPerBlock = static_cast<u16>(perBlock);
    const bool planar = av_sample_fmt_is_planar(s.context->sample_fmt) != 0;
    // Counts samples per channel; a left-over that doesn't fill all channels is dropped, so 5
    // stereo values give 2.
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    auto take = [&](const AVPacket& p) { out->blocks.insert(out->blocks.end(), p.data, p.data + p.size); };
    // Rounds up to whole blocks: with 2000 samples and 1017 per block, the second pass starts at
    // 1017, takes 983 and pads 34 zeros.
    for (std::size_t start = 0; start < frames; start += static_cast<std::size_t>(perBlock)) {
        s.frame->nb_samples = perBlock;
        s.frame->format = s.context->sample_fmt;
        av_channel_layout_copy(&s.frame->ch_layout, &s.context->ch_layout);
        if (av_frame_get_buffer(s.frame, 0) < 0) return false;
        for (int i = 0; i < perBlock; ++i) {
            for (int c = 0; c < channels; ++c) {
                const std::size_t n = start + static_cast<std::size_t>(i);
                const i16 v = n < frames ? samples[n * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] : 0;
                // Planar formats keep one array per channel; otherwise the channels alternate in
                // the first plane.
                if (planar)
                    reinterpret_cast<i16*>(s.frame->extended_data[c])[i] = v;
                else
                    reinterpret_cast<i16*>(s.frame->data[0])[i * channels + c] = v;
            }
        }
        const bool ok = Pump(s, s.frame, take);
        // Unreferencing also resets the frame's fields, so each pass sets them anew and gets a
        // fresh buffer. It comes before the check so that both outcomes release it.
        av_frame_unref(s.frame);
        if (!ok) return false;
    }
    return Pump(s, nullptr, take);
}

}  // namespace win::layer
