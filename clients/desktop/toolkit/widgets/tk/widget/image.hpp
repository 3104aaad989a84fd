#pragma once
// An image view: a picture (tk::Image handle) fitted into its bounds, with
// a crop, a filter, an opacity and rounded corners. Renderers keep the
// picture scaled to its display size with its corners rounded, so an
// unchanged image costs one copy per frame. (The handle is tk::Image, hence
// the view is ImageView; views write tk::image(handle).)

#include "tk/builder.hpp"
#include "tk/image.hpp"
#include "tk/painter.hpp"

namespace tk {

namespace widget {

class ImageView final : public Widget {
 public:
  explicit ImageView(Image handle) : handle_(std::move(handle)) {}
  explicit ImageView(std::shared_ptr<const ImageFeed> feed) : handle_(feed->image()), feed_(std::move(feed)) {}
  Image handle_;
  // When fed, the feed's picture at draw time; the layout keeps to the
  // lengths given and the picture the view was made with.
  std::shared_ptr<const ImageFeed> feed_;
  Length width_{}, height_{};
  ContentFit fit_ = ContentFit::Contain;
  ImageDraw how_{};

  Lengths size() const override { return {width_, height_}; }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  // Where the picture lands inside the bounds for the fit.
  Rect placement(Rect bounds) const;
  const Image& shown() const { return feed_ ? feed_->image() : handle_; }
};

}  // namespace widget

class ImageView : public PlainBuilder<widget::ImageView, ImageView>, public with::Size<ImageView> {
 public:
  explicit ImageView(Image handle) : PlainBuilder(std::make_shared<widget::ImageView>(std::move(handle))) {}
  explicit ImageView(std::shared_ptr<const ImageFeed> feed)
      : PlainBuilder(std::make_shared<widget::ImageView>(std::move(feed))) {}
  ImageView& content_fit(ContentFit f) { return widget().fit_ = f, *this; }
  ImageView& filter(FilterMethod f) { return widget().how_.filter = f, *this; }
  ImageView& opacity(float o) { return widget().how_.opacity = o, *this; }
  ImageView& border_radius(Radius r) { return widget().how_.radius = r, *this; }
  // Shows only this part of the picture, in image pixels.
  ImageView& crop(Rect source) { return widget().how_.source = source, *this; }
  // Its copy at the size shown is made aside, the window showing the frame
  // before until it is ready (ImageDraw::made_aside).
  ImageView& made_aside() { return widget().how_.made_aside = true, *this; }
};
inline ImageView image(Image handle) { return ImageView(std::move(handle)); }
inline ImageView image(std::shared_ptr<const ImageFeed> feed) { return ImageView(std::move(feed)); }

}  // namespace tk
