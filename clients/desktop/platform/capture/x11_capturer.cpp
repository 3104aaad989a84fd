// Screens and windows of the X server, read with XCB: the whole screen from
// its root window, a window through the composite extension when the server
// has it (so covered parts are right too), else straight from the window.
// Where the server shares memory with us, every frame of a share is written
// into one segment kept for the capturer's life, rather than sent over the
// connection into a new buffer each time.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "capture/desktop.hpp"
#include "libs/system_library.hpp"

namespace plat::capture {

namespace {

// The composite extension's functions. Its library is opened with the first
// capturer, not at start; XCB itself is loaded with the toolkit.
struct Composite {
    xcb_extension_t *id = nullptr;
    decltype(&::xcb_composite_redirect_window) redirect_window = nullptr;
    decltype(&::xcb_composite_unredirect_window) unredirect_window = nullptr;
    decltype(&::xcb_composite_name_window_pixmap) name_window_pixmap = nullptr;
};

// Opened with the first capturer; none when it cannot be, and windows are
// then read straight, as on a server without the extension.
const Composite *composite_library() {
    static const Composite *loaded = []() -> const Composite * {
        static Composite x;
        using libs::Symbol;
        const bool opened = libs::open_with(
            "libxcb-composite.so.0", Symbol{"xcb_composite_id", &x.id},
            Symbol{"xcb_composite_redirect_window", &x.redirect_window},
            Symbol{"xcb_composite_unredirect_window", &x.unredirect_window},
            Symbol{"xcb_composite_name_window_pixmap", &x.name_window_pixmap});
        return opened ? &x : nullptr;
    }();
    return loaded;
}

// Past the capturer's check that the library opened.
const Composite &composite() { return *composite_library(); }

template <typename T>
struct Freed {
    T *p;
    ~Freed() { std::free(p); }
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    Freed<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr)};
    return r ? r->atom : XCB_ATOM_NONE;
}

std::string property_text(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) {
        return {};
    }
    Freed<xcb_get_property_reply_t> r{
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr)};
    if (!r || r->type == XCB_ATOM_NONE) {
        return {};
    }
    auto *value = static_cast<const char *>(xcb_get_property_value(r.p));
    return std::string(value, static_cast<std::size_t>(xcb_get_property_value_length(r.p)));
}

// A segment of memory shared with the X server, attached on both sides.
// Made private to this process's user and marked for removal at once, so it
// goes when both sides let go of it, even if the process ends abruptly.
class SharedSegment {
public:
    SharedSegment(xcb_connection_t *c, std::size_t size) : c_(c) {
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0) {
            return;
        }
        void *at = shmat(id, nullptr, 0);
        if (at != reinterpret_cast<void *>(-1)) {
            seg_ = xcb_generate_id(c_);
            Freed<xcb_generic_error_t> refused{xcb_request_check(c_, xcb_shm_attach_checked(c_, seg_, id, 0))};
            if (refused) {
                shmdt(at);
                seg_ = 0;
            } else {
                data_ = static_cast<std::uint8_t *>(at);
                size_ = size;
            }
        }
        shmctl(id, IPC_RMID, nullptr);
    }
    ~SharedSegment() {
        if (data_ != nullptr) {
            xcb_shm_detach(c_, seg_);
            xcb_flush(c_);
            shmdt(data_);
        }
    }
    SharedSegment(const SharedSegment &) = delete;
    SharedSegment &operator=(const SharedSegment &) = delete;
    bool attached() const { return data_ != nullptr; }
    xcb_shm_seg_t id() const { return seg_; }
    std::uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    xcb_connection_t *c_;
    xcb_shm_seg_t seg_ = 0;
    std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
};

class X11Capturer final : public DesktopCapturer {
public:
    X11Capturer(xcb_connection_t *c, SourceKind kind, bool share) : c_(c), kind_(kind), share_(share) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_query_extension_reply_t *ext =
            share_ && composite_library() != nullptr ? xcb_get_extension_data(c_, composite().id) : nullptr;
        composite_ = ext != nullptr && ext->present;
        // A share reads frame after frame into its segment; a preview reads one.
        const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c_, &xcb_shm_id);
        shared_ = share_ && shm != nullptr && shm->present;
    }
    ~X11Capturer() override {
        if (redirected_ != 0) {
            composite().unredirect_window(c_, redirected_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        }
        segment_.reset();
        xcb_disconnect(c_);
    }

    std::vector<Source> sources() override {
        std::vector<Source> out;
        if (kind_ == SourceKind::screen) {
            for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem; xcb_screen_next(&it)) {
                out.push_back({it.data->root, {}});
            }
            return out;
        }
        for (xcb_window_t w : windows()) {
            std::string title = property_text(c_, w, atom(c_, "_NET_WM_NAME"), atom(c_, "UTF8_STRING"));
            if (title.empty()) {
                title = property_text(c_, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            }
            if (!title.empty()) {
                out.push_back({w, title});
            }
        }
        return out;
    }

    bool select(std::uint64_t id) override {
        for (const auto &s : sources()) {
            if (s.id == id) {
                selected_ = static_cast<xcb_window_t>(id);
                return true;
            }
        }
        return false;
    }

    void start(std::function<void(const Frame *)> on_frame) override {
        on_frame_ = std::move(on_frame);
        if (composite_ && kind_ == SourceKind::window && selected_ != 0) {
            composite().redirect_window(c_, selected_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            redirected_ = selected_;
        }
    }

    void capture_frame() override {
        if (!on_frame_) {
            return;
        }
        xcb_drawable_t drawable = selected_;
        xcb_pixmap_t pixmap = 0;
        Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c_, xcb_get_geometry(c_, selected_), nullptr)};
        if (!geometry || geometry->width == 0 || geometry->height == 0) {
            on_frame_(nullptr);
            return;
        }
        if (redirected_ != 0) {
            pixmap = xcb_generate_id(c_);
            composite().name_window_pixmap(c_, selected_, pixmap);
            drawable = pixmap;
        }
        std::uint8_t *data = nullptr;
        std::size_t length = 0;
        Freed<xcb_get_image_reply_t> image{nullptr};
        if (!read_shared(drawable, geometry->width, geometry->height, data, length)) {
            image.p = xcb_get_image_reply(
                c_,
                xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, geometry->width, geometry->height, ~0u),
                nullptr);
            if (image && image->depth >= 24) {
                data = xcb_get_image_data(image.p);
                length = static_cast<std::size_t>(xcb_get_image_data_length(image.p));
            }
        }
        if (pixmap != 0) {
            xcb_free_pixmap(c_, pixmap);
        }
        if (data == nullptr) {
            on_frame_(nullptr);
            return;
        }
        std::uint32_t stride = static_cast<std::uint32_t>(length / geometry->height);
        if (stride < 4u * geometry->width) {
            on_frame_(nullptr);
            return;
        }
        // The X server leaves the fourth byte undefined: make it opaque.
        for (std::uint32_t y = 0; y < geometry->height; ++y) {
            for (std::uint32_t x = 0; x < geometry->width; ++x) {
                data[y * stride + x * 4 + 3] = 255;
            }
        }
        Frame frame{data, length, stride, geometry->width, geometry->height};
        on_frame_(&frame);
    }

private:
    // Reads the drawable into the shared segment, made or grown for its size
    // first; false when the server shares no memory with us (the connection
    // then reads every frame from here on) or the read failed, so the frame
    // is read over the connection instead.
    bool read_shared(xcb_drawable_t drawable, std::uint16_t width, std::uint16_t height, std::uint8_t *&data,
                     std::size_t &length) {
        if (!shared_) {
            return false;
        }
        // Depth 24 and 32 images come as 4 bytes a pixel, rows unpadded.
        const std::size_t wanted = std::size_t(width) * height * 4;
        if (!segment_ || segment_->size() < wanted) {
            segment_.reset();
            segment_ = std::make_unique<SharedSegment>(c_, wanted);
            if (!segment_->attached()) {
                segment_.reset();
                shared_ = false;
                return false;
            }
        }
        Freed<xcb_shm_get_image_reply_t> reply{xcb_shm_get_image_reply(
            c_,
            xcb_shm_get_image(c_, drawable, 0, 0, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->id(), 0),
            nullptr)};
        if (!reply || reply->depth < 24 || reply->size > segment_->size()) {
            return false;
        }
        data = segment_->data();
        length = reply->size;
        return true;
    }

    // The windows a window manager lists, else the mapped children of the root.
    std::vector<xcb_window_t> windows() {
        std::vector<xcb_window_t> out;
        xcb_atom_t list = atom(c_, "_NET_CLIENT_LIST");
        if (list != XCB_ATOM_NONE) {
            Freed<xcb_get_property_reply_t> r{xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, screen_->root, list, XCB_ATOM_WINDOW, 0, 4096), nullptr)};
            if (r && r->type == XCB_ATOM_WINDOW) {
                auto *w = static_cast<xcb_window_t *>(xcb_get_property_value(r.p));
                out.assign(w, w + xcb_get_property_value_length(r.p) / 4);
                return out;
            }
        }
        Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr)};
        if (!tree) {
            return out;
        }
        xcb_window_t *children = xcb_query_tree_children(tree.p);
        for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i) {
            Freed<xcb_get_window_attributes_reply_t> a{
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr)};
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect) {
                out.push_back(children[i]);
            }
        }
        return out;
    }

    xcb_connection_t *c_;
    SourceKind kind_;
    bool share_;
    bool composite_ = false;
    xcb_screen_t *screen_ = nullptr;
    xcb_window_t selected_ = 0;
    xcb_window_t redirected_ = 0;
    std::function<void(const Frame *)> on_frame_;
    bool shared_ = false;
    std::unique_ptr<SharedSegment> segment_;
};

} // namespace

std::unique_ptr<DesktopCapturer> make_desktop_capturer(SourceKind kind, bool share) {
    if (std::getenv("DISPLAY") == nullptr) {
        return nullptr; // Wayland alone or no desktop: no capture here
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<X11Capturer>(c, kind, share);
}

std::optional<std::int64_t> window_process(std::uint64_t window) {
    if (std::getenv("DISPLAY") == nullptr) {
        return std::nullopt;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    std::optional<std::int64_t> pid;
    if (xcb_connection_has_error(c) == 0) {
        xcb_atom_t property = atom(c, "_NET_WM_PID");
        Freed<xcb_get_property_reply_t> r{xcb_get_property_reply(
            c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window), property, XCB_ATOM_CARDINAL, 0, 1),
            nullptr)};
        if (r && r->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(r.p) >= 4) {
            pid = *static_cast<std::uint32_t *>(xcb_get_property_value(r.p));
        }
    }
    xcb_disconnect(c);
    return pid;
}

} // namespace plat::capture
