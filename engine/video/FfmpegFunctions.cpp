// The FFmpeg functions the video player calls, each forwarding to the library's own, which is
// opened on the first call (see engine/platform/SharedLibrary.h): a run that plays no video never
// loads FFmpeg and the display and hardware-decoding libraries it brings. The signatures are
// FFmpeg's (the sonames of Debian's FFmpeg 5.1).
#include "engine/platform/SharedLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// The number after ".so." is the library's ABI version. VideoPlayer.cpp reads fields such as
// codec->width straight out of FFmpeg's structs, so these versions and the headers compiled
// against must agree, or the fields would be read at wrong offsets.
constexpr const char* kFormat = "libavformat.so.59";
constexpr const char* kCodec = "libavcodec.so.59";
constexpr const char* kScale = "libswscale.so.6";
constexpr const char* kUtil = "libavutil.so.57";

// Function cannot be deduced from the arguments, so the caller states it. The cast accepts any
// type for any name; RACE_FFMPEG_REAL takes both from one token, which keeps them in step.
template <class Function> Function Real(const char* soname, const char* name) {
    return reinterpret_cast<Function>(engine::platform::SharedLibraryFunction(soname, name));
}

} // namespace

// The library's function of the same name, looked up once, on the first call.
#define RACE_FFMPEG_REAL(lib, name) static const auto real = Real<decltype(&::name)>(lib, #name)

// NOLINTBEGIN: the names and parameters are FFmpeg's.
extern "C" {

// The header declares the same C function, so a parameter list that differs from FFmpeg's fails to
// compile. The macro names the function only inside decltype, which gives its type without calling
// it.
int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options) {
    RACE_FFMPEG_REAL(kFormat, avformat_open_input);
    return real(ps, url, fmt, options);
}

int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options) {
    RACE_FFMPEG_REAL(kFormat, avformat_find_stream_info);
    return real(ic, options);
}

// The decoder stored through decoder_ret comes from libavformat but is then handed to
// avcodec_alloc_context3 and avcodec_open2, so kFormat and kCodec must name libraries built to
// work together.
int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                        const AVCodec** decoder_ret, int flags) {
    RACE_FFMPEG_REAL(kFormat, av_find_best_stream);
    return real(ic, type, wanted_stream_nb, related_stream, decoder_ret, flags);
}

int av_read_frame(AVFormatContext* s, AVPacket* pkt) {
    RACE_FFMPEG_REAL(kFormat, av_read_frame);
    return real(s, pkt);
}

int av_seek_frame(AVFormatContext* s, int stream_index, int64_t timestamp, int flags) {
    RACE_FFMPEG_REAL(kFormat, av_seek_frame);
    return real(s, stream_index, timestamp, flags);
}

void avformat_close_input(AVFormatContext** s) {
    RACE_FFMPEG_REAL(kFormat, avformat_close_input);
    real(s);
}

AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
    RACE_FFMPEG_REAL(kCodec, avcodec_alloc_context3);
    return real(codec);
}

void avcodec_free_context(AVCodecContext** avctx) {
    RACE_FFMPEG_REAL(kCodec, avcodec_free_context);
    real(avctx);
}

int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par) {
    RACE_FFMPEG_REAL(kCodec, avcodec_parameters_to_context);
    return real(codec, par);
}

int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options) {
    RACE_FFMPEG_REAL(kCodec, avcodec_open2);
    return real(avctx, codec, options);
}

// A null avpkt has to pass through unchanged: DecodeNext sends one to make the decoder give up its
// last frames.
int avcodec_send_packet(AVCodecContext* avctx, const AVPacket* avpkt) {
    RACE_FFMPEG_REAL(kCodec, avcodec_send_packet);
    return real(avctx, avpkt);
}

// The result must reach the caller untouched, because DecodeNext tells 0, AVERROR(EAGAIN) and
// AVERROR_EOF apart to decide its next step.
int avcodec_receive_frame(AVCodecContext* avctx, AVFrame* frame) {
    RACE_FFMPEG_REAL(kCodec, avcodec_receive_frame);
    return real(avctx, frame);
}

void avcodec_flush_buffers(AVCodecContext* avctx) {
    RACE_FFMPEG_REAL(kCodec, avcodec_flush_buffers);
    real(avctx);
}

// Packets are looked up in libavcodec although av_read_frame, which fills them, is in libavformat;
// frames are in libavutil. The constant follows the library that exports the function, not the one
// that uses the data.
AVPacket* av_packet_alloc(void) {
    RACE_FFMPEG_REAL(kCodec, av_packet_alloc);
    return real();
}

void av_packet_free(AVPacket** pkt) {
    RACE_FFMPEG_REAL(kCodec, av_packet_free);
    real(pkt);
}

void av_packet_unref(AVPacket* pkt) {
    RACE_FFMPEG_REAL(kCodec, av_packet_unref);
    real(pkt);
}

AVFrame* av_frame_alloc(void) {
    RACE_FFMPEG_REAL(kUtil, av_frame_alloc);
    return real();
}

void av_frame_free(AVFrame** frame) {
    RACE_FFMPEG_REAL(kUtil, av_frame_free);
    real(frame);
}

int av_strerror(int errnum, char* errbuf, size_t errbuf_size) {
    RACE_FFMPEG_REAL(kUtil, av_strerror);
    return real(errnum, errbuf, errbuf_size);
}

struct SwsContext* sws_getContext(int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                                  enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                                  SwsFilter* dstFilter, const double* param) {
    RACE_FFMPEG_REAL(kScale, sws_getContext);
    return real(srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param);
}

int sws_scale(struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
              int srcSliceH, uint8_t* const dst[], const int dstStride[]) {
    RACE_FFMPEG_REAL(kScale, sws_scale);
    return real(c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}

// Impl's destructor calls this even with a null scaler, so an Open that fails on its very first
// step still looks this function up in libswscale.
void sws_freeContext(struct SwsContext* swsContext) {
    RACE_FFMPEG_REAL(kScale, sws_freeContext);
    real(swsContext);
}

} // extern "C"
// NOLINTEND
