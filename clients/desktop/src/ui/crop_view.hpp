#pragma once
// The picture area of the media viewer: the part of the picture the zoom and
// pan select, scaled to fit the space, with a hint bar over its bottom edge
// (a "{percent}% · Ajustar" button while zoomed in, and how to zoom and
// pan). It keeps nothing itself: the wheel, presses, releases and moves
// become the viewer's messages, the viewer's update changes the zoom, and
// the view is built again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "i18n/tr.hpp"
#include "media/zoom_pan.hpp"
#include "tk/image.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text.hpp"
#include "ui/fonts.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/row_button_styles.hpp"

namespace tegul::ui {

// The shown picture: its handle and its size in pixels. Zoom and pan work
// in the pixels of that size; the handle may hold a smaller copy of the
// picture (decoded first, to show it sooner), in which case `detail`, once
// there, is the whole picture, drawn where the copy would be enlarged.
struct CropPicture {
  tk::Image image;
  std::uint32_t width = 0, height = 0;
  std::optional<tk::Image> detail;
};

// The viewer's messages the picture area sends.
template <class M>
struct CropViewMessages {
  std::function<M(tk::Size area, float amount)> wheel;  // amount in wheel lines
  M grab;                                               // a press inside the area
  M release;                                            // a release, or the pointer leaving the area
  std::function<M(tk::Point position, tk::Size area)> moved;
  M fit;  // the "Ajustar" button
};

// Whether the picture is zoomed in (the button shows, the hand opens).
bool crop_zoomed_in(float zoom);
// The display scale in percent of the picture's natural size: the fit scale
// (never above 1) times the zoom, rounded, saturating in u32.
std::uint32_t crop_percent(float zoom, tk::Size picture, tk::Size area);
// A wheel turn in lines: lines as they are, pixels divided by 40.
float crop_wheel_lines(tk::ScrollDelta delta);
// The pointer over the area: closed hand while dragging, open hand while
// zoomed in, else the default.
tk::Interaction crop_pointer(const media::ZoomPan& zoom);

// What is drawn of the picture for the part shown: the copy, or the whole
// picture when the copy holds fewer pixels than the part covers on screen,
// with the part in the drawn image's own pixels.
struct CropDrawn {
  tk::Image image;
  tk::Rect source;
};
CropDrawn crop_drawn(const CropPicture& picture, const media::ZoomPanRect& shown);

template <class M>
tk::Element<M> crop_area(const CropPicture& picture, const media::ZoomPan& zoom, const CropViewMessages<M>& on,
                         tk::Size area) {
  const auto iw = static_cast<float>(picture.width), ih = static_cast<float>(picture.height);
  const media::ZoomPanRect shown = media::zoom_pan_visible(zoom, iw, ih, area.width, area.height);
  CropDrawn drawn = crop_drawn(picture, shown);
  // Its copy at the size shown is made aside: until it is ready the window
  // shows what it showed (the viewer still loading).
  tk::Element<M> image = tk::image(std::move(drawn.image))
                             .crop(drawn.source)
                             .made_aside()
                             .width(tk::Length::fixed(shown.screen_width))
                             .height(tk::Length::fixed(shown.screen_height))
                             .into<M>();
  tk::Element<M> centred =
      tk::container<M>(std::move(image)).width(tk::Length::fill()).height(tk::Length::fill()).center();
  tk::MouseArea<M> pointer(std::move(centred));
  pointer.on_scroll([on, area](tk::ScrollDelta d) { return on.wheel(area, crop_wheel_lines(d)); })
      .on_press(on.grab)
      .on_release(on.release)
      .on_exit(on.release)
      .on_move([on, area](tk::Point p) { return on.moved(p, area); });
  if (tk::Interaction shape = crop_pointer(zoom); shape != tk::Interaction::None) pointer.interaction(shape);

  tk::Row<M> hints;
  if (crop_zoomed_in(zoom.zoom)) {
    const std::string label = i18n::fill_placeholders(i18n::tr("{percent}% · Ajustar"),
                                                      {{"percent", crop_percent(zoom.zoom, {iw, ih}, area)}});
    hints.push(tk::button<M>(tk::text(label).font(label_font()).size(12).line_height(1.3f).into<M>())
                   .padding(tk::Padding(3, 8))
                   .style(active_icon_button_style(false))
                   .on_press(on.fit));
  }
  hints.push(tk::text(i18n::tr("Roda do mouse dá zoom · arraste para mover")).size(12).line_height(1.3f).into<M>());
  tk::Element<M> bar = tk::container<M>(hints.spacing(10).align_items(tk::Alignment::Center).into())
                           .padding(tk::Padding(5, 12))
                           .style(&viewer_hint_bar_style);
  tk::Element<M> bottom = tk::container<M>(std::move(bar))
                              .width(tk::Length::fill())
                              .height(tk::Length::fill())
                              .padding(8)
                              .align_x(tk::Alignment::Center)
                              .align_y(tk::Alignment::End);
  return tk::stack<M>({pointer.into(), std::move(bottom)});
}

// The picture area for the space the toolkit gives it.
template <class M>
tk::Element<M> crop_view(CropPicture picture, media::ZoomPan zoom, CropViewMessages<M> on) {
  return tk::responsive<M>([picture = std::move(picture), zoom, on = std::move(on)](tk::Size area) {
    return crop_area<M>(picture, zoom, on, area);
  });
}

}  // namespace tegul::ui
