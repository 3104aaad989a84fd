// The run loop on Qt: real windows, drawn through a backing store (light
// renderer) or an OpenGL context (rich renderer).

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QOpenGLContext>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <map>
#include <utility>

#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>

#include "frames.hpp"
#include "qt_input.hpp"
#include "render.hpp"
#include "runtime.hpp"
#include "text_system.hpp"
#include "tk/run.hpp"

namespace tk {

// Blanks around the value and its case do not matter, so " Rich " selects the rich renderer. An
// unset variable reads as empty and, like an unknown value, gives the light one.
Renderer renderer_from_environment() {
  QByteArray v = qgetenv(renderer_variable).trimmed().toLower();
  return v == "rich" ? Renderer::Rich : Renderer::Light;
}

namespace detail {

namespace {

Qt::CursorShape cursor_shape(Interaction i) {
  switch (i) {
    case Interaction::Pointer: return Qt::PointingHandCursor;
    case Interaction::Grab: return Qt::OpenHandCursor;
    case Interaction::Grabbing: return Qt::ClosedHandCursor;
    case Interaction::Text: return Qt::IBeamCursor;
    case Interaction::Crosshair: return Qt::CrossCursor;
    case Interaction::Move: return Qt::SizeAllCursor;
    case Interaction::NotAllowed: return Qt::ForbiddenCursor;
    case Interaction::ResizeHorizontal: return Qt::SizeHorCursor;
    case Interaction::ResizeVertical: return Qt::SizeVerCursor;
    case Interaction::ResizeDiagonalUp: return Qt::SizeBDiagCursor;
    case Interaction::ResizeDiagonalDown: return Qt::SizeFDiagCursor;
    default: return Qt::ArrowCursor;
  }
}

Qt::Edges edges(window::Direction d) {
  using D = window::Direction;
  switch (d) {
    case D::North: return Qt::TopEdge;
    case D::South: return Qt::BottomEdge;
    case D::East: return Qt::RightEdge;
    case D::West: return Qt::LeftEdge;
    case D::NorthEast: return Qt::TopEdge | Qt::RightEdge;
    case D::NorthWest: return Qt::TopEdge | Qt::LeftEdge;
    case D::SouthEast: return Qt::BottomEdge | Qt::RightEdge;
    case D::SouthWest: return Qt::BottomEdge | Qt::LeftEdge;
  }
  return Qt::TopEdge;
}

MouseButton button(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    case Qt::BackButton: return MouseButton::Back;
    case Qt::ForwardButton: return MouseButton::Forward;
    default: return MouseButton::Left;
  }
}

// The first QImage only borrows the icon's bytes; copy() gives the result pixels of its own, so it
// can outlive the icon. Rows are taken as tightly packed: an icon 32 pixels wide has 128 bytes a
// row.
QImage icon_image(const window::Icon& icon) {
  return QImage(icon.rgba->data(), int(icon.width), int(icon.height), int(icon.width) * 4, QImage::Format_RGBA8888)
      .copy();
}

// The icon with each of its sizes.
QIcon window_icon(const window::Icon& icon) {
  QIcon out(QPixmap::fromImage(icon_image(icon)));
  for (const window::Icon& other : icon.other_sizes) out.addPixmap(QPixmap::fromImage(icon_image(other)));
  return out;
}

class QtBackend;

// One native window. Qt's events come in through event(), which turns them into the toolkit's
// events and dispatches them to the runtime under id_; frames go out through present(). prepare()
// must succeed before the window is shown, since it settles the surface format and what the window
// is drawn with.
class TkWindow final : public QWindow {
 public:
  // The surface type has to be set before the platform window exists, which prepare() or show()
  // brings about later.
  TkWindow(QtBackend& backend, WindowId id, Renderer renderer) : backend_(backend), id_(id), renderer_(renderer) {
    setSurfaceType(renderer == Renderer::Rich ? QSurface::OpenGLSurface : QSurface::RasterSurface);
  }
  // Makes the drawing surface; an error text when it cannot.
  std::optional<std::string> prepare(bool transparent);
  void present(const DisplayList& list, Damage damage, const Appearance& a);
  // Lets go of what is kept only for a layer that is not up.
  void trim();
  bool ready(const DisplayList& list, const Damage& damage);
  void set_input_method(const std::optional<InputMethod>& im);

 protected:
  bool event(QEvent* e) override;

 private:
  void input_method_event(const QInputMethodEvent& e);
  QVariant input_method_query(Qt::InputMethodQuery query) const;

  QtBackend& backend_;
  WindowId id_;
  Renderer renderer_;
  // Made by prepare() for the light renderer and null for the rich one; present() and trim()
  // choose their path by testing it.
  std::unique_ptr<render::StoreFrame> store_;
  render::GlFrame frame_;
  bool stale_ = true;  // a frame was not shown: the next one is drawn whole
  // The modifiers last reported, kept so that ModifiersChanged is sent on a difference and not
  // with each key.
  Modifiers modifiers_;
  // Where the pointer was last said to be; nothing after it left.
  std::optional<Point> pointer_;
  // What the program last asked for; empty means that text input is off. Qt reads it back through
  // input_method_query().
  std::optional<InputMethod> input_method_;
};

// Owns the windows, the painter with its caches, the shared OpenGL context and the timers, and
// carries calls between them and the runtime. The runtime is attached after construction and
// detached before it is destroyed, so callbacks that can run outside that span test runtime_
// first. Calls naming a window go through find() and do nothing, or give an empty answer, once it
// is closed.
class QtBackend final : public Backend {
 public:
  QtBackend(Renderer renderer, std::function<std::optional<std::string>(Renderer)> check)
      : renderer_(renderer),
        check_(std::move(check)),
        painter_([this](std::function<void()> f) {
                   // Work handed over while no runtime is attached is dropped.
                   if (runtime_) runtime_->post(std::move(f));
                 },
                 [this] {
                   // A decoded picture arrived: show every window again.
                   if (runtime_) runtime_->repaint_all();
                 }) {
    timer_.setSingleShot(true);
    // Qt's default coarse timers may be off by about five percent of the interval, which would
    // show in animations and other timed work.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (runtime_) runtime_->fire_timers();
    });
    idle_trim_.setSingleShot(true);
    QObject::connect(&idle_trim_, &QTimer::timeout, [this] {
      painter_.trim();
      for (auto& [id, w] : windows_) w->trim();
    });
    painter_.images().on_made([this] {
      if (runtime_) runtime_->pictures_made();
    });
  }
  // After each frame: the caches drop what that frame did not draw, and once
  // the windows have stood still for a while they do so once more, for the
  // pictures whose last holders let go after the last frame (a call's video
  // once the call has ended and nothing moves on screen); the windows then
  // let go of the picture kept under a layer that has closed.
  void frame_drawn() {
    painter_.trim();
    // Starting a running timer begins its wait anew, so the idle pass fires two seconds after the
    // last frame and not during steady animation.
    idle_trim_.start(idle_trim_after);
  }
  void attach(Runtime* rt) { runtime_ = rt; }
  bool attached() const { return runtime_ != nullptr; }
  Runtime& runtime() { return *runtime_; }

  // Builds the window step by step and puts it into windows_ last. An error on the way returns
  // early and w destroys the half-made window, so windows_ holds none that failed to open.
  std::optional<std::string> open(WindowId id, const window::Settings& s) override {
    if (check_)
      if (auto error = check_(renderer_)) return error;
    auto w = std::make_unique<TkWindow>(*this, id, renderer_);
    Qt::WindowFlags flags = Qt::Window;
    if (!s.decorations) flags |= Qt::FramelessWindowHint;
    if (s.level == window::Level::AlwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (s.level == window::Level::AlwaysOnBottom) flags |= Qt::WindowStaysOnBottomHint;
    if (s.mouse_passthrough) flags |= Qt::WindowTransparentForInput;
    w->setFlags(flags);
    // A window asked larger than its screen opens within it (a laptop's
    // screen is often smaller than the size a program prefers).
    QSize size(int(s.size.width), int(s.size.height));
    // The screen limits the size first and the minimum is applied after it, so the minimum wins.
    // Asked for 1600x1000 where 1366x728 is available, the window gets 1366x728; a minimum of
    // 1400x600 then makes it 1400x728.
    if (w->screen()) size = size.boundedTo(w->screen()->availableGeometry().size());
    if (s.min_size) size = size.expandedTo(QSize(int(s.min_size->width), int(s.min_size->height)));
    w->resize(size);
    if (s.min_size) w->setMinimumSize(QSize(int(s.min_size->width), int(s.min_size->height)));
    if (s.max_size) w->setMaximumSize(QSize(int(s.max_size->width), int(s.max_size->height)));
    // Equal minimum and maximum sizes fix the window. This follows the resize above so that the
    // size just chosen is the one fixed, and it replaces the limits set from the settings.
    if (!s.resizable) {
      w->setMinimumSize(w->size());
      w->setMaximumSize(w->size());
    }
    if (s.position.kind == window::Position::Kind::Specific) {
      w->setPosition(QPoint(int(s.position.at.x), int(s.position.at.y)));
    } else if (s.position.kind == window::Position::Kind::Centered && w->screen()) {
      QRect area = w->screen()->availableGeometry();
      // Uses the limited size, not the one asked for. In an available area of 1920x1040 at the
      // origin the centre is (959, 519), so a window of 800x600 goes to (559, 219).
      w->setPosition(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    if (s.icon) w->setIcon(window_icon(*s.icon));
    // Must come before show(): the surface format has no effect on a platform window that already
    // exists.
    if (auto error = w->prepare(s.transparent)) return error;
    if (s.visible) w->show();
    windows_[id] = std::move(w);
    return std::nullopt;
  }
  void close(WindowId id) override {
    if (auto it = windows_.find(id); it != windows_.end()) {
      // Hidden at once, because the deletion waits for the event loop. Once the entry is erased,
      // find() no longer returns the window, though the object still lives for a moment.
      it->second->hide();
      // Deleting inside the window's own event handler is not safe.
      it->second.release()->deleteLater();
      windows_.erase(it);
    }
  }
  void set_title(WindowId id, const std::string& title) override {
    if (auto* w = find(id)) w->setTitle(QString::fromStdString(title));
  }
  void request_redraw(WindowId id) override {
    // Qt answers with an UpdateRequest event, where the drawing is done; further requests before
    // it arrives are merged into one.
    if (auto* w = find(id)) w->requestUpdate();
  }
  void present(WindowId id, const DisplayList& list, const Damage& damage, const Appearance& a) override {
    if (auto* w = find(id)) w->present(list, damage, a);
    // The member is emptied before the call, so the callback runs once even if it leads to another
    // present.
    if (on_first_frame_) std::exchange(on_first_frame_, nullptr)();
    // The callback stays installed for as long as it returns true.
    if (on_frame_ && !on_frame_()) on_frame_ = nullptr;
  }
  bool ready(WindowId id, const DisplayList& list, const Damage& damage) override {
    auto* w = find(id);
    // A window that is gone counts as ready, so nobody waits for it.
    return !w || w->ready(list, damage);
  }
  void on_first_frame(std::function<void()> f) { on_first_frame_ = std::move(f); }
  void on_frame(std::function<bool()> f) { on_frame_ = std::move(f); }
  void set_input_method(WindowId id, const std::optional<InputMethod>& im) override {
    if (auto* w = find(id)) w->set_input_method(im);
  }
  // A picture not yet decoded is decoded here, on the calling thread. Its cache entry is spared
  // from trimming while the returned handle lives; the result is null when decoding fails.
  std::shared_ptr<const void> allocate(const Image& image) override { return painter_.images().pin(image); }
  render::Renderer& painter() { return painter_; }
  // The one OpenGL context every rich window draws with; made on first use.
  QOpenGLContext* context(const QSurfaceFormat& format, std::string& error) {
    // The format counts for the first window only; later ones get the existing context whatever
    // they ask. After a failure context_ stays null, so the next call tries again.
    if (context_) return context_.get();
    auto c = std::make_unique<QOpenGLContext>();
    c->setFormat(format);
    if (!c->create()) {
      error = "the OpenGL context could not be created";
      return nullptr;
    }
    context_ = std::move(c);
    return context_.get();
  }
  QOpenGLContext* shared_context() { return context_.get(); }
  std::any command(WindowId id, const window::Command& c) override;
  void set_cursor(WindowId id, Interaction i) override {
    if (auto* w = find(id)) w->setCursor(QCursor(cursor_shape(i)));
  }
  void clipboard_write(const std::string& text) override {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }
  std::optional<std::string> clipboard_read() override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? pasted_text(*data) : std::nullopt;
  }
  bool clipboard_write_image(const Image& image) override {
    // Pinning decodes the picture before it returns. get() alone would start the decoding of an
    // encoded picture on a worker and return null for now.
    auto pin = painter_.images().pin(image);
    const QImage* picture = painter_.images().get(image);
    if (!picture) return false;
    QGuiApplication::clipboard()->setImage(*picture);
    return true;
  }
  void exit() override {
    // Remembered because QCoreApplication::exit() has no effect before the event loop runs;
    // run_program tests the flag before it enters the loop.
    exiting_ = true;
    QCoreApplication::exit(0);
  }
  bool exiting() const { return exiting_; }
  void wake() override {
    // Only the call that turns the flag from false to true queues a drain, so a burst of wakes
    // costs one event. The atomic flag and the queued call let this be used from other threads,
    // while the drain runs on the application's thread.
    if (woken_.exchange(true)) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
          // Cleared before draining: work posted during the drain then queues another one. Cleared
          // afterwards, that wake would be swallowed and its work left waiting.
          woken_ = false;
          if (runtime_) runtime_->drain_posted();
        },
        Qt::QueuedConnection);
  }
  void schedule(std::optional<Instant> deadline) override {
    if (!deadline) return timer_.stop();
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    // A deadline already past gives a negative wait, raised to zero so that the timer fires on the
    // next turn of the loop.
    timer_.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
  }
  // Keeps the cause and ends the loop; run_program then returns it as a graphics error, unless the
  // runtime has a failure of its own.
  void fail(const std::string& detail) {
    failure_ = detail;
    exit();
  }
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  TkWindow* find(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
  }
  Renderer renderer_;
  std::function<std::optional<std::string>(Renderer)> check_;
  std::function<void()> on_first_frame_;
  std::function<bool()> on_frame_;
  Runtime* runtime_ = nullptr;
  std::map<WindowId, std::unique_ptr<TkWindow>> windows_;
  render::Renderer painter_;
  std::unique_ptr<QOpenGLContext> context_;
  QTimer timer_;
  static constexpr std::chrono::milliseconds idle_trim_after{2000};
  QTimer idle_trim_;
  std::atomic<bool> woken_{false};
  bool exiting_ = false;
  std::optional<std::string> failure_;
};

// The format is set before anything creates the platform window. The light renderer needs just its
// store; the rich one opens its module, obtains the shared context and tries it on this window, so
// a missing driver shows up as an error text at opening and not at the first frame.
std::optional<std::string> TkWindow::prepare(bool transparent) {
  QSurfaceFormat format = requestedFormat();
  if (transparent || renderer_ == Renderer::Rich) format.setAlphaBufferSize(8);
  setFormat(format);
  if (renderer_ == Renderer::Light) {
    store_ = std::make_unique<render::StoreFrame>(this);
    return std::nullopt;
  }
  std::string error;
  if (!render::gl_module(&error)) return "the rich renderer's module could not be opened: " + error;
  QOpenGLContext* context = backend_.context(format, error);
  if (!context) return error;
  // A context can be made current only on a surface that has a platform window, and this one is
  // not shown yet.
  create();
  if (!context->makeCurrent(this)) return "the OpenGL context could not be made current";
  // This was a trial; present() makes the context current again for its own window, as several
  // windows share it.
  context->doneCurrent();
  return std::nullopt;
}

bool TkWindow::ready(const DisplayList& list, const Damage& damage) {
  // A window that is not shown, or that will be drawn whole, waits for nothing.
  if (!isExposed() || stale_) return true;
  // What present will draw: a move by no whole device pixel is drawn again.
  const qreal ratio = devicePixelRatio();
  return backend_.painter().prepare(list, moves_on_device(damage, float(ratio)), ratio);
}

// Brings one frame to the screen. The damage is first widened if an earlier frame was missed, then
// fitted to device pixels, and the frame goes to the backing store or to OpenGL according to what
// prepare() set up.
void TkWindow::present(const DisplayList& list, Damage damage, const Appearance& a) {
  if (!isExposed()) {
    // The kept picture now lags behind the display list, so the next damage, which describes a
    // single step, would not be enough to correct it.
    stale_ = true;
    return;
  }
  // Reads and clears the flag in one step, so one frame is widened and the following ones use
  // their own damage again.
  if (std::exchange(stale_, false)) damage = whole_again(damage);
  damage = moves_on_device(std::move(damage), float(devicePixelRatio()));
  auto& renderer = backend_.painter();
  if (store_) return store_->present(renderer, list, damage, a.background, size());
  QOpenGLContext* context = backend_.shared_context();
  if (!context || !context->makeCurrent(this)) {
    backend_.fail("the OpenGL context was lost");
    return;
  }
  // The OpenGL path counts in device pixels, while the store above takes the logical size: a
  // window of 800x600 at a ratio of 1.5 gives 1200x900 here.
  const QSize px = size() * devicePixelRatio();
  if (render::GlFrame::supported()) {
    frame_.present(renderer, list, damage, a.background, px, devicePixelRatio());
  } else {
    // Without copies between framebuffers no picture is kept, so the damage passed in is ignored
    // and the whole list is painted onto the window's surface.
    render::gl_module()->paint(nullptr, px, devicePixelRatio(), [&](QPainter& p) {
      renderer.repaint(list, p, Damage::everything(), a.background);
    });
  }
  context->swapBuffers(this);
}

void TkWindow::trim() {
  if (store_) return store_->trim();
  QOpenGLContext* context = backend_.shared_context();
  // Letting go of framebuffers needs the context current; when that fails they are kept until a
  // later trim.
  if (context && context->makeCurrent(this)) frame_.trim();
}

void TkWindow::set_input_method(const std::optional<InputMethod>& im) {
  input_method_ = im;
  // The platform's input method serves the focused window, so a change in another window is just
  // stored and found when Qt queries it.
  if (QGuiApplication::focusWindow() == this)
    QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImCursorRectangle | Qt::ImHints);
}

QVariant TkWindow::input_method_query(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return input_method_.has_value();
    case Qt::ImCursorRectangle:
      if (input_method_) {
        const Rect& r = input_method_->caret;
        return QRectF(r.x, r.y, r.width, r.height);
      }
      return QRectF();
    case Qt::ImHints:
      // Secure input asks the input method to hide the text and keep it out of prediction and
      // automatic capitals.
      if (input_method_ && input_method_->secure)
        return int(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
      return int(Qt::ImhNone);
    default: return {};
  }
}

// One Qt event can carry both finished text and a new composition. The commit is sent first,
// because it replaces the old composition and the new one follows it.
void TkWindow::input_method_event(const QInputMethodEvent& e) {
  Runtime& rt = backend_.runtime();
  if (!e.commitString().isEmpty())
    rt.dispatch(id_, InputMethodEvent{input_method::Commit{e.commitString().toStdString()}});
  // Qt counts the cursor in UTF-16 units; the toolkit gets a byte offset in UTF-8. With "né" and
  // the cursor at 2, the offset is 3, as é takes two bytes. A cursor of length 0 is a hidden one
  // and leaves this empty.
  std::optional<std::size_t> cursor;
  for (const auto& a : e.attributes())
    if (a.type == QInputMethodEvent::Cursor && a.length > 0)
      cursor = std::size_t(e.preeditString().left(a.start).toUtf8().size());
  // An event with both strings empty still sends an empty preedit, which tells the program that
  // the composition was cancelled. A commit alone sends none.
  if (!e.preeditString().isEmpty() || e.commitString().isEmpty())
    rt.dispatch(id_, InputMethodEvent{input_method::Preedit{e.preeditString().toStdString(), cursor}});
}

// Returning true ends the handling here, while the cases that break also pass the event on to
// QWindow. With no runtime attached, as after the loop has ended, Qt handles everything.
bool TkWindow::event(QEvent* e) {
  if (!backend_.attached()) return QWindow::event(e);
  Runtime& rt = backend_.runtime();
  auto send = [&](Event ev) { rt.dispatch(id_, std::move(ev)); };
  // A press or a turn of the wheel can come with no move before it (the
  // pointer came back while another window held it, as a file dialog
  // does): its own position says where it happened.
  auto follow = [&](QPointF at) {
    const Point p{float(at.x()), float(at.y())};
    if (pointer_ && *pointer_ == p) return;
    pointer_ = p;
    send(MouseEvent{CursorMoved{p}});
  };
  switch (e->type()) {
    case QEvent::UpdateRequest:
      // Draws before frame_drawn(), since the trimming there judges the caches by what this frame
      // used.
      rt.redraw(id_);
      backend_.frame_drawn();
      return true;
    case QEvent::InputMethodQuery: {
      auto* q = static_cast<QInputMethodQueryEvent*>(e);
      for (Qt::InputMethodQuery query : {Qt::ImEnabled, Qt::ImCursorRectangle, Qt::ImHints})
        if (q->queries() & query) q->setValue(query, input_method_query(query));
      q->accept();
      return true;
    }
    case QEvent::InputMethod:
      input_method_event(*static_cast<QInputMethodEvent*>(e));
      return true;
    case QEvent::Expose:
      // Qt sends this event also when a window becomes hidden; only its appearing concerns the
      // runtime.
      if (isExposed()) rt.expose(id_);
      return true;
    case QEvent::Close:
      // Windows never close by themselves: the program decides.
      e->ignore();
      send(WindowEvent{window_event::CloseRequested{}});
      return true;
    case QEvent::Resize: {
      auto* r = static_cast<QResizeEvent*>(e);
      send(WindowEvent{window_event::Resized{{float(r->size().width()), float(r->size().height())}}});
      break;
    }
    case QEvent::Move: send(WindowEvent{window_event::Moved{{float(x()), float(y())}}}); break;
    case QEvent::WindowStateChange: {
      const bool minimized = windowStates() & Qt::WindowMinimized;
      // The event covers other state changes too. Comparing the minimized bit before and after
      // keeps a change from normal to maximized from being reported as one.
      if (minimized != bool(static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized))
        send(WindowEvent{window_event::Minimized{minimized}});
      break;
    }
    case QEvent::FocusIn: send(WindowEvent{window_event::Focused{}}); break;
    case QEvent::FocusOut: send(WindowEvent{window_event::Unfocused{}}); break;
    case QEvent::Enter: send(MouseEvent{CursorEntered{}}); return true;
    case QEvent::Leave:
      // Forgotten so that a press after the pointer's return reports its position first, even if
      // it is the same point as before.
      pointer_.reset();
      send(MouseEvent{CursorLeft{}});
      return true;
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      pointer_ = Point{float(m->position().x()), float(m->position().y())};
      send(MouseEvent{CursorMoved{*pointer_}});
      return true;
    }
    // The platform follows the second press of a double click with a
    // double-click event of its own: the press was sent already, and the
    // runtime counts clicks itself.
    case QEvent::MouseButtonDblClick: return true;
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      follow(m->position());
      send(MouseEvent{ButtonPressed{button(m->button())}});
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      follow(m->position());
      send(MouseEvent{ButtonReleased{button(m->button())}});
      return true;
    }
    case QEvent::Wheel: {
      auto* w = static_cast<QWheelEvent*>(e);
      follow(w->position());
      ScrollDelta d;
      // Devices that scroll smoothly give pixels, which are preferred. Otherwise the angle comes
      // in eighths of a degree, with 120 for the usual wheel step: 120 becomes 1 line and 60
      // becomes 0.5.
      if (!w->pixelDelta().isNull()) {
        d = {ScrollDelta::Unit::Pixels, float(w->pixelDelta().x()), float(w->pixelDelta().y())};
      } else {
        d = {ScrollDelta::Unit::Lines, w->angleDelta().x() / 120.f, w->angleDelta().y() / 120.f};
      }
      send(MouseEvent{WheelScrolled{d}});
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(e);
      KeyboardEvent ke = key_event_from_qt(*k);
      Modifiers now = std::visit([](const auto& v) { return v.modifiers; }, ke);
      // A change of modifiers is sent ahead of the key that caused or revealed it, so the program
      // already knows the new state when the key arrives.
      if (now != modifiers_) {
        modifiers_ = now;
        send(KeyboardEvent{ModifiersChanged{now}});
      }
      send(std::move(ke));
      return true;
    }
    case QEvent::DragEnter: {
      // Only drags that carry files on this machine are taken.
      auto* d = static_cast<QDragEnterEvent*>(e);
      auto paths = local_files(*d->mimeData());
      if (paths.empty()) {
        d->ignore();
        return true;
      }
      d->acceptProposedAction();
      for (auto& p : paths) send(WindowEvent{window_event::FileHovered{std::move(p)}});
      return true;
    }
    case QEvent::DragMove: static_cast<QDragMoveEvent*>(e)->acceptProposedAction(); return true;
    case QEvent::DragLeave: send(WindowEvent{window_event::FilesHoveredLeft{}}); return true;
    case QEvent::Drop: {
      // The files are read again at the drop; a source that can no longer
      // give them (it went away) ends the drag as if it had left.
      auto* d = static_cast<QDropEvent*>(e);
      auto paths = local_files(*d->mimeData());
      if (paths.empty()) {
        d->ignore();
        send(WindowEvent{window_event::FilesHoveredLeft{}});
        return true;
      }
      d->acceptProposedAction();
      for (auto& p : paths) send(WindowEvent{window_event::FileDropped{std::move(p)}});
      return true;
    }
    default: break;
  }
  return QWindow::event(e);
}

// Runs a window command and returns its answer. The result is an empty std::any for commands that
// have none and for a window that is not open, so a caller must check before casting.
std::any QtBackend::command(WindowId id, const window::Command& c) {
  using Op = window::Command::Op;
  TkWindow* w = find(id);
  if (!w) return {};
  switch (c.op) {
    case Op::SetMode:
      if (c.mode == window::Mode::Hidden) w->hide();
      else if (c.mode == window::Mode::Fullscreen) w->showFullScreen();
      else if (w->windowStates() & Qt::WindowFullScreen) w->showNormal();
      else w->show();
      break;
    case Op::GetMode:
      if (!w->isVisible()) return window::Mode::Hidden;
      return (w->windowStates() & Qt::WindowFullScreen) ? window::Mode::Fullscreen : window::Mode::Windowed;
    case Op::Maximize:
      if (c.flag) w->showMaximized();
      else w->setWindowStates(w->windowStates() & ~Qt::WindowMaximized);
      break;
    case Op::ToggleMaximize:
      // Flips the maximized bit and leaves the other state bits as they are.
      w->setWindowStates(w->windowStates() ^ Qt::WindowMaximized);
      break;
    case Op::IsMaximized: return bool(w->windowStates() & Qt::WindowMaximized);
    case Op::Minimize:
      if (c.flag) w->showMinimized();
      else w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
      break;
    // The type is part of the answer: std::any gives back exactly what was stored, so this one
    // must be read as std::optional<bool>, unlike the plain bool of IsMaximized.
    case Op::IsMinimized: return std::optional<bool>(bool(w->windowStates() & Qt::WindowMinimized));
    case Op::Drag: w->startSystemMove(); break;
    case Op::DragResize: w->startSystemResize(edges(c.direction)); break;
    case Op::Resize: w->resize(QSize(int(c.size.width), int(c.size.height))); break;
    case Op::Move: w->setPosition(QPoint(int(c.point.x), int(c.point.y))); break;
    case Op::GetSize: return Size{float(w->width()), float(w->height())};
    case Op::GetPosition: return Point{float(w->x()), float(w->y())};
    case Op::GainFocus:
      w->raise();
      w->requestActivate();
      break;
    case Op::SetLevel:
      // Both flags are written each time, so a level that is neither top nor bottom clears both
      // and the two are never set together.
      w->setFlag(Qt::WindowStaysOnTopHint, c.level == window::Level::AlwaysOnTop);
      w->setFlag(Qt::WindowStaysOnBottomHint, c.level == window::Level::AlwaysOnBottom);
      break;
    case Op::SetIcon:
      if (c.icon) w->setIcon(window_icon(*c.icon));
      break;
    case Op::MousePassthrough: w->setFlag(Qt::WindowTransparentForInput, c.flag); break;
    case Op::RunWithHandle:
      // Asking for winId() creates the platform window if there is none yet. The platform name
      // goes along because the meaning of the number depends on it.
      return c.native(window::NativeHandle{std::uintptr_t(w->winId()), QGuiApplication::platformName().toStdString()});
    default: break;
  }
  return {};
}

}  // namespace

// Runs the program until it exits or fails. The application object is found or made first, then
// fonts are loaded, and the backend is built before the runtime that uses it; the result reports a
// runtime failure ahead of a graphics one.
Outcome run_program(Program program, RunSettings settings) {
  auto* existing = QCoreApplication::instance();
  if (existing && QThread::currentThread() != existing->thread())
    return {false, {RunError::Kind::NotMainThread, "the toolkit must run on the main thread"}};
  // Static because QApplication keeps referring to argc and argv for as long as it lives, which is
  // beyond this call.
  static int argc = 1;
  static char name[] = "tk";
  static char* argv[] = {name, nullptr};
  // Made once and kept for the process, so later runs find it (programs
  // usually make their own before calling run).
  if (!existing) new QApplication(argc, argv);
  // Closing the last window must not end the loop by itself; the program ends it through exit().
  QGuiApplication::setQuitOnLastWindowClosed(false);

  qt::install();
  for (auto font : settings.fonts) load_font(font);
  set_default_font(settings.default_font, settings.default_text_size);

  Renderer renderer = settings.renderer.value_or(renderer_from_environment());
  QtBackend backend(renderer, settings.surface_check);
  backend.on_first_frame(std::move(settings.on_first_frame));
  backend.on_frame(std::move(settings.on_frame));
  Runtime runtime(std::move(program), backend, system_clock());
  backend.attach(&runtime);
  runtime.start();
  // The start itself may have failed or asked to exit, and an exit requested before exec() is
  // lost, so entering the loop then could leave it running with nothing to stop it.
  if (!runtime.failed() && !runtime.exited() && !backend.exiting()) QCoreApplication::exec();
  // Decodes still running hand their pictures to the runtime: let them end first.
  backend.painter().images().wait_for_decodes();
  // The finished decodes and wakes have left queued calls behind; they run now, while the runtime
  // is still attached.
  QCoreApplication::processEvents();
  // The runtime, declared after the backend, is destroyed first. Detaching it keeps later events
  // and callbacks from reaching it.
  backend.attach(nullptr);
  if (runtime.failed()) return {false, *runtime.failure()};
  if (backend.failure()) return {false, {RunError::Kind::Graphics, *backend.failure()}};
  return {};
}

}  // namespace detail
}  // namespace tk
