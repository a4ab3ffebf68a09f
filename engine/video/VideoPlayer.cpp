/*
 * Decodes the video stream of a file with FFmpeg, converts its frames to RGBA and puts them into a
 * texture at the pace of the time passed to Advance. Open builds the decoding chain in a local
 * Impl and installs it once the setup steps have worked, then shows the first picture. DecodeNext
 * keeps one frame decoded ahead; Advance shows it when the position reaches its time and fetches
 * the next. A null _impl means closed, which DecodeNext and Rewind do not check, so their callers
 * must.
 */
#include "engine/video/VideoPlayer.h"

#include "engine/base/Log.h"
#include "engine/render/Texture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <vector>

namespace engine {

struct VideoPlayer::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0.;
    double length = 0.;
    double position = 0.;       // seconds played
    double nextFrameTime = 0.;  // presentation time of the frame decoded ahead, or past the end
    bool haveNext = false;      // `frame` holds a decoded frame not shown yet
    bool endOfStream = false;   // the demuxer and decoder are drained
    std::vector<uint8_t> pixels;
    std::string path;

    // Each of these calls accepts null, so an Impl left half built by an early return from Open is
    // released the same way as a complete one.
    ~Impl() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

namespace {
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}
} // namespace

// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it.
VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::IsOpen() const { return _impl != nullptr; }
double VideoPlayer::Length() const { return _impl ? _impl->length : 0.; }
double VideoPlayer::Time() const { return _impl ? _impl->position : 0.; }
bool VideoPlayer::IsFinished() const { return _impl && _impl->position >= _impl->length; }
int VideoPlayer::Width() const { return _impl ? _impl->codec->width : 0; }
int VideoPlayer::Height() const { return _impl ? _impl->codec->height : 0; }

void VideoPlayer::Close() {
    _impl.reset();
    _texture.reset();
    _playing = false;
}

bool VideoPlayer::Open(const std::string& path) {
    Close();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // Returning through this also destroys the local impl, and since Close has already run, the
    // player stays closed after a failure.
    const auto fail = [&](const std::string& why) {
        Log::Error("[VideoPlayer] " + path + ": " + why);
        return false;
    };
    if (int r = avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr); r < 0) {
        return fail(AvError(r));
    }
    if (int r = avformat_find_stream_info(impl->format, nullptr); r < 0) {
        return fail(AvError(r));
    }
    const AVCodec* decoder = nullptr;
    impl->stream = av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || decoder == nullptr) {
        return fail("no video stream that can be decoded");
    }
    AVStream* stream = impl->format->streams[impl->stream];
    impl->codec = avcodec_alloc_context3(decoder);
    if (impl->codec == nullptr || avcodec_parameters_to_context(impl->codec, stream->codecpar) < 0) {
        return fail("the decoder could not be set up");
    }
    if (int r = avcodec_open2(impl->codec, decoder, nullptr); r < 0) {
        return fail(AvError(r));
    }
    if (impl->codec->width <= 0 || impl->codec->height <= 0) {
        return fail("the picture has no size");
    }
    impl->timeBase = av_q2d(stream->time_base);
    // The stream counts its duration in its own ticks, the container in units of 1/AV_TIME_BASE
    // second. With a time base of 1/1000, 12500 ticks give 12.5 s.
    if (stream->duration > 0) {
        impl->length = static_cast<double>(stream->duration) * impl->timeBase;
    } else if (impl->format->duration > 0) {
        impl->length = static_cast<double>(impl->format->duration) / AV_TIME_BASE;
    }
    impl->packet = av_packet_alloc();
    impl->frame = av_frame_alloc();
    impl->scaler = sws_getContext(impl->codec->width, impl->codec->height, impl->codec->pix_fmt, impl->codec->width,
                                  impl->codec->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (impl->packet == nullptr || impl->frame == nullptr || impl->scaler == nullptr) {
        return fail("out of memory for the decoder");
    }
    impl->pixels.assign(static_cast<size_t>(impl->codec->width) * static_cast<size_t>(impl->codec->height) * 4u, 0);
    // Installed before the first decode because DecodeNext and Advance work on _impl; the local
    // impl is null from here on.
    _impl = std::move(impl);
    _texture = std::make_shared<Texture>("video:" + path, _impl->codec->width, _impl->codec->height, Color::Black());
    // The first picture at once: a window shows it before playback starts.
    if (!DecodeNext()) {
        Close();
        Log::Error("[VideoPlayer] " + path + ": no frame could be decoded");
        return false;
    }
    Advance(0.);
    return true;
}

bool VideoPlayer::DecodeNext() {
    Impl& p = *_impl;
    while (true) {
        // Frames are asked for before input is fed, since one packet may yield no frame or
        // several. Only EAGAIN leads on to reading another packet.
        const int got = avcodec_receive_frame(p.codec, p.frame);
        if (got == 0) {
            const int64_t pts = p.frame->best_effort_timestamp != AV_NOPTS_VALUE ? p.frame->best_effort_timestamp
                                                                                 : p.frame->pts;
            p.nextFrameTime = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * p.timeBase : p.position;
            // Times are made relative to the stream's start. With a time base of 1/1000, a
            // timestamp of 540 and a start of 500 give 0.04 s.
            if (p.format->streams[p.stream]->start_time != AV_NOPTS_VALUE) {
                p.nextFrameTime -= static_cast<double>(p.format->streams[p.stream]->start_time) * p.timeBase;
            }
            p.haveNext = true;
            return true;
        }
        if (got == AVERROR_EOF) {
            p.endOfStream = true;
            p.haveNext = false;
            return false;
        }
        if (got != AVERROR(EAGAIN)) {
            Log::Error("[VideoPlayer] " + p.path + ": " + AvError(got));
            p.endOfStream = true;
            return false;
        }
        // The decoder wants more input.
        const int read = av_read_frame(p.format, p.packet);
        if (read < 0) {
            avcodec_send_packet(p.codec, nullptr); // drain what is left
            continue;
        }
        if (p.packet->stream_index == p.stream) {
            avcodec_send_packet(p.codec, p.packet);
        }
        // Released for packets of other streams too, as av_read_frame hands over a new reference
        // each time.
        av_packet_unref(p.packet);
    }
}

bool VideoPlayer::Rewind() {
    Impl& p = *_impl;
    if (av_seek_frame(p.format, p.stream, 0, AVSEEK_FLAG_BACKWARD) < 0) {
        return false;
    }
    // Drops frames buffered from the old position and takes the decoder out of its drained state;
    // without this it would accept no packets after the end was reached.
    avcodec_flush_buffers(p.codec);
    p.position = 0.;
    p.endOfStream = false;
    p.haveNext = false;
    return DecodeNext();
}

void VideoPlayer::Play() {
    if (_impl) {
        _playing = true;
    }
}

void VideoPlayer::Stop() {
    _playing = false;
    if (_impl && _impl->position > 0.) {
        Rewind();
        Advance(0.);
    }
}

bool VideoPlayer::Advance(double seconds) {
    if (!_impl) {
        return false;
    }
    Impl& p = *_impl;
    if (_playing) {
        // Negative steps count as zero and the position stops exactly at the length, which is what
        // IsFinished tests for.
        p.position = std::min(p.length, p.position + std::max(0., seconds));
    }
    // Show the last frame whose time has come; decode on to the one after it.
    bool changed = false;
    // A long step passes several frames. With frames at 0.04, 0.08 and 0.12 s and the position at
    // 0.1, the first two are converted and the third waits. The small tolerance absorbs rounding
    // in the summed times.
    while (p.haveNext && p.nextFrameTime <= p.position + 1e-6) {
        uint8_t* planes[4] = {p.pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {p.codec->width * 4, 0, 0, 0};
        // Must come before DecodeNext, which reuses the same frame.
        sws_scale(p.scaler, p.frame->data, p.frame->linesize, 0, p.codec->height, planes, strides);
        changed = true;
        if (!DecodeNext()) {
            break;
        }
    }
    // Uploaded once after the loop, so frames that were passed over cost a conversion but no
    // texture update.
    if (changed) {
        _texture->SetPixels(p.pixels);
    }
    if (p.position >= p.length) {
        _playing = false;
    }
    return changed;
}

} // namespace engine
