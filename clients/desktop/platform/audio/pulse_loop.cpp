// The sound server connection: a threaded main loop, one context made again
// after the server went away, and the event fan-out to listeners.
#include <pulse/thread-mainloop.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "audio/pulse_detail.hpp"

namespace plat::audio::pulse {

Loop::Loop(std::optional<std::string> server) : server_(std::move(server)) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ != nullptr) {
        pa_threaded_mainloop_set_name(loop_, "tegul-pulse");
        if (pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }
}

Loop::~Loop() {
    if (loop_ == nullptr) {
        return;
    }
    {
        Lock lock(*this);
        drop_context_locked();
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void Loop::drop_context_locked() {
    if (ctx_ != nullptr) {
        pa_context_set_state_callback(ctx_, nullptr, nullptr);
        pa_context_set_subscribe_callback(ctx_, nullptr, nullptr);
        pa_context_disconnect(ctx_);
        pa_context_unref(ctx_);
        ctx_ = nullptr;
    }
}

pa_context *Loop::context_locked() {
    if (loop_ == nullptr) {
        return nullptr;
    }
    if (ctx_ != nullptr && pa_context_get_state(ctx_) == PA_CONTEXT_READY) {
        return ctx_;
    }
    drop_context_locked();
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tegul");
    ctx_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Tegul", props);
    pa_proplist_free(props);
    if (ctx_ == nullptr) {
        return nullptr;
    }
    pa_context_set_state_callback(
        ctx_, [](pa_context *, void *self) { static_cast<Loop *>(self)->signal(); }, this);
    if (pa_context_connect(ctx_, server_ ? server_->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        drop_context_locked();
        return nullptr;
    }
    auto deadline = std::chrono::steady_clock::now() + answer_wait;
    for (;;) {
        auto state = pa_context_get_state(ctx_);
        if (state == PA_CONTEXT_READY) {
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() > deadline) {
            drop_context_locked();
            return nullptr;
        }
        timed_wait_locked(std::chrono::milliseconds(100));
    }
    pa_context_set_subscribe_callback(
        ctx_,
        [](pa_context *, pa_subscription_event_type_t type, uint32_t index, void *self) {
            static_cast<Loop *>(self)->dispatch_event(type, index);
        },
        this);
    auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                    PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK_INPUT);
    if (pa_operation *op = pa_context_subscribe(ctx_, mask, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
    return ctx_;
}

void Loop::timed_wait_locked(std::chrono::milliseconds ms) {
    // The loop wakes a waiter only by a signal; a timer keeps an answer that
    // never comes from holding the caller for ever.
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop_);
    struct timeval tv;
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, static_cast<pa_usec_t>(ms.count()) * 1000);
    pa_time_event *ev = api->time_new(
        api, &tv,
        [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
        },
        loop_);
    pa_threaded_mainloop_wait(loop_);
    api->time_free(ev);
}

bool Loop::wait_locked(pa_operation *op) {
    if (op == nullptr) {
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + answer_wait;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        if (std::chrono::steady_clock::now() > deadline || ctx_ == nullptr ||
            !PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx_))) {
            pa_operation_cancel(op);
            break;
        }
        timed_wait_locked(std::chrono::milliseconds(100));
    }
    bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
}

void Loop::let_go_locked() {
    if (holders_ > 0 && --holders_ == 0) {
        drop_context_locked();
    }
}

void Loop::signal() { pa_threaded_mainloop_signal(loop_, 0); }

int Loop::add_listener(Listener listener) {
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
        auto it = listeners_.find(id);
        if (it != listeners_.end()) {
            it->second(type, index);
        }
    }
}

Lock::Lock(Loop &loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_.raw()); }
Lock::~Lock() { pa_threaded_mainloop_unlock(loop_.raw()); }

void collect_sink(pa_context *, const pa_sink_info *info, int eol, void *data) {
    auto *c = static_cast<Collected *>(data);
    if (eol == 0 && info != nullptr) {
        c->items.push_back({info->name ? info->name : "", info->description ? info->description : "",
                            info->sample_spec, info->index, false});
    }
    c->loop->signal();
}

void collect_source(pa_context *, const pa_source_info *info, int eol, void *data) {
    auto *c = static_cast<Collected *>(data);
    if (eol == 0 && info != nullptr) {
        c->items.push_back({info->name ? info->name : "", info->description ? info->description : "",
                            info->sample_spec, info->index, info->monitor_of_sink != PA_INVALID_INDEX});
    }
    c->loop->signal();
}

pa_buffer_attr low_latency(const pa_sample_spec &spec, bool playback) {
    constexpr auto any = static_cast<uint32_t>(-1);
    pa_buffer_attr attr{any, any, any, any, any};
    if (playback) {
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(20'000, &spec));
    } else {
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10'000, &spec));
    }
    return attr;
}

std::string id_text(std::string_view name) { return std::string(host_name) + ":" + std::string(name); }

namespace {

// The parent of process `pid`, or 0 when it cannot be read.
std::int64_t parent_of(std::int64_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    auto close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    std::int64_t ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

} // namespace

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
