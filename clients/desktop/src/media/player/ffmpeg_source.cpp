// The video source over FFmpeg. Each stream gets a demuxer of its own on the
// same file, so video and sound are read independently, as the player pulls
// them, with nothing queued between them. Built into the video module: only
// its entry point is visible outside.

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <span>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "media/player/convert.hpp"
#include "media/player/video_module.hpp"

namespace tegul::media {
namespace {

// The program's translation, lent when it opens the module; texts stay as
// written until then.
i18n::BorrowedTexts lent_texts;

// The literal passed in is the lookup key, so changing a text here also means changing its entry
// in the translations.
std::string tr(std::string_view text) { return lent_texts.tr(text); }

std::string fill_placeholders(std::string_view tmpl, std::initializer_list<i18n::Placeholder> pairs) {
  return lent_texts.fill_placeholders(tmpl, pairs);
}

// Only these demuxers and decoders ever see a file: playlists, concatenation
// lists and the image-sequence and network demuxers can make FFmpeg read
// other files or the network, so none of them is allowed.
constexpr const char* format_whitelist = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm";
// Used twice in open_stream, for the demuxer's probing and for the decoder itself. The names are
// those of decoders, not of formats: if FFmpeg's preferred decoder for a stream is not listed,
// opening it fails and the file is reported as not playable.
constexpr const char* codec_whitelist =
    "h264,hevc,vp8,vp9,libvpx,libvpx-vp9,av1,libdav1d,libaom-av1,mpeg4,aac,aac_fixed,mp3,mp3float,opus,libopus,"
    "vorbis,flac,alac,pcm_s16le,pcm_s16be,pcm_s24le,pcm_f32le";

// Gives both the text and the raw code, so a message can be traced whatever the language: on Linux
// AVERROR(EINVAL) is -22, shown as "Invalid argument (0xFFFFFFEA)".
std::string error_display(int code) {
  char message[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, message, sizeof message);
  const std::string hex = fmt::format("0x{:08X}", static_cast<std::uint32_t>(code));
  if (message[0] == '\0') return hex;
  return fmt::format("{} ({})", message, hex);
}

// Translates first and fills in {e} afterwards, as the lookup needs the text with its placeholder
// intact.
SourceError with_code(std::string_view text, int code) {
  return {fill_placeholders(tr(text), {{"e", error_display(code)}}), false};
}

SourceError open_error(int code) { return with_code("O Windows não conseguiu abrir este vídeo ({e}).", code); }

// Sets the flag that open_error and with_code leave false, which lets the receiver tell an
// unplayable file from a failure while reading it.
SourceError codec_error() {
  return {tr("Este arquivo não tem um vídeo que o Windows saiba reproduzir."), true};
}

// Stream ticks to nanoseconds: 45,000 ticks of 1/90,000 s give 500,000,000. An unknown or negative
// time becomes zero and one too large becomes the maximum. The long double avoids the overflow
// that multiplying in 64 bits could cause.
Duration to_duration(std::int64_t ts, AVRational base) {
  if (ts == AV_NOPTS_VALUE || ts <= 0) return Duration{0};
  const long double ns = static_cast<long double>(ts) * base.num * 1e9L / base.den;
  if (ns >= static_cast<long double>(std::numeric_limits<std::int64_t>::max())) return Duration::max();
  return Duration{static_cast<std::int64_t>(ns)};
}

// Most of FFmpeg's free calls take the pointer's address and null it; here that is the deleter's
// own parameter, so the unique_ptr is not disturbed.
struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwsCloser {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrCloser {
  void operator()(SwrContext* c) const { swr_free(&c); }
};

// One demuxer and decoder reading one stream of the file.
struct StreamReader {
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  std::unique_ptr<AVCodecContext, CodecCloser> codec;
  std::unique_ptr<AVPacket, PacketCloser> packet{av_packet_alloc()};
  // One frame reused for the whole stream: its data is valid only until the following call of
  // next.
  std::unique_ptr<AVFrame, FrameCloser> frame{av_frame_alloc()};
  int stream = -1;
  bool drained = false;  // the end of the file was handed to the decoder
  // In ticks of the stream's time base. frame_time subtracts it and seek adds it back, so callers
  // see times that begin at zero.
  std::int64_t start_time = 0;

  AVRational time_base() const { return format->streams[stream]->time_base; }

  // The next decoded frame into `frame`: 0, AVERROR_EOF or another error.
  int next() {
    // Asks the decoder before reading anything, because one packet can hold several frames and
    // some packets give none yet. Only when the decoder wants input does the loop read on, until a
    // frame, the end or an error comes out.
    for (;;) {
      int got = avcodec_receive_frame(codec.get(), frame.get());
      if (got != AVERROR(EAGAIN)) return got;
      // After the end was signalled nothing more may be sent, so a decoder still asking for input
      // counts as finished.
      if (drained) return AVERROR_EOF;
      const int read = av_read_frame(format.get(), packet.get());
      // Some inputs report the end as an I/O error, hence the second test. The null packet tells
      // the decoder to release the frames it holds back for reordering, and the loop goes round
      // again to collect them; without it the last frames would be lost.
      if (read == AVERROR_EOF || (read == AVERROR(EIO) && avio_feof(format->pb))) {
        avcodec_send_packet(codec.get(), nullptr);
        drained = true;
        continue;
      }
      if (read < 0) return read;
      if (packet->stream_index == stream) {
        const int sent = avcodec_send_packet(codec.get(), packet.get());
        // A packet the decoder rejects is logged and dropped, so damage in one place costs some
        // frames and not the rest of the video.
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
          spdlog::warn("[tegul::media::player] pacote descartado error={}", error_display(sent));
        }
      }
      // Runs for each packet read, used or not; without it the packet's buffer would not be
      // released before the next read.
      av_packet_unref(packet.get());
    }
  }

  // Prefers the decoder's best estimate, which covers files with missing or broken timestamps.
  // With ticks of 1/90,000 s, a frame at 1,800 in a stream starting at 900 gives 10 ms.
  Duration frame_time() const {
    std::int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts != AV_NOPTS_VALUE) ts -= start_time;
    return to_duration(ts, time_base());
  }

  // Lands on a keyframe at or before the position, since decoding can start only there. The frames
  // between that point and the position still come out of next, and read_frame skips them through
  // its `not_before`.
  int seek(Duration position) {
    const std::int64_t ts = av_rescale_q(position.count(), AVRational{1, 1'000'000'000}, time_base()) + start_time;
    const int done = av_seek_frame(format.get(), stream, ts, AVSEEK_FLAG_BACKWARD);
    if (done < 0) return done;
    // Old frames and the end-of-stream state must leave the decoder before it takes packets from
    // the new place. `drained` is cleared with them, or next would report the end at once after a
    // seek from the end of the file.
    avcodec_flush_buffers(codec.get());
    drained = false;
    return 0;
  }
};

// FFmpeg's own messages go to the log at debug level, never to the terminal.
void route_ffmpeg_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_callback([](void*, int level, const char* format, va_list args) {
      // FFmpeg's levels grow with detail, so this keeps warnings and worse. Testing before
      // formatting spares the work when debug logging is off.
      if (level > AV_LOG_WARNING || !spdlog::should_log(spdlog::level::debug)) return;
      char line[512];
      std::vsnprintf(line, sizeof line, format, args);
      std::string_view text(line);
      while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      spdlog::debug("[tegul::media::player] ffmpeg: {}", text);
    });
  });
}

// Opens the file for its first stream of `type`; none when it has no such
// stream. Every other stream is discarded by the demuxer.
tl::expected<std::optional<StreamReader>, SourceError> open_stream(const std::string& path, AVMediaType type) {
  route_ffmpeg_log();
  StreamReader r;
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) return tl::unexpected(SourceError{tr("O Windows não preparou o reprodutor."), false});
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", format_whitelist, 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "codec_whitelist", codec_whitelist, 0);
  av_dict_set(&options, "enable_drefs", "0", 0);
  // The prefix names the protocol outright, so a path containing a colon is not taken for some
  // other protocol's address.
  const std::string url = "file:" + path;
  // On failure this call frees the context itself, which is why `raw` goes to the reader's owner
  // only after success. The entries it did not use stay in the dictionary and are freed below.
  const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) {
    // A file that cannot be read is an error of its own; anything else means
    // no allowed demuxer takes the bytes: not a video this program plays.
    if (opened == AVERROR(ENOENT) || opened == AVERROR(EACCES) || opened == AVERROR(EIO) ||
        opened == AVERROR(EISDIR)) {
      return tl::unexpected(open_error(opened));
    }
    return tl::unexpected(codec_error());
  }
  r.format.reset(raw);
  // Reads ahead a little to fill in what the header leaves out, such as sizes and sample formats,
  // which the code below takes from codecpar.
  const int info = avformat_find_stream_info(raw, nullptr);
  if (info < 0) return tl::unexpected(open_error(info));
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    // Only the first match is kept: a second audio or video track is discarded like any other
    // stream, so av_read_frame does not return its packets.
    if (r.stream < 0 && raw->streams[i]->codecpar->codec_type == type) {
      r.stream = static_cast<int>(i);
    } else {
      raw->streams[i]->discard = AVDISCARD_ALL;
    }
  }
  // A missing stream is a value and not an error, because the callers differ: without video the
  // file is refused, without audio it plays silently.
  if (r.stream < 0) return std::optional<StreamReader>{};
  const AVCodecParameters* par = raw->streams[r.stream]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  if (!decoder) return tl::unexpected(codec_error());
  r.codec.reset(avcodec_alloc_context3(decoder));
  if (!r.codec) return tl::unexpected(SourceError{tr("O Windows não preparou o reprodutor."), false});
  if (avcodec_parameters_to_context(r.codec.get(), par) < 0) return tl::unexpected(codec_error());
  AVDictionary* codec_options = nullptr;
  av_dict_set(&codec_options, "codec_whitelist", codec_whitelist, 0);
  // Lets FFmpeg choose the number of decoding threads from the processor.
  av_dict_set(&codec_options, "threads", "auto", 0);
  const int ready = avcodec_open2(r.codec.get(), decoder, &codec_options);
  av_dict_free(&codec_options);
  if (ready < 0) return tl::unexpected(codec_error());
  // Without a known start the stream counts as beginning at tick zero.
  r.start_time = raw->streams[r.stream]->start_time != AV_NOPTS_VALUE ? raw->streams[r.stream]->start_time : 0;
  return std::optional<StreamReader>(std::move(r));
}

class FfmpegSource final : public VideoSource {
 public:
  FfmpegSource(StreamReader video, bool nv12) : video_(std::move(video)), nv12_(nv12) {
    // The container's duration is in microseconds; an unknown one becomes zero. The sizes below
    // come from the stream's header and hold until read_frame meets a frame of another size.
    duration = to_duration(video_.format->duration, AV_TIME_BASE_Q);
    const AVCodecParameters* par = video_.format->streams[video_.stream]->codecpar;
    display_width = static_cast<std::uint32_t>(std::max(par->width, 0));
    display_height = static_cast<std::uint32_t>(std::max(par->height, 0));
  }

  // Opens the file a second time, so sound and picture each keep a read position of their own. The
  // error is left empty because open_source only asks whether this worked.
  tl::expected<void, SourceError> configure_audio(const std::string& path, std::uint32_t rate) {
    auto opened = open_stream(path, AVMEDIA_TYPE_AUDIO);
    if (!opened || !*opened) return tl::unexpected(SourceError{});
    audio_ = std::move(**opened);
    rate_ = rate;
    return {};
  }

  FrameRead read_frame(Duration not_before) override {
    const int got = video_.next();
    if (got == AVERROR_EOF) return EndOfStream{};
    if (got < 0) return with_code("O Windows parou de ler o vídeo ({e}).", got);
    const AVFrame* f = video_.frame.get();
    // Size or format may change mid-stream, and the first frame always gets in here, as format_
    // starts at -1. The scaler was built for the old values, so it is dropped and made again on
    // demand.
    if (f->width != width_ || f->height != height_ || f->format != format_) {
      // Checked before the new size is stored and before any buffer is sized from it.
      if (f->width <= 0 || f->height <= 0 || std::uint32_t(f->width) > largest_video_side ||
          std::uint32_t(f->height) > largest_video_side) {
        return SourceError{tr("O tamanho deste vídeo não é suportado."), false};
      }
      width_ = f->width;
      height_ = f->height;
      format_ = f->format;
      display_width = static_cast<std::uint32_t>(width_);
      display_height = static_cast<std::uint32_t>(height_);
      scaler_.reset();
    }
    const Duration pts = video_.frame_time();
    // Skips before the pixels are converted, which keeps catching up after a seek cheap. It
    // returns after each skipped frame instead of looping, so the player regains control in
    // between.
    if (pts < not_before) return FrameSkipped{};
    auto pixels = nv12_ ? nv12_pixels(f) : rgb32_pixels(f);
    if (!pixels) return SourceError{fill_placeholders(tr("O Windows entregou um quadro inválido ({e})."),
                                                      {{"e", error_display(AVERROR(EINVAL))}}),
                                    false};
    return VideoFrame{std::move(*pixels), pts, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_)};
  }

  AudioRead read_audio() override {
    if (!has_audio || !audio_) return EndOfStream{};
    for (;;) {
      const int got = audio_->next();
      if (got == AVERROR_EOF) return EndOfStream{};
      if (got < 0) return with_code("O Windows parou de ler o vídeo ({e}).", got);
      const AVFrame* f = audio_->frame.get();
      // Checked for each frame, as the sound's rate, format or channels may change within one
      // file.
      if (!resampler_ready(f)) {
        return SourceError{fill_placeholders(tr("O Windows entregou um quadro inválido ({e})."),
                                             {{"e", error_display(AVERROR(EINVAL))}}),
                           false};
      }
      // An upper bound for this frame plus what the resampler still holds; the real count comes
      // from swr_convert. At 48,000 Hz, 1,024 input samples of 44,100 Hz make about 1,115.
      const int room = swr_get_out_samples(resampler_.get(), f->nb_samples);
      if (room <= 0) continue;
      AudioChunk chunk;
      chunk.timestamp = audio_->frame_time();
      chunk.samples.resize(std::size_t(room) * 2);
      auto* out = reinterpret_cast<std::uint8_t*>(chunk.samples.data());
      // Counts are per channel here, while the chunk stores two values per frame; hence the
      // doubling before and after.
      const int made = swr_convert(resampler_.get(), &out, room, const_cast<const std::uint8_t**>(f->extended_data),
                                   f->nb_samples);
      if (made < 0) return with_code("O Windows entregou um quadro inválido ({e}).", made);
      // The resampler may keep a short input for later; the loop then takes the next frame instead
      // of returning an empty chunk.
      if (made == 0) continue;
      chunk.samples.resize(std::size_t(made) * 2);
      return chunk;
    }
  }

  tl::expected<void, SourceError> seek(Duration position) override {
    // The frame kept from opening belongs to the start of the file and would show the wrong
    // picture after a jump.
    cached_frame.reset();
    // Each demuxer seeks by itself and may land at a different time, so the timestamps of frames
    // and chunks are what lines them up again. If the sound fails, the picture has already moved.
    if (const int done = video_.seek(position); done < 0) {
      return tl::unexpected(with_code("Não consegui avançar o vídeo ({e}).", done));
    }
    if (audio_) {
      if (const int done = audio_->seek(position); done < 0) {
        return tl::unexpected(with_code("Não consegui avançar o vídeo ({e}).", done));
      }
      // Drops samples from before the jump that are still inside the resampler; resampler_ready
      // builds a new one at the next frame.
      resampler_.reset();
    }
    return {};
  }

 private:
  std::optional<std::vector<std::uint8_t>> nv12_pixels(const AVFrame* f) {
    const std::size_t w = std::size_t(f->width), h = std::size_t(f->height);
    // Rounded up to even, so each chroma row holds whole U/V pairs: width 5 gives a pitch of 6 and
    // three pairs.
    const std::size_t pitch = (w + 1) & ~std::size_t(1);
    const std::size_t chroma_rows = (h + 1) / 2;
    buffer_.resize(pitch * (h + chroma_rows));
    std::uint8_t* luma = buffer_.data();
    std::uint8_t* chroma = buffer_.data() + pitch * h;
    // convert_nv12 assumes limited range, so only such frames are copied directly; an unspecified
    // range counts as limited. Full-range frames and other formats go through the scaler.
    const bool limited = f->color_range != AVCOL_RANGE_JPEG;
    if (f->format == AV_PIX_FMT_YUV420P && limited) {
      // Copied row by row because FFmpeg may pad its rows, making linesize larger than the width.
      for (std::size_t y = 0; y < h; ++y) std::memcpy(luma + y * pitch, f->data[0] + y * f->linesize[0], w);
      const std::size_t cw = (w + 1) / 2;
      for (std::size_t y = 0; y < chroma_rows; ++y) {
        const std::uint8_t* u = f->data[1] + y * f->linesize[1];
        const std::uint8_t* v = f->data[2] + y * f->linesize[2];
        std::uint8_t* uv = chroma + y * pitch;
        for (std::size_t x = 0; x < cw; ++x) {
          // Interleaves the two separate chroma planes into the U, V order that NV12 and
          // convert_nv12 expect.
          uv[2 * x] = u[x];
          uv[2 * x + 1] = v[x];
        }
      }
    } else if (f->format == AV_PIX_FMT_NV12 && limited) {
      for (std::size_t y = 0; y < h; ++y) std::memcpy(luma + y * pitch, f->data[0] + y * f->linesize[0], w);
      for (std::size_t y = 0; y < chroma_rows; ++y) {
        // Copies `pitch` bytes and not `w`: with an odd width the last V lies one byte past the
        // width.
        std::memcpy(chroma + y * pitch, f->data[1] + y * f->linesize[1], pitch);
      }
    } else {
      std::uint8_t* planes[4] = {luma, chroma, nullptr, nullptr};
      const int strides[4] = {int(pitch), int(pitch), 0, 0};
      if (!scale_to(f, AV_PIX_FMT_NV12, planes, strides)) return std::nullopt;
    }
    const VideoGeometry g{std::uint32_t(w), std::uint32_t(h), std::int32_t(pitch), 0, 0, std::uint32_t(w),
                          std::uint32_t(h)};
    return convert_nv12(nv12_layout(g, buffer_));
  }

  std::optional<std::vector<std::uint8_t>> rgb32_pixels(const AVFrame* f) {
    const std::size_t w = std::size_t(f->width), h = std::size_t(f->height);
    buffer_.resize(w * h * 4);
    std::uint8_t* planes[4] = {buffer_.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(w * 4), 0, 0, 0};
    // BGRA puts blue first in memory, the order copy_rgb32 reads; it swaps red and blue on the way
    // to the RGBA frame.
    if (!scale_to(f, AV_PIX_FMT_BGRA, planes, strides)) return std::nullopt;
    const VideoGeometry g{std::uint32_t(w), std::uint32_t(h), std::int32_t(w * 4), 0, 0, std::uint32_t(w),
                          std::uint32_t(h)};
    return copy_rgb32(g, buffer_);
  }

  // Changes only the pixel format, as source and target have the same size. The cached scaler fits
  // only one target, which holds because nv12_ is fixed when the source is made. Success means all
  // rows were written.
  bool scale_to(const AVFrame* f, AVPixelFormat target, std::uint8_t* const planes[4], const int strides[4]) {
    if (!scaler_) {
      scaler_.reset(sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                   target, SWS_BILINEAR, nullptr, nullptr, nullptr));
      if (!scaler_) return false;
    }
    return sws_scale(scaler_.get(), f->data, f->linesize, 0, f->height, planes, strides) == f->height;
  }

  bool resampler_ready(const AVFrame* f) {
    if (resampler_ && f->sample_rate == in_rate_ && f->format == in_format_ &&
        av_channel_layout_compare(&f->ch_layout, &in_layout_) == 0) {
      return true;
    }
    av_channel_layout_uninit(&in_layout_);
    // A file may give a channel count without saying which channel is which; the usual layout for
    // that count is then assumed, so two channels become left and right.
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&in_layout_, f->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&in_layout_, &f->ch_layout) < 0) {
      return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    // Converts to 16-bit stereo at rate_, so what reaches the player needs no further resampling.
    // After a failure no resampler is kept, so the next frame tries again from the start.
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, int(rate_), &in_layout_,
                            static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      resampler_.reset();
      return false;
    }
    resampler_.reset(swr);
    in_rate_ = f->sample_rate;
    in_format_ = f->format;
    // The layout compared next time is the frame's own, not the default.
    if (f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) return true;
    // An unspecified layout does not compare equal to the default one used above. Keeping the
    // default would rebuild the resampler at each frame and lose the samples it holds.
    av_channel_layout_uninit(&in_layout_);
    return av_channel_layout_copy(&in_layout_, &f->ch_layout) >= 0;
  }

  StreamReader video_;
  std::optional<StreamReader> audio_;
  bool nv12_ = true;
  int width_ = 0, height_ = 0, format_ = -1;
  // Scratch space reused from frame to frame by both pixel paths. The RGBA result is a new vector,
  // so a frame already handed out is not overwritten.
  std::vector<std::uint8_t> buffer_;
  std::unique_ptr<SwsContext, SwsCloser> scaler_;
  std::unique_ptr<SwrContext, SwrCloser> resampler_;
  std::uint32_t rate_ = 0;
  int in_rate_ = 0, in_format_ = -1;
  AVChannelLayout in_layout_{};

 public:
  // A channel layout can own memory, which its plain struct does not release by itself.
  ~FfmpegSource() override { av_channel_layout_uninit(&in_layout_); }
};

// One attempt with one output format.
tl::expected<std::unique_ptr<VideoSource>, SourceError> open_source(const std::string& path, bool want_audio,
                                                                         std::uint32_t device_rate, bool nv12) {
  auto video = open_stream(path, AVMEDIA_TYPE_VIDEO);
  if (!video) return tl::unexpected(video.error());
  if (!*video) return tl::unexpected(codec_error());
  auto source = std::make_unique<FfmpegSource>(std::move(**video), nv12);
  // Sound that was not asked for, has no device rate or cannot be opened only leaves has_audio
  // false; the video still opens.
  source->has_audio = want_audio && device_rate > 0 && source->configure_audio(path, device_rate).has_value();
  // Decoding one frame proves that this output format works before the source is handed out. The
  // frame is kept in cached_frame because reading it has moved the stream past it. A stream that
  // ends at once still opens, with no cached frame.
  auto first = source->read_frame(Duration{0});
  if (auto* error = std::get_if<SourceError>(&first)) return tl::unexpected(std::move(*error));
  if (auto* frame = std::get_if<VideoFrame>(&first)) source->cached_frame = std::move(*frame);
  return std::unique_ptr<VideoSource>(std::move(source));
}

// NV12 output first, RGB32 when that fails; the first attempt's error is the
// one reported.
tl::expected<std::unique_ptr<VideoSource>, SourceError> start_source(const std::string& path, bool want_audio,
                                                                     std::uint32_t device_rate) {
  auto first = open_source(path, want_audio, device_rate, true);
  if (first) return first;
  // Starts over with fresh demuxers and decoders, since the failed attempt's were destroyed along
  // with its source.
  auto second = open_source(path, want_audio, device_rate, false);
  if (second) return second;
  return first;
}

// For a preview: no sound, the NV12 path alone, and the frame that open_source already decoded.
// The source closes on return, so the frame is moved out of it.
tl::expected<VideoFrame, SourceError> first_frame(const std::string& path) {
  auto source = open_source(path, false, 0, true);
  if (!source) return tl::unexpected(source.error());
  if (!(*source)->cached_frame) return tl::unexpected(SourceError{tr("Não consegui gerar a prévia do vídeo."), false});
  return std::move(*(*source)->cached_frame);
}

// A constant with static storage, so the pointer given out below stays good for as long as the
// module is loaded.
constexpr VideoModule ffmpeg_module{video_module_version, start_source, first_frame};

}  // namespace
}  // namespace tegul::media

extern "C" __attribute__((visibility("default"))) const tegul::media::VideoModule* tegul_video_module(
    const tegul::i18n::LentTexts* texts) {
  // The texts are lent before the table is returned, so errors made through its functions already
  // come out translated.
  tegul::media::lent_texts.lend(texts);
  return &tegul::media::ffmpeg_module;
}
