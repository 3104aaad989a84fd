/*
 * Captures what other programs play, or one window's program, and forwards it in fixed chunks from
 * a detached thread. The thread reports through a promise whether the capture opened, and
 * start_screen_audio waits for that before handing out the stop flag. After that the thread runs
 * until the flag is set or the receiver closes the channel.
 */
#include "calls/screen_sound.hpp"

#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "audio/ring_streams.hpp"
#include "i18n/tr.hpp"
#include "threads/names.hpp"

namespace tegul::calls {

using namespace std::chrono_literals;

// What does not fill a chunk stays in `pending` for the next call. With 500 samples waiting and
// 1000 arriving, one chunk of 960 leaves and 540 remain.
std::vector<SoundChunk> chunk_screen_audio(std::vector<std::int16_t>& pending, std::span<const std::int16_t> samples) {
  pending.insert(pending.end(), samples.begin(), samples.end());
  std::vector<SoundChunk> chunks;
  std::size_t used = 0;
  while (pending.size() - used >= sound_chunk_samples) {
    chunks.emplace_back(pending.begin() + static_cast<std::ptrdiff_t>(used),
                        pending.begin() + static_cast<std::ptrdiff_t>(used + sound_chunk_samples));
    used += sound_chunk_samples;
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
  return chunks;
}

tl::expected<std::shared_ptr<std::atomic<bool>>, std::string> start_screen_audio(
    std::shared_ptr<plat::audio::Host> host, WindowProcess window_process, ScreenSoundTarget target,
    plat::rt::Sender<SoundChunk> chunks) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // Shared with the thread, which may still answer after the caller has given up waiting.
  auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answered = answer->get_future();
  try {
    plat::threads::start("tegul-screen-audio", [host, window_process, target, chunks = std::move(chunks), stop,
                                                answer]() mutable {
      plat::audio::ProcessFilter filter{::getpid(), false};  // a screen: everything but us
      if (target.window) {
        auto pid = window_process ? window_process(target.window_id) : std::nullopt;
        if (!pid || *pid <= 0) {
          answer->set_value(i18n::tr("A janela escolhida não está mais aberta."));
          return;
        }
        filter = {*pid, true};
      }
      auto capture = plat::audio::open_app_capture(*host, filter, 2, 48000, 9600);
      if (!capture) {
        answer->set_value(i18n::tr("Não consegui iniciar o som da tela."));
        return;
      }
      answer->set_value(std::nullopt);
      std::vector<std::int16_t> pending, read(9600 * 2);
      while (!stop->load()) {
        std::size_t got = capture->ring.pop(std::span(read));
        for (auto& chunk : chunk_screen_audio(pending, std::span<const std::int16_t>(read.data(), got))) {
          // Never waits: when the channel is full the chunk is dropped, so a slow receiver loses
          // sound instead of delaying it.
          auto sent = chunks.try_send(std::move(chunk));
          if (!sent && sent.error().reason == plat::rt::SendFailure::closed) return;  // nobody forwards any more
        }
        if (got == 0) std::this_thread::sleep_for(10ms);
      }
    }).detach();
  } catch (const std::system_error&) {
    return tl::unexpected(i18n::tr("Não consegui iniciar o som da tela."));
  }
  if (answered.wait_for(5s) != std::future_status::ready) {
    // If the capture opens after all, the thread finds the flag set at its first check and ends.
    stop->store(true);
    return tl::unexpected(i18n::tr("O som da tela não respondeu."));
  }
  if (auto failed = answered.get()) {
    stop->store(true);
    return tl::unexpected(*failed);
  }
  return stop;
}

}  // namespace tegul::calls
