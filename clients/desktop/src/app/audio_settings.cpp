/*
 * Carries edited voice settings to the audio that is running and saves those that belong in the
 * settings file. apply_audio_settings_change expects the chat screen's preferences to hold the
 * edit already: it passes them to the call and the test engine, flips a test if asked, then saves.
 * Opening the device interface returns early with a device list.
 */
#include "app/audio_settings.hpp"

#include <utility>

#include "app/calls.hpp"
#include "app/updates.hpp"
#include "calls/call_task.hpp"
#include "screens/chat/state.hpp"
#include "tasks/lists.hpp"

namespace tegul::app {

namespace {

constexpr std::uint8_t devices_opened = 0;
constexpr std::uint8_t mic_test = 13;
constexpr std::uint8_t tone_test = 14;
// Kinds 1, 2, 3, 6 to 12 and 15 are kept in the settings file.
constexpr std::uint32_t saved_kinds = 0x9FCF;

// The stand-alone engine of the tests, started on first use.
calls::AudioEngine* test_engine(App& app, chat::ChatState& chat) {
  // A started engine is kept and reused; a failed start leaves this empty, so the next test tries
  // again.
  if (app.audio_test) return &*app.audio_test;
  std::optional<calls::CallEnvironment> environment = call_environment_now();
  calls::EngineEnvironment audio = environment ? environment->audio : calls::EngineEnvironment{};
  auto started = calls::audio_engine_start(chat.prefs.audio, calls::EngineMode::settings_test, true, std::move(audio));
  if (!started) {
    chat.device_error = std::move(started.error());
    return nullptr;
  }
  app.audio_test = std::move(started->engine);
  return &*app.audio_test;
}

}  // namespace

void send_audio_settings(App& app) {
  const chat::ChatState* chat = chat_screen(app);
  if (!chat || !app.call) return;
  (void)calls::call_command_send(*app.call, calls::command::ApplySettings{chat->prefs.audio});
}

tk::Task<AppMessage> apply_audio_settings_change(App& app, const AudioSettingChange& change) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat) return {};
  if (change.kind == devices_opened) {
    if (app.call) (void)calls::call_command_send(*app.call, calls::command::ReportAudioStatus{true});
    return tasks::list_devices_task();
  }
  send_audio_settings(app);
  if (app.audio_test) app.audio_test->set_settings(chat->prefs.audio);
  if (change.kind == mic_test || change.kind == tone_test) {
    const calls::AudioStatus status = chat->audio_status.value_or(calls::AudioStatus{});
    // At most one flag is set. A microphone flip asks for {true, false}, or for {false, false}
    // when the status says that test already runs.
    const calls::AudioTest test{change.kind == mic_test && !status.mic_test, change.kind == tone_test && !status.tone_test};
    if (app.call) {
      (void)calls::call_command_send(*app.call, calls::command::RunAudioTest{test});
    } else if (app.audio_test || test.mic || test.tone) {
      if (calls::AudioEngine* engine = test_engine(app, *chat)) engine->request_test(test);
    }
  }
  // Shifting a 32-bit value by 32 or more is undefined, so the range is checked first. Kind 6 has
  // its bit set and is saved; kind 13 is not.
  if (change.kind >= 32 || !((saved_kinds >> change.kind) & 1)) return {};
  app.settings.audio = chat->prefs.audio;
  return save_settings_now(app);
}

}  // namespace tegul::app
