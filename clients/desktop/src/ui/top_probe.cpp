#include "ui/top_probe.hpp"

namespace tegul::ui {

namespace {

// Scrolling areas pass redraws only to the rows in view, so a probe that
// scrolled out of view misses redraws and cannot see itself leave the top
// edge. The probes note the instant of each redraw they see; a probe whose
// last one is older than the previous redraw seen by any probe was out of
// view in between, and so not at the top edge. (Probes live on the
// interface thread.)
struct RedrawClock {
  tk::Instant current{};
  tk::Instant previous{};
};
thread_local RedrawClock redraws;

// Whether the probe saw the redraw just before `at` (or `at` itself).
bool saw_previous_redraw(tk::Instant last_seen, tk::Instant at) {
  if (at != redraws.current) {
    redraws.previous = redraws.current;
    redraws.current = at;
  }
  return last_seen == redraws.previous || last_seen == at;
}

}  // namespace

bool covers_top_edge(float top, float height, float visible_top) {
  // Lists place their rows on whole pixels, up to half a pixel from where
  // the scroll puts them: the edge is taken half a pixel lower, so that the
  // first row still covers it at the list's start, and one row at most does.
  const float edge = visible_top + 0.5f;
  return top <= edge && top + height > edge;
}

namespace widget {

void TopProbe::diff(tk::Tree& tree) const {
  const tk::ElementBase one[] = {content_};
  tree.diff_children(one);
}

tk::Status TopProbe::update(tk::Tree& tree, const tk::Event& event, tk::Layout layout, tk::Cursor cursor,
                            tk::Shell& shell, const tk::Rect& viewport) const {
  if (const auto* redraw = tk::window_event_as<tk::window_event::RedrawRequested>(event)) {
    auto& state = tree.state<State>();
    const bool seen_through = saw_previous_redraw(state.last_seen, redraw->at);
    const bool covered_before = state.covering && seen_through;
    const tk::Rect bounds = layout.bounds();
    const bool covers = covers_top_edge(bounds.y, bounds.height, viewport.y);
    if (covers && !covered_before) shell.publish(message_);
    state.covering = covers;
    state.last_seen = redraw->at;
  }
  return tk::SingleChild::update(tree, event, layout, cursor, shell, viewport);
}

}  // namespace widget

}  // namespace tegul::ui
