/*
 * Runs call audio on a detached thread in 10 ms cycles, mixing remote voices for the speaker and
 * cleaning the microphone signal for the call. Copyable handles and the thread meet in one shared
 * block: settings and volumes go in under locks with version counters, test requests and voices
 * through bounded channels, and status comes back under its own lock. The core holds that block
 * only weakly and stops once the last handle is released. Device opening, mixing and processing
 * all happen inside a cycle, so they need no locks among themselves.
 */
#include "calls/audio_engine.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "i18n/tr.hpp"
#include "threads/names.hpp"

namespace tegul::calls {

using namespace std::chrono_literals;
using plat::rt::Instant;

namespace {

// Limits of the queues into and out of the audio thread. The microphone queue holds just two
// frames, so a slow reader cannot build up a long delay.
constexpr std::size_t request_capacity = 16;
constexpr std::size_t remote_capacity = 64;
constexpr std::size_t mic_capacity = 2;
constexpr std::size_t max_remote_samples = 4800;

// Caps both volumes at 100, since they are used as percentages and a larger value would amplify
// the signal.
settings::AudioSettings clamped(settings::AudioSettings s) {
  s.input_volume = std::min<std::uint8_t>(s.input_volume, 100);
  s.output_volume = std::min<std::uint8_t>(s.output_volume, 100);
  return s;
}

// Only echo cancellation and noise suppression follow the user's settings; the two options between
// them are always on.
ProcessorOptions processor_options(const settings::AudioSettings& s) {
  return {s.echo_cancellation, true, true, s.noise_suppression};
}

Instant minus(Instant at, plat::rt::Duration d) { return Instant{at.since_start - d}; }

}  // namespace

AudioEngine::AudioEngine(const AudioEngine& other) : shared_(other.shared_) {
  if (shared_) shared_->handles.fetch_add(1);
}

AudioEngine& AudioEngine::operator=(const AudioEngine& other) {
  if (this != &other) {
    release();
    shared_ = other.shared_;
    if (shared_) shared_->handles.fetch_add(1);
  }
  return *this;
}

// The count is not raised, because the other handle's share passes to this one. The emptied handle
// then has nothing to release.
AudioEngine& AudioEngine::operator=(AudioEngine&& other) noexcept {
  if (this != &other) {
    release();
    shared_ = std::move(other.shared_);
  }
  return *this;
}

AudioEngine::~AudioEngine() { release(); }

void AudioEngine::release() {
  // fetch_sub returns the count before the subtraction, so 1 means this was the last handle. The
  // thread sees the flag at its next cycle; nothing here waits for it.
  if (shared_ && shared_->handles.fetch_sub(1) == 1) shared_->stop.store(true);
  shared_.reset();
}

void AudioEngine::set_settings(const settings::AudioSettings& settings) {
  {
    std::lock_guard guard(shared_->settings_lock);
    shared_->settings = clamped(settings);
  }
  // The version is raised only after the new value is stored, so a cycle that sees the new number
  // also finds the new settings.
  shared_->settings_version.fetch_add(1);
}

void AudioEngine::set_volumes(VolumeMap volumes) {
  {
    std::lock_guard guard(shared_->volumes_lock);
    shared_->volumes = std::move(volumes);
  }
  shared_->volumes_version.fetch_add(1);
}

void AudioEngine::push_remote(const SourceKey& key, std::span<const std::int16_t> samples) {
  // Oversized blocks are dropped whole. A failed send is ignored too, so the caller loses that
  // audio instead of getting an error.
  if (samples.size() > max_remote_samples || !shared_->remote) return;
  auto sender = *shared_->remote;
  (void)sender.try_send(RemoteAudio{key, std::vector<std::int16_t>(samples.begin(), samples.end())});
}

AudioStatus AudioEngine::take_status() {
  std::lock_guard guard(shared_->status_lock);
  AudioStatus copy = shared_->status;
  // A notice is handed out once: the copy carries it and the shared one is cleared, while the
  // other fields stay for the next caller.
  shared_->status.notice.reset();
  return copy;
}

bool AudioEngine::request_test(AudioTest test) {
  if (!shared_->requests) return false;
  auto sender = *shared_->requests;
  return sender.try_send(test).has_value();
}

void AudioEngine::store_voice_flags(std::uint8_t flags) { shared_->voice_flags.store(flags); }

VolumeMap volume_map_from(const settings::Volumes& volumes) {
  VolumeMap out;
  for (const auto& [key, level] : volumes) {
    // A muted source becomes volume 0, which hides its stored percentage from the mixer.
    out[SourceKey{key.id, key.kind == settings::VolumeKind::stream}] = level.muted ? 0 : level.percent;
  }
  return out;
}

// The processor and converters are made from `env_`, so `env_` must be declared before them in the
// class. The last attempt is set 10 seconds back so that the first cycle may open devices at once.
AudioEngineCore::AudioEngineCore(std::weak_ptr<AudioShared> shared, EngineMode mode,
                                 plat::rt::Receiver<AudioTest> requests, plat::rt::Receiver<RemoteAudio> remote,
                                 plat::rt::Sender<VoiceFrame> mic_frames, EngineEnvironment env, Instant started)
    : shared_(std::move(shared)),
      mode_(mode),
      requests_(std::move(requests)),
      remote_(std::move(remote)),
      mic_frames_(std::move(mic_frames)),
      env_(std::move(env)),
      processor_(env_.processors(ProcessorOptions{})),
      capture_converter_(env_.converters()),
      playback_converter_(env_.converters()),
      last_attempt_(minus(started, 10s)) {}

AudioEngineCore::~AudioEngineCore() { close(); }

void AudioEngineCore::close() {
  input_.reset();
  output_.reset();
}

void AudioEngineCore::apply_settings(Instant now) {
  // The cycle that calls this already holds a strong reference, so the lock cannot come back
  // empty.
  auto shared = shared_.lock();
  std::uint64_t version = shared->settings_version.load();
  if (version != settings_seen_) {
    settings::AudioSettings copy;
    {
      std::lock_guard guard(shared->settings_lock);
      copy = shared->settings;
    }
    // The new copy is compared with the old settings before replacing them. Only a changed device
    // is closed, and its remembered error is cleared so that a failure of the new choice is
    // reported.
    if (copy.microphone != settings_.microphone) {
      input_.reset();
      input_failure_told_.reset();
    }
    if (copy.speaker != settings_.speaker) {
      output_.reset();
      output_failure_told_.reset();
    }
    if (copy.echo_cancellation != settings_.echo_cancellation ||
        copy.noise_suppression != settings_.noise_suppression) {
      processor_ = env_.processors(processor_options(copy));
    }
    settings_ = std::move(copy);
    // Lets step 9 try the devices in this same cycle instead of waiting out the 3 seconds.
    last_attempt_ = minus(now, 10s);
    settings_seen_ = version;
  }
  std::uint64_t volumes = shared->volumes_version.load();
  if (volumes != volumes_seen_) {
    VolumeMap copy;
    {
      std::lock_guard guard(shared->volumes_lock);
      copy = shared->volumes;
    }
    mixer_.set_volumes(std::move(copy));
    volumes_seen_ = volumes;
  }
}

namespace {

// A device open's outcome: the stream, or its error as the notice unless
// that error was the last one told; and the fall-back notice when another
// device than the chosen one opened.
template <typename Opened>
std::optional<Opened> opened_or_notice(tl::expected<Opened, DeviceError> opened,
                                       const std::optional<std::string>& chosen, std::string_view fallback,
                                       std::optional<std::string>& notice, std::optional<std::string>& told) {
  if (!opened) {
    std::string text = device_error_text(opened.error());
    // Retries come every few seconds, so an error equal to the last one told is not repeated.
    if (told != text) notice = told = std::move(text);
    return std::nullopt;
  }
  // Success forgets the old error, so the same failure later counts as news again.
  told.reset();
  if (chosen && opened->device_id != *chosen) notice = i18n::tr(fallback);
  return std::move(*opened);
}

}  // namespace

void AudioEngineCore::attempt_devices(bool want_input, bool want_output, const AudioShared& shared) {
  plat::audio::Host& host = *env_.host;
  // Devices already open are left alone. Stop is checked before each attempt, so a closing engine
  // does not begin another open.
  if (want_input && !input_ && !shared.stop.load()) {
    input_ = opened_or_notice(open_input_device(host, settings_.microphone), settings_.microphone,
                              "Microfone selecionado indisponível. Usando o padrão do sistema.", notice_,
                              input_failure_told_);
  }
  if (want_output && !output_ && !shared.stop.load()) {
    output_ = opened_or_notice(open_output_device(host, settings_.speaker), settings_.speaker,
                               "Saída selecionada indisponível. Usando o padrão do sistema.", notice_,
                               output_failure_told_);
  }
}

// Fills one playback frame. The test tone is heard even while deafened, but the mix is not; with
// neither, the frame is silence. At volume 50 the tone's peak of 1300 becomes 650.
void AudioEngineCore::play(bool tone, bool deafened, std::uint8_t volume) {
  const float v = static_cast<float>(std::min<std::uint8_t>(volume, 100));
  for (std::size_t n = 0; n < voice_frame; ++n) {
    float x = 0.0f;
    if (tone) {
      float phase = static_cast<float>(tone_phase_ + n);
      x = std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * phase / 48000.0f) * 1300.0f;
      if (!deafened) x += static_cast<float>(mix_[n]);
      x = x * v / 100.0f;
    } else if (!deafened) {
      x = static_cast<float>(mix_[n]) * v / 100.0f;
    }
    playback_[n] = static_cast<std::int16_t>(std::clamp(x, -32760.0f, 32760.0f));
  }
  // One second of a 440 Hz tone is a whole number of waves, so wrapping at 48000 samples causes no
  // click.
  tone_phase_ = (tone_phase_ + voice_frame) % 48000;
}

void AudioEngineCore::capture() {
  // Starts from silence, which is what remains when no device is open, too little audio is waiting
  // or the converted length is not one frame.
  capture_.fill(0);
  if (!input_) return;
  const std::uint32_t rate = input_->sample_rate;
  const std::size_t w = rate / 100;
  auto& ring = input_->ring;
  // Keeps at most three 10 ms blocks and drops the oldest, which bounds the delay: at 48000 Hz a
  // block is 480 samples, so no more than 1440 wait.
  if (ring.available() > 3 * w) ring.discard(ring.available() - 3 * w);
  if (w == 0 || ring.available() < w) return;
  read_buffer_.resize(w);
  std::size_t got = ring.pop(std::span(read_buffer_));
  capture_converter_->convert(std::span<const std::int16_t>(read_buffer_.data(), got), rate, 48000, converted_);
  if (converted_.size() == voice_frame) std::copy(converted_.begin(), converted_.end(), capture_.begin());
}

bool AudioEngineCore::cycle(Instant now) {
  // The strong reference lasts for the whole cycle, so the shared block cannot vanish midway even
  // if the last handle goes.
  auto shared = shared_.lock();
  if (!shared || shared->stop.load()) return false;

  // 2. The call's voice state.
  const std::uint8_t flags = shared->voice_flags.load();
  const bool muted = flags & voice_flag::muted;
  const bool deafened = flags & voice_flag::deafened;
  const bool mic_allowed = flags & voice_flag::mic_allowed;

  // 3. Test requests restart both windows and force a device attempt.
  while (auto test = requests_.try_recv()) {
    last_attempt_ = minus(now, 10s);
    if (test->mic) input_failure_told_.reset();
    if (test->tone) output_failure_told_.reset();
    // Each request sets both windows, so asking for only a tone also ends a running microphone
    // test.
    mic_until_ = test->mic ? std::optional(plat::rt::saturating_add(now, 5s)) : std::nullopt;
    tone_until_ = test->tone ? std::optional(plat::rt::saturating_add(now, 2s)) : std::nullopt;
  }
  // 4, 5. Settings and volumes.
  apply_settings(now);
  // 6. Remote voices.
  while (auto frame = remote_.try_recv()) mixer_.push(frame->key, frame->samples, now);

  // 7. What the devices are wanted for.
  const bool mic_test = mic_until_ && *mic_until_ > now;
  const bool tone = tone_until_ && *tone_until_ > now;
  const bool in_call = mode_ == EngineMode::in_call;
  const bool want_input = mic_test || (in_call && mic_allowed && !muted && !deafened);
  const bool want_output = tone || (in_call && !deafened);
  // Unwanted devices are closed before failures are checked, so losing one that nobody needs gives
  // no notice.
  if (!want_input) input_.reset();
  if (!want_output) output_.reset();

  // 8. Lost devices are closed and retried at once.
  const bool input_failed = input_ && input_->stream_failed->load();
  const bool output_failed = output_ && output_->stream_failed->load();
  // Three seconds back is just enough to pass the check in step 9, which cuts to whole seconds and
  // needs more than 2.
  if (input_failed || output_failed) last_attempt_ = minus(now, 3s);
  if (input_failed) {
    input_.reset();
    notice_ = i18n::tr("O microfone foi desconectado. Tentando o dispositivo padrão.");
  }
  if (output_failed) {
    output_.reset();
    notice_ = i18n::tr("A saída de áudio foi desconectada. Tentando o dispositivo padrão.");
  }

  // 9. Device attempts, at most every 3 s while a device is wanted.
  if (std::chrono::duration_cast<std::chrono::seconds>(now.since_start - last_attempt_.since_start).count() > 2) {
    last_attempt_ = now;
    attempt_devices(want_input, want_output, *shared);
  }

  // 10, 11. The mix and the playback frame.
  mixer_.mix(mix_, now);
  play(tone, deafened, settings_.output_volume);

  // 12, 13. The far end for the echo canceller, then the device.
  processor_->set_stream_delay_ms(30);
  // The processor is given exactly the frame that is played, after tone and volume, so it can
  // recognise that sound in the microphone. It must come before the microphone frame is processed.
  processor_->process_reverse(playback_);
  if (output_) {
    playback_converter_->convert(playback_, 48000, output_->sample_rate, converted_);
    output_->ring.push(std::span<const std::int16_t>(converted_));
  }

  // 14, 15, 16. The microphone frame, cleaned, at the input volume, measured.
  capture();
  processor_->process(capture_);
  const int input_volume = std::min<int>(settings_.input_volume, 100);
  int peak = 0;
  for (auto& s : capture_) {
    s = static_cast<std::int16_t>(s * input_volume / 100);
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  // Scales the peak to 0 to 1000: 16384 gives 500. It is measured after the input volume, so the
  // meter shows what the call would get.
  const auto level = static_cast<std::uint16_t>(std::min<std::int64_t>(std::int64_t{peak} * 1000 / 32768, 1000));

  // 18. The frame goes to the call only while the user may be heard.
  if (in_call && mic_allowed && !muted && !deafened && !shared->stop.load()) {
    (void)mic_frames_.try_send(VoiceFrame(capture_.begin(), capture_.end()));
  }

  // 17, 19. The status.
  {
    std::lock_guard guard(shared->status_lock);
    AudioStatus& status = shared->status;
    if (notice_) status.notice = std::move(notice_);
    status.overflow_resets = mixer_.overflow_resets();
    status.input_level = level;
    status.mic_test = mic_test;
    status.tone_test = tone;
    status.input_open = input_.has_value();
    status.output_open = output_.has_value();
  }
  // Moving from an optional leaves it holding a value, so without this reset an emptied notice
  // would be published again next cycle.
  notice_.reset();
  return true;
}

// Builds the handle, the microphone receiver and the core without starting a thread, so cycles can
// also be driven by hand with chosen times.
EngineParts audio_engine_parts(const settings::AudioSettings& settings, EngineMode mode, bool mic_allowed,
                               EngineEnvironment env, Instant started) {
  auto [request_tx, request_rx] = plat::rt::channel<AudioTest>(request_capacity);
  auto [remote_tx, remote_rx] = plat::rt::channel<RemoteAudio>(remote_capacity);
  auto [mic_tx, mic_rx] = plat::rt::channel<VoiceFrame>(mic_capacity);
  auto shared = std::make_shared<AudioShared>();
  shared->requests.emplace(std::move(request_tx));
  shared->remote.emplace(std::move(remote_tx));
  shared->settings = clamped(settings);
  shared->voice_flags.store(mic_allowed ? voice_flag::mic_allowed : 0);
  auto core = std::make_unique<AudioEngineCore>(shared, mode, std::move(request_rx), std::move(remote_rx),
                                                std::move(mic_tx), std::move(env), started);
  return EngineParts{AudioEngine(std::move(shared)), std::move(mic_rx), std::move(core)};
}

tl::expected<StartedEngine, std::string> audio_engine_start(const settings::AudioSettings& settings, EngineMode mode,
                                                            bool mic_allowed, EngineEnvironment env) {
  auto started = std::chrono::steady_clock::now();
  auto parts = audio_engine_parts(settings, mode, mic_allowed, std::move(env), Instant{});
  // Creating a thread throws when the system refuses one; the caller gets a readable error
  // instead.
  try {
    std::thread([core = std::move(parts.core), started]() mutable {
      plat::threads::name_current("tegul-audio");
      auto clock_now = [started] { return Instant{std::chrono::steady_clock::now() - started}; };
      auto next_tick = std::chrono::steady_clock::now();
      while (core->cycle(clock_now())) {
        // Ticks advance from the planned time, not from the end of the cycle, so small delays do
        // not add up. After a 30 ms delay the missed cycles run back to back; beyond 50 ms they
        // are skipped.
        next_tick += 10ms;
        auto now = std::chrono::steady_clock::now();
        if (next_tick + 50ms < now) next_tick = now;  // too late: drop the backlog
        std::this_thread::sleep_until(next_tick);
      }
      // Closes the devices on the thread that opened them.
      core->close();
    }).detach();
  } catch (const std::system_error&) {
    return tl::unexpected(i18n::tr("Não consegui iniciar o áudio."));
  }
  return StartedEngine{std::move(parts.engine), std::move(parts.mic_frames)};
}

}  // namespace tegul::calls
