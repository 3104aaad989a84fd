#pragma once
// Inside the sound server host: the client library's threaded main loop with
// its one connection, and the pieces the host's files share.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio.hpp"

namespace plat::audio::pulse {

inline constexpr std::string_view host_name = "pulse";

// The functions of the client library the host calls. The library (with the
// codec libraries it brings) is opened when the first host connects, not at
// start.
struct Library {
    decltype(&::pa_channel_map_init_extend) channel_map_init_extend = nullptr;
    decltype(&::pa_context_connect) context_connect = nullptr;
    decltype(&::pa_context_disconnect) context_disconnect = nullptr;
    decltype(&::pa_context_get_server_info) context_get_server_info = nullptr;
    decltype(&::pa_context_get_sink_info_by_index) context_get_sink_info_by_index = nullptr;
    decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name = nullptr;
    decltype(&::pa_context_get_sink_info_list) context_get_sink_info_list = nullptr;
    decltype(&::pa_context_get_sink_input_info) context_get_sink_input_info = nullptr;
    decltype(&::pa_context_get_sink_input_info_list) context_get_sink_input_info_list = nullptr;
    decltype(&::pa_context_get_source_info_by_index) context_get_source_info_by_index = nullptr;
    decltype(&::pa_context_get_source_info_by_name) context_get_source_info_by_name = nullptr;
    decltype(&::pa_context_get_source_info_list) context_get_source_info_list = nullptr;
    decltype(&::pa_context_get_state) context_get_state = nullptr;
    decltype(&::pa_context_new_with_proplist) context_new_with_proplist = nullptr;
    decltype(&::pa_context_set_state_callback) context_set_state_callback = nullptr;
    decltype(&::pa_context_set_subscribe_callback) context_set_subscribe_callback = nullptr;
    decltype(&::pa_context_subscribe) context_subscribe = nullptr;
    decltype(&::pa_context_unref) context_unref = nullptr;
    decltype(&::pa_gettimeofday) gettimeofday = nullptr;
    decltype(&::pa_operation_cancel) operation_cancel = nullptr;
    decltype(&::pa_operation_get_state) operation_get_state = nullptr;
    decltype(&::pa_operation_unref) operation_unref = nullptr;
    decltype(&::pa_proplist_free) proplist_free = nullptr;
    decltype(&::pa_proplist_gets) proplist_gets = nullptr;
    decltype(&::pa_proplist_new) proplist_new = nullptr;
    decltype(&::pa_proplist_sets) proplist_sets = nullptr;
    decltype(&::pa_sample_spec_valid) sample_spec_valid = nullptr;
    decltype(&::pa_stream_begin_write) stream_begin_write = nullptr;
    decltype(&::pa_stream_cancel_write) stream_cancel_write = nullptr;
    decltype(&::pa_stream_connect_playback) stream_connect_playback = nullptr;
    decltype(&::pa_stream_connect_record) stream_connect_record = nullptr;
    decltype(&::pa_stream_cork) stream_cork = nullptr;
    decltype(&::pa_stream_disconnect) stream_disconnect = nullptr;
    decltype(&::pa_stream_drop) stream_drop = nullptr;
    decltype(&::pa_stream_get_device_name) stream_get_device_name = nullptr;
    decltype(&::pa_stream_get_state) stream_get_state = nullptr;
    decltype(&::pa_stream_is_corked) stream_is_corked = nullptr;
    decltype(&::pa_stream_new) stream_new = nullptr;
    decltype(&::pa_stream_peek) stream_peek = nullptr;
    decltype(&::pa_stream_readable_size) stream_readable_size = nullptr;
    decltype(&::pa_stream_set_monitor_stream) stream_set_monitor_stream = nullptr;
    decltype(&::pa_stream_set_read_callback) stream_set_read_callback = nullptr;
    decltype(&::pa_stream_set_state_callback) stream_set_state_callback = nullptr;
    decltype(&::pa_stream_set_write_callback) stream_set_write_callback = nullptr;
    decltype(&::pa_stream_unref) stream_unref = nullptr;
    decltype(&::pa_stream_write) stream_write = nullptr;
    decltype(&::pa_threaded_mainloop_free) threaded_mainloop_free = nullptr;
    decltype(&::pa_threaded_mainloop_get_api) threaded_mainloop_get_api = nullptr;
    decltype(&::pa_threaded_mainloop_lock) threaded_mainloop_lock = nullptr;
    decltype(&::pa_threaded_mainloop_new) threaded_mainloop_new = nullptr;
    decltype(&::pa_threaded_mainloop_set_name) threaded_mainloop_set_name = nullptr;
    decltype(&::pa_threaded_mainloop_signal) threaded_mainloop_signal = nullptr;
    decltype(&::pa_threaded_mainloop_start) threaded_mainloop_start = nullptr;
    decltype(&::pa_threaded_mainloop_stop) threaded_mainloop_stop = nullptr;
    decltype(&::pa_threaded_mainloop_unlock) threaded_mainloop_unlock = nullptr;
    decltype(&::pa_threaded_mainloop_wait) threaded_mainloop_wait = nullptr;
    decltype(&::pa_timeval_add) timeval_add = nullptr;
    decltype(&::pa_usec_to_bytes) usec_to_bytes = nullptr;
};

// Opened on the first call; none, with the reason logged, when it cannot be.
const Library *library();
// Past a check that library() opened: only code running on a loop made with
// the library calls it.
const Library &pa();
// How long one request to the server may take.
inline constexpr auto answer_wait = std::chrono::seconds(3);

// The main loop thread and the connection to the server, made again after
// the server went away. Everything here but the constructor and destructor
// runs with the loop locked (Lock).
class Loop {
public:
    explicit Loop(std::optional<std::string> server);
    ~Loop();
    Loop(const Loop &) = delete;
    Loop &operator=(const Loop &) = delete;

    pa_threaded_mainloop *raw() const { return loop_; }

    // The ready connection, connecting first when there is none; nullptr
    // when no server answers.
    pa_context *context_locked();
    // Waits for an operation to finish (false when it failed, was cancelled
    // or took too long) and releases it.
    bool wait_locked(pa_operation *op);
    // Waits for a signal, at most `ms`.
    void timed_wait_locked(std::chrono::milliseconds ms);
    // Wakes the waiting caller; called from the loop thread.
    void signal();

    // Server events (devices, programs) go to every listener, on the loop thread.
    using Listener = std::function<void(pa_subscription_event_type_t, uint32_t)>;
    int add_listener(Listener listener);
    void remove_listener(int id);

    // Streams, captures and watches hold the connection while they are open.
    // When the last of them lets go, the connection closes, and with it the
    // memory the server shares with the process; the next request opens it
    // again.
    void hold_locked() { ++holders_; }
    void let_go_locked();

private:
    void drop_context_locked();
    void dispatch_event(pa_subscription_event_type_t type, uint32_t index);

    std::optional<std::string> server_;
    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *ctx_ = nullptr;
    std::map<int, Listener> listeners_;
    int next_listener_ = 0;
    std::size_t holders_ = 0;
};

// Holds the loop's lock (it may be taken again by the same thread).
class Lock {
public:
    explicit Lock(Loop &loop);
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    Loop &loop_;
};

// A sink or a source as the server describes it.
struct DeviceDetails {
    std::string name;
    std::string description;
    pa_sample_spec spec{};
    std::uint32_t index = PA_INVALID_INDEX;
    bool monitor = false; // a source that records an output
};

// Answers of one info query; pass with the collectors below.
struct Collected {
    Loop *loop = nullptr;
    std::vector<DeviceDetails> items;
};
void collect_sink(pa_context *, const pa_sink_info *info, int eol, void *collected);
void collect_source(pa_context *, const pa_source_info *info, int eol, void *collected);

// Buffer sizes that keep a voice stream's latency near 20 ms.
pa_buffer_attr low_latency(const pa_sample_spec &spec, bool playback);

std::string id_text(std::string_view name);

tl::expected<std::unique_ptr<Stream>, Error> make_app_capture(std::shared_ptr<Loop> loop, const ProcessFilter &filter,
                                                              const StreamConfig &config, InputCallback on_input,
                                                              ErrorCallback on_error);
std::unique_ptr<Watch> make_watch(std::shared_ptr<Loop> loop, std::function<void(const DeviceEvent &)> on_event);

// Whether process `pid` is `root` or one of its descendants.
bool in_process_tree(std::int64_t pid, std::int64_t root);

} // namespace plat::audio::pulse
