// The sound server connection: a threaded main loop, one context made again
// after the server went away, and the event fan-out to listeners.
#include <pulse/thread-mainloop.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "audio/pulse_detail.hpp"
#include "libs/system_library.hpp"

namespace plat::audio::pulse {

// Loads the client library once for the whole process. The outcome is remembered either way: after
// a failed load each later call gives null, even if the library has been installed meanwhile.
const Library *library() {
    static const Library *loaded = []() -> const Library * {
        static Library p;
        using libs::Symbol;
        // A function called through pa() needs its pair in this list, with the name matching the
        // pointer it fills. If opening fails, p is not handed out.
        const bool opened = libs::open_with("libpulse.so.0",
            Symbol{"pa_channel_map_init_extend", &p.channel_map_init_extend},
            Symbol{"pa_context_connect", &p.context_connect},
            Symbol{"pa_context_disconnect", &p.context_disconnect},
            Symbol{"pa_context_get_server_info", &p.context_get_server_info},
            Symbol{"pa_context_get_sink_info_by_index", &p.context_get_sink_info_by_index},
            Symbol{"pa_context_get_sink_info_by_name", &p.context_get_sink_info_by_name},
            Symbol{"pa_context_get_sink_info_list", &p.context_get_sink_info_list},
            Symbol{"pa_context_get_sink_input_info", &p.context_get_sink_input_info},
            Symbol{"pa_context_get_sink_input_info_list", &p.context_get_sink_input_info_list},
            Symbol{"pa_context_get_source_info_by_index", &p.context_get_source_info_by_index},
            Symbol{"pa_context_get_source_info_by_name", &p.context_get_source_info_by_name},
            Symbol{"pa_context_get_source_info_list", &p.context_get_source_info_list},
            Symbol{"pa_context_get_state", &p.context_get_state},
            Symbol{"pa_context_new_with_proplist", &p.context_new_with_proplist},
            Symbol{"pa_context_set_state_callback", &p.context_set_state_callback},
            Symbol{"pa_context_set_subscribe_callback", &p.context_set_subscribe_callback},
            Symbol{"pa_context_subscribe", &p.context_subscribe},
            Symbol{"pa_context_unref", &p.context_unref},
            Symbol{"pa_gettimeofday", &p.gettimeofday},
            Symbol{"pa_operation_cancel", &p.operation_cancel},
            Symbol{"pa_operation_get_state", &p.operation_get_state},
            Symbol{"pa_operation_unref", &p.operation_unref},
            Symbol{"pa_proplist_free", &p.proplist_free},
            Symbol{"pa_proplist_gets", &p.proplist_gets},
            Symbol{"pa_proplist_new", &p.proplist_new},
            Symbol{"pa_proplist_sets", &p.proplist_sets},
            Symbol{"pa_sample_spec_valid", &p.sample_spec_valid},
            Symbol{"pa_stream_begin_write", &p.stream_begin_write},
            Symbol{"pa_stream_cancel_write", &p.stream_cancel_write},
            Symbol{"pa_stream_connect_playback", &p.stream_connect_playback},
            Symbol{"pa_stream_connect_record", &p.stream_connect_record},
            Symbol{"pa_stream_cork", &p.stream_cork},
            Symbol{"pa_stream_disconnect", &p.stream_disconnect},
            Symbol{"pa_stream_drop", &p.stream_drop},
            Symbol{"pa_stream_get_device_name", &p.stream_get_device_name},
            Symbol{"pa_stream_get_state", &p.stream_get_state},
            Symbol{"pa_stream_is_corked", &p.stream_is_corked},
            Symbol{"pa_stream_new", &p.stream_new},
            Symbol{"pa_stream_peek", &p.stream_peek},
            Symbol{"pa_stream_readable_size", &p.stream_readable_size},
            Symbol{"pa_stream_set_monitor_stream", &p.stream_set_monitor_stream},
            Symbol{"pa_stream_set_read_callback", &p.stream_set_read_callback},
            Symbol{"pa_stream_set_state_callback", &p.stream_set_state_callback},
            Symbol{"pa_stream_set_write_callback", &p.stream_set_write_callback},
            Symbol{"pa_stream_unref", &p.stream_unref},
            Symbol{"pa_stream_write", &p.stream_write},
            Symbol{"pa_threaded_mainloop_free", &p.threaded_mainloop_free},
            Symbol{"pa_threaded_mainloop_get_api", &p.threaded_mainloop_get_api},
            Symbol{"pa_threaded_mainloop_lock", &p.threaded_mainloop_lock},
            Symbol{"pa_threaded_mainloop_new", &p.threaded_mainloop_new},
            Symbol{"pa_threaded_mainloop_set_name", &p.threaded_mainloop_set_name},
            Symbol{"pa_threaded_mainloop_signal", &p.threaded_mainloop_signal},
            Symbol{"pa_threaded_mainloop_start", &p.threaded_mainloop_start},
            Symbol{"pa_threaded_mainloop_stop", &p.threaded_mainloop_stop},
            Symbol{"pa_threaded_mainloop_unlock", &p.threaded_mainloop_unlock},
            Symbol{"pa_threaded_mainloop_wait", &p.threaded_mainloop_wait},
            Symbol{"pa_timeval_add", &p.timeval_add},
            Symbol{"pa_usec_to_bytes", &p.usec_to_bytes});
        return opened ? &p : nullptr;
    }();
    return loaded;
}

// Dereferences without a test, so it may be used only where library() is known to have succeeded.
// A Loop whose loop_ is not null is proof of that.
const Library &pa() { return *library(); }

// Without the client library there is no loop: every request then finds no
// server.
Loop::Loop(std::optional<std::string> server) : server_(std::move(server)) {
    if (library() == nullptr) {
        return;
    }
    loop_ = pa().threaded_mainloop_new();
    if (loop_ != nullptr) {
        pa().threaded_mainloop_set_name(loop_, "tegul-pulse");
        // A thread that does not start leaves the same state as a missing library: loop_ is null
        // and context_locked finds no server.
        if (pa().threaded_mainloop_start(loop_) < 0) {
            pa().threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }
}

Loop::~Loop() {
    if (loop_ == nullptr) {
        return;
    }
    {
        // The inner scope matters: the loop's thread needs the lock to finish, so stopping it with
        // the lock held would hang. The context goes before the loop, because it works through the
        // loop's API.
        Lock lock(*this);
        drop_context_locked();
    }
    pa().threaded_mainloop_stop(loop_);
    pa().threaded_mainloop_free(loop_);
}

void Loop::drop_context_locked() {
    if (ctx_ != nullptr) {
        // Disconnecting changes the context's state, so the callbacks are removed first and
        // neither signals nor events come from a context on its way out. Without a context the
        // call does nothing.
        pa().context_set_state_callback(ctx_, nullptr, nullptr);
        pa().context_set_subscribe_callback(ctx_, nullptr, nullptr);
        pa().context_disconnect(ctx_);
        pa().context_unref(ctx_);
        ctx_ = nullptr;
    }
}

// Gives a ready context, connecting anew if there is none or the old one has failed, and may block
// for about answer_wait. The pointer is borrowed: Loop keeps the reference, and
// drop_context_locked ends it.
pa_context *Loop::context_locked() {
    if (loop_ == nullptr) {
        return nullptr;
    }
    if (ctx_ != nullptr && pa().context_get_state(ctx_) == PA_CONTEXT_READY) {
        return ctx_;
    }
    drop_context_locked();
    pa_proplist *props = pa().proplist_new();
    pa().proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tegul");
    ctx_ = pa().context_new_with_proplist(pa().threaded_mainloop_get_api(loop_), "Tegul", props);
    // The context has taken its own copy of the properties, so the list is freed whether or not
    // the context was made.
    pa().proplist_free(props);
    if (ctx_ == nullptr) {
        return nullptr;
    }
    pa().context_set_state_callback(
        ctx_, [](pa_context *, void *self) { static_cast<Loop *>(self)->signal(); }, this);
    // Without a server name the library picks its default one. PA_CONTEXT_NOAUTOSPAWN keeps a mere
    // query from launching a sound server.
    if (pa().context_connect(ctx_, server_ ? server_->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        drop_context_locked();
        return nullptr;
    }
    auto deadline = std::chrono::steady_clock::now() + answer_wait;
    for (;;) {
        auto state = pa().context_get_state(ctx_);
        if (state == PA_CONTEXT_READY) {
            break;
        }
        // A refused connection ends the wait at once, a silent server at the deadline. Either way
        // the half-made context is dropped, so the next request starts afresh.
        if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() > deadline) {
            drop_context_locked();
            return nullptr;
        }
        timed_wait_locked(std::chrono::milliseconds(100));
    }
    // Subscriptions belong to a context and need a ready one, so they are renewed after each
    // reconnect. The listeners are kept in the Loop and carry over.
    pa().context_set_subscribe_callback(
        ctx_,
        [](pa_context *, pa_subscription_event_type_t type, uint32_t index, void *self) {
            static_cast<Loop *>(self)->dispatch_event(type, index);
        },
        this);
    auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                    PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK_INPUT);
    // Nobody waits for this answer. Releasing the reference does not cancel the request, and if it
    // fails the context still serves queries, just without events.
    if (pa_operation *op = pa().context_subscribe(ctx_, mask, nullptr, nullptr)) {
        pa().operation_unref(op);
    }
    return ctx_;
}

void Loop::timed_wait_locked(std::chrono::milliseconds ms) {
    // The loop wakes a waiter only by a signal; a timer keeps an answer that
    // never comes from holding the caller for ever.
    pa_mainloop_api *api = pa().threaded_mainloop_get_api(loop_);
    struct timeval tv;
    pa().gettimeofday(&tv);
    // The timer takes wall-clock time in microseconds: 100 ms become 100000.
    pa().timeval_add(&tv, static_cast<pa_usec_t>(ms.count()) * 1000);
    pa_time_event *ev = api->time_new(
        api, &tv,
        [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *loop) {
            pa().threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
        },
        loop_);
    // Gives up the lock while sleeping, so other threads and callbacks may change the Loop's state
    // meanwhile. Any signal ends the sleep, including one meant for another waiter, so callers
    // must test their condition again.
    pa().threaded_mainloop_wait(loop_);
    api->time_free(ev);
}

// Consumes the reference to `op` on every path and takes null as a request that could not be sent,
// so a call's result can be passed straight in. True means the server answered, not that it found
// what was asked for.
bool Loop::wait_locked(pa_operation *op) {
    if (op == nullptr) {
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + answer_wait;
    while (pa().operation_get_state(op) == PA_OPERATION_RUNNING) {
        // The context is tested each time because it may have been dropped or lost during the
        // sleep, and then no answer will come.
        if (std::chrono::steady_clock::now() > deadline || ctx_ == nullptr ||
            !PA_CONTEXT_IS_GOOD(pa().context_get_state(ctx_))) {
            // Cancelling also detaches the callback, which would otherwise write later into data
            // on the caller's stack.
            pa().operation_cancel(op);
            break;
        }
        timed_wait_locked(std::chrono::milliseconds(100));
    }
    bool done = pa().operation_get_state(op) == PA_OPERATION_DONE;
    pa().operation_unref(op);
    return done;
}

// With two holders the first call leaves 1 and keeps the context; the second reaches 0 and closes
// it. A later request simply connects again.
void Loop::let_go_locked() {
    if (holders_ > 0 && --holders_ == 0) {
        drop_context_locked();
    }
}

// Wakes all waiting threads, and each then checks its own condition. The 0 means the loop's thread
// does not pause until a waiter has reacted.
void Loop::signal() { pa().threaded_mainloop_signal(loop_, 0); }

int Loop::add_listener(Listener listener) {
    // Numbers go up and are not handed out again after a removal, so a stale id does not hit a
    // newer listener. Takes no lock itself: the caller must hold it, as events walk listeners_ on
    // the loop's thread.
    int id = ++next_listener_;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void Loop::remove_listener(int id) { listeners_.erase(id); }

void Loop::dispatch_event(pa_subscription_event_type_t type, uint32_t index) {
    // A listener may remove itself: walk a copy of the ids.
    std::vector<int> ids;
    for (auto &entry : listeners_) {
        ids.push_back(entry.first);
    }
    for (int id : ids) {
        // Looked up again because an earlier listener may have removed this one. A listener added
        // during the walk is not in ids and first hears the next event.
        auto it = listeners_.find(id);
        if (it != listeners_.end()) {
            it->second(type, index);
        }
    }
}

Lock::Lock(Loop &loop) : loop_(loop) {
    // Without a loop there is nothing to lock, and context_locked then gives null. Must not be
    // used on the loop's own thread, which includes every stream callback and listener.
    if (loop_.raw() != nullptr) {
        pa().threaded_mainloop_lock(loop_.raw());
    }
}
Lock::~Lock() {
    if (loop_.raw() != nullptr) {
        pa().threaded_mainloop_unlock(loop_.raw());
    }
}

void collect_sink(pa_context *, const pa_sink_info *info, int eol, void *data) {
    auto *c = static_cast<Collected *>(data);
    // Called once per item with eol 0, then once more without an item: positive at the end of the
    // list, negative on an error such as an unknown name. That last call leaves the items as they
    // are.
    if (eol == 0 && info != nullptr) {
        c->items.push_back({info->name ? info->name : "", info->description ? info->description : "",
                            info->sample_spec, info->index, false});
    }
    c->loop->signal();
}

void collect_source(pa_context *, const pa_source_info *info, int eol, void *data) {
    auto *c = static_cast<Collected *>(data);
    if (eol == 0 && info != nullptr) {
        // monitor_of_sink is PA_INVALID_INDEX for a real input; any other value marks the monitor
        // of a sink.
        c->items.push_back({info->name ? info->name : "", info->description ? info->description : "",
                            info->sample_spec, info->index, info->monitor_of_sink != PA_INVALID_INDEX});
    }
    c->loop->signal();
}

pa_buffer_attr low_latency(const pa_sample_spec &spec, bool playback) {
    constexpr auto any = static_cast<uint32_t>(-1);
    // All ones leaves a field to the server. Just the one that governs delay in the given
    // direction is set below.
    pa_buffer_attr attr{any, any, any, any, any};
    if (playback) {
        // Aims at 20 ms queued for playback, and 10 ms per fragment for recording. At 48000 Hz
        // with 2-byte stereo, 192000 bytes a second, that gives 3840 and 1920 bytes.
        attr.tlength = static_cast<uint32_t>(pa().usec_to_bytes(20'000, &spec));
    } else {
        attr.fragsize = static_cast<uint32_t>(pa().usec_to_bytes(10'000, &spec));
    }
    return attr;
}

// PulseHost::find_device takes this form apart again, so the two must change together.
std::string id_text(std::string_view name) { return std::string(host_name) + ":" + std::string(name); }

namespace {

// The parent of process `pid`, or 0 when it cannot be read.
std::int64_t parent_of(std::int64_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    auto close = text.rfind(')');
    // A process that has ended leaves no file to open, so the text is empty and the search ends
    // here.
    if (close == std::string::npos) {
        return 0;
    }
    // From "42 (a) b) S 7" the last parenthesis leaves " S 7", which reads as state S and parent
    // 7.
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    std::int64_t ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

} // namespace

// Climbs from pid through its parents and counts root itself as inside. If 30 is a child of 20 and
// 20 of 10, then root 10 is met on the third turn. The climb ends at 0, past the topmost process
// or at an unreadable one, and the limit of 64 stops it if parents change midway and form a
// circle.
bool in_process_tree(std::int64_t pid, std::int64_t root) {
    for (int depth = 0; depth < 64 && pid > 0; ++depth) {
        if (pid == root) {
            return true;
        }
        pid = parent_of(pid);
    }
    return false;
}

} // namespace plat::audio::pulse
