/*
 * Compares at each pass whether a ring is wanted with the handle in app.ringtone, and starts or
 * stops the sound on a difference.
 */
#include "app/ringing.hpp"

#include <utility>

#include "audio/audio.hpp"
#include "screens/chat/state.hpp"

namespace tegul::app {

namespace {

bool ring_wanted(const App& app) {
  const chat::ChatState* chat = chat_screen(app);
  return chat && chat->ringing_call && !chat->ringing_call->handled && !app.call &&
         chat->own_status != chat::OwnStatus::do_not_disturb && !chat->prefs.tray.mute_notifications;
}

std::optional<calls::RingtoneHandle> start_ring(const App& app, std::optional<std::string> device,
                                                std::uint8_t volume) {
  if (app.ringtone_start) return app.ringtone_start(std::move(device), volume);
  return calls::ringtone_start_unchecked(plat::audio::default_host(), std::move(device), volume);
}

}  // namespace

void ringing_pass(App& app) {
  if (!ring_wanted(app)) {
    if (app.ringtone) app.ringtone->stop();
    app.ringtone.reset();
    // Forgetting the failure here lets the next wanted ring try again.
    app.ringtone_failed = false;
    return;
  }
  if (app.ringtone || app.ringtone_failed) return;
  // ring_wanted has already found the chat screen, so the pointer is not null. Speaker and volume
  // are read only when a ring starts.
  const settings::AudioSettings& audio = chat_screen(app)->prefs.audio;
  app.ringtone = start_ring(app, audio.speaker, audio.output_volume);
  app.ringtone_failed = !app.ringtone;
}

}  // namespace tegul::app
