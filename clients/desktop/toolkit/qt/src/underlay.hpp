#pragma once
// What lies under a window's top layer (a dimmed backdrop under a dialog, a
// page over the screen: Damage::Beneath), kept as a picture beside the
// window's own. Where the window is drawn again the layer is composed over
// that picture; the picture itself is brought up to date only where what
// lies under the layer changed, and only once the window shows it there
// (nothing is drawn under an opaque page while it stays).

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <functional>
#include <optional>
#include <vector>

#include "render.hpp"

namespace tk::render {

// A rectangle of window pixels in device pixels. Each edge is rounded on
// its own, not the size: at a fractional scale two rectangles that meet
// (a part copied back from a kept picture, the other drawn or dimmed in
// place) then meet on the device too, with no line of pixels in both or
// in neither.
QRect on_device(const Rect& r, qreal ratio);

class Underlay {
 public:
  // A window's two pictures, on whatever surface keeps them. Rectangles
  // are in window pixels.
  class Surfaces {
   public:
    virtual ~Surfaces() = default;
    // Whether the picture under the layer exists at the window's size.
    virtual bool has_picture() const = 0;
    // Makes it at the window's size (its pixels still to be drawn).
    virtual void make_picture() = 0;
    // Lets it go (a surface may keep its memory for the next layer).
    virtual void drop_picture() = 0;
    virtual void window_to_picture() = 0;
    // The same for the rectangles alone (a surface may copy more).
    virtual void window_parts_to_picture(const std::vector<Rect>&) { window_to_picture(); }
    virtual void picture_to_window(const std::vector<Rect>& rects) = 0;
    virtual void move_window(const Damage::Move& m) = 0;
    virtual void move_picture(const Damage::Move& m) = 0;
    virtual void paint_window(const std::function<void(QPainter&)>& paint) = 0;
    virtual void paint_picture(const std::function<void(QPainter&)>& paint) = 0;
    // Writes the picture into the window with a see-through colour laid
    // over it, in one pass, exactly as painting the colour over the copied
    // picture would; false when the surface cannot (then it is copied and
    // the colour painted).
    virtual bool veil_into_window(const std::vector<Rect>&, Color) { return false; }
    // The same where the window shows the picture already: the colour laid
    // over the window's own pixels, the picture left unread. The
    // rectangles may overlap; each pixel is veiled once.
    virtual bool veil_window(const std::vector<Rect>&, Color) { return false; }
    // What the window's pixels become as they are copied into the picture.
    struct Taking {
      std::vector<Rect> veiled;  // the see-through colour laid over, as veil_into_window does
      Color veil;
      std::vector<Rect> filled;  // each written with its opaque colour, on whole pixels
      std::vector<Color> fills;
    };
    // Copies the window into the picture and changes the window as asked
    // in the same pass, exactly as window_to_picture, then veil_into_window
    // and filling the rectangles would; false when the surface cannot.
    virtual bool take_window(const Taking&) { return false; }
    // A picture of the layer's own opaque part, kept from a frame it was
    // drawn in for when the layer comes back as it was: whether one holds
    // the rectangles, and the copies in and out of it (it holds their
    // pixels alone). A surface without one draws the layer every time.
    virtual bool has_layer_picture(const std::vector<Rect>&) const { return false; }
    virtual void window_to_layer_picture(const std::vector<Rect>&) {}
    virtual void layer_picture_to_window(const std::vector<Rect>&) {}
    // The window's pixels in the rectangles, written into the layer's
    // picture where it holds them already.
    virtual void window_parts_to_layer_picture(const std::vector<Rect>&) {}
    // The picture under the layer where the layer blends with it, kept
    // beside the layer's picture, and whether the picture still shows the
    // same there: the layer's kept pixels hold there only while it does.
    virtual void picture_to_layer_under(const std::vector<Rect>&) {}
    virtual bool layer_under_matches(const std::vector<Rect>&) const { return false; }
    // Whether that copy of the picture is held for the rectangles (what
    // layer_under_matches then compares).
    virtual bool has_layer_under(const std::vector<Rect>&) const { return false; }
    // Writes each rectangle (on whole pixels) with its opaque colour, as
    // painting a box of it there would; false when the surface cannot.
    virtual bool fill_window(const std::vector<Rect>&, const std::vector<Color>&) { return false; }
  };

  // Brings both pictures to the frame and draws what the damage says.
  void present(Surfaces& surfaces, Renderer& renderer, const DisplayList& list, const Damage& damage,
               Color background, QSize size);
  // Whether a picture under a layer is kept, for tests.
  bool kept() const { return kept_; }
  // How many frames showed the layer from its kept picture, for tests.
  std::size_t layers_from_picture() const { return from_picture_; }
  // How many frames showed it from its kept picture with the few parts
  // that changed since (a caret blinking in a field) drawn again, for tests.
  std::size_t layers_mended() const { return mended_; }
  // Forgets the layers seen, once the picture of the last one was let go:
  // the next layer is kept only when it comes twice again.
  void forget_layers() {
    layer_key_ = ring_key_ = seen_key_ = 0;
    kept_layer_ = {};
    written_since_ring_.reset();
  }
  // How many times what lay under the layer's edge was compared with the
  // picture, pixel by pixel, for tests.
  std::size_t rings_compared() const { return rings_compared_; }
  // How many pixels of the picture under a layer were drawn again from the
  // list (not taken from the window), for tests.
  std::size_t beneath_drawn() const { return beneath_drawn_; }
  // Tells that the window was drawn without `present`: the picture kept
  // from the last layer no longer says what the window shows.
  void window_drawn_apart() {
    unmirrored_.reset();
    drawn_.reset();
  }

 private:
  // What a frame drew: drawn whole again the same (the window uncovered),
  // at the same size, over the same background, with no picture arrived
  // since, it leaves every pixel of the window as it was.
  struct Drawn {
    std::uint64_t list = 0, arrivals = 0;
    QSize size;
    Color background;
    friend bool operator==(const Drawn&, const Drawn&) = default;
  };
  void let_go(Surfaces& surfaces);
  // Whether the layer differs from the one the kept picture shows in a few
  // commands alone, drawn from the same pieces: then, for each piece, the
  // pixels those commands reach in either.
  bool changed_from_kept(const DisplayList& list, std::size_t split, const std::vector<Rect>& direct,
                         const std::vector<std::size_t>& from, QSize size, std::vector<std::vector<Rect>>& out) const;
  void keep_layer(const DisplayList& list, std::size_t split, const std::vector<Rect>& direct,
                  const std::vector<std::size_t>& from, QSize size);
  // The layer's opaque part as it comes: kept as a picture the second time
  // it comes the same (one shown once costs no copy), shown from it after.
  std::uint64_t layer_key_ = 0;  // what the kept picture shows; 0 for none
  std::uint64_t ring_key_ = 0;   // the same round the opaque part, kept with what lay under it; 0 for none
  std::uint64_t seen_key_ = 0;   // the last layer drawn and not kept
  std::size_t from_picture_ = 0;
  std::size_t mended_ = 0;
  // What the kept picture shows, command by command from the layer's
  // first, with where it was drawn from: a layer that comes back with a
  // few of its commands changed is shown from it, those drawn again.
  struct KeptCommand {
    std::size_t kind = 0;
    std::uint64_t hash = 0;
    Rect bounds, drawn;
    friend bool operator==(const KeptCommand&, const KeptCommand&) = default;
  };
  struct KeptLayer {
    std::vector<KeptCommand> commands;
    std::vector<Rect> direct;
    std::vector<std::size_t> from;  // counted from the layer's first command
    QSize size;
  };
  KeptLayer kept_layer_;
  QRegion stale_;  // where the picture does not show what lies under the layer now
  // Where the picture was written since what lay under the kept layer's
  // edge was copied from it: clear of the edge, the copy still matches the
  // picture there without a comparison. None when not known (taken whole).
  std::optional<QRegion> written_since_ring_;
  std::size_t rings_compared_ = 0;
  bool kept_ = false;
  // Once a layer went, the window shows the picture that lay under it
  // wherever it was copied back: the next layer then takes from the window
  // only where it was drawn since (none while a layer is up).
  std::optional<QRegion> unmirrored_;
  std::optional<Drawn> drawn_;  // the frame the window shows
  // The frame the picture under the layer shows whole, as it was taken from
  // the window: none once it was moved or drawn in since.
  std::optional<Drawn> picture_of_;
  std::size_t beneath_drawn_ = 0;
};

// The window's picture in an image (tests and benches draw into one), with
// the picture under its top layer in another.
class ImageFrame {
 public:
  void present(Renderer& renderer, QImage& target, const DisplayList& list, const Damage& damage, Color background);
  const Underlay& underlay() const { return under_; }
  // Lets go of the picture kept for the next layer while no layer is up,
  // and of the last layer's own picture.
  void trim();
  // Whether it holds memory for a picture under a layer, and for a layer's
  // own, for tests.
  bool holds_picture() const { return !picture_.isNull(); }
  bool holds_layer_picture() const { return !layer_.isNull(); }

 private:
  Underlay under_;
  QImage picture_;
  QImage layer_;  // the last layer's own opaque part, kept for its return
  QImage layer_under_;  // what lay under it where it blends, as it was kept
};

// The surfaces of a window kept in an image, with the picture under its
// layer in another image of the same form.
class ImageSurfaces final : public Underlay::Surfaces {
 public:
  ImageSurfaces(QImage& window, QImage& picture, QImage* layer = nullptr, QImage* layer_under = nullptr)
      : window_(window), picture_(picture), layer_(layer), layer_under_(layer_under) {}
  bool has_picture() const override;
  void make_picture() override;
  // The memory stays for the next layer: opening one then costs no
  // allocation of a window's worth of pixels.
  void drop_picture() override {}
  void window_to_picture() override;
  void window_parts_to_picture(const std::vector<Rect>& rects) override;
  void picture_to_window(const std::vector<Rect>& rects) override;
  void move_window(const Damage::Move& m) override { move_pixels(window_, m, window_.devicePixelRatio()); }
  void move_picture(const Damage::Move& m) override { move_pixels(picture_, m, picture_.devicePixelRatio()); }
  void paint_window(const std::function<void(QPainter&)>& paint) override { paint_on(window_, paint); }
  void paint_picture(const std::function<void(QPainter&)>& paint) override { paint_on(picture_, paint); }
  bool veil_into_window(const std::vector<Rect>& rects, Color veil) override;
  bool veil_window(const std::vector<Rect>& rects, Color veil) override;
  bool take_window(const Taking& taking) override;
  bool has_layer_picture(const std::vector<Rect>& rects) const override;
  void window_to_layer_picture(const std::vector<Rect>& rects) override;
  void layer_picture_to_window(const std::vector<Rect>& rects) override;
  void window_parts_to_layer_picture(const std::vector<Rect>& rects) override;
  bool fill_window(const std::vector<Rect>& rects, const std::vector<Color>& colours) override;
  void picture_to_layer_under(const std::vector<Rect>& rects) override;
  bool layer_under_matches(const std::vector<Rect>& rects) const override;
  bool has_layer_under(const std::vector<Rect>& rects) const override;

  static void paint_on(QImage& image, const std::function<void(QPainter&)>& paint);

 private:
  QImage& window_;
  QImage& picture_;
  QImage* layer_;
  QImage* layer_under_;
};

}  // namespace tk::render
