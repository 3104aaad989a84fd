#pragma once
// A virtual list: a vertical scrollable over keyed rows, for feeds of any
// length. Only the rows in view (and a margin around it) are built, laid
// out and drawn; the others are a height each, measured when they were last
// in view, or estimated until then. Each view hands the list its row count,
// a key per row and a function that builds row i; the list calls it only
// for the rows it shows (write rows with lazy, keyed by what they show, and
// a row that did not change costs nothing). Rows made from models that
// scroll far away are kept a while (the last max_parked of them): one that
// comes back with the same model is placed as it was, not made, diffed or
// laid out again.
//
// The list keeps its place by a row: the row at its anchored edge (the
// bottom for a feed anchored at its newest end) stays where it is on screen
// when rows are inserted above or below it, or when rows above change
// height as they are measured. At the anchored end itself the list stays
// there: new rows at the end of a feed come into view. On a resize the rows
// in view are laid out at once and the others as they come into view.
//
// Offsets count from the anchor, as a scrollable's do: snap and scroll
// operations reach the list by its id, scroll_to_row brings a row into view
// by its key, and the list reports its viewport (content bounds from the
// measured and estimated heights) when it changes.
//
// build(i) may be called whenever the list is laid out until the next view:
// it reads what it captured or the program's state, which does not change
// in between.

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tk/builder.hpp"
#include "tk/widget/scrollable.hpp"

namespace tk {

namespace widget {

namespace scrolling {
struct Frame;
}

class VirtualList final : public Widget {
 public:
  static constexpr std::uint8_t max_row_kinds = 16;
  // How many rows let go of are kept for when they come back (a few
  // screens of a feed): the oldest go first.
  static constexpr std::size_t max_parked = 128;
  struct State final : Scrollable::State {
    // ---- the rows, by index ----
    // Row i is kept in slot first + i of the arrays below: rows let go at
    // the front only move `first`, and rows added at the end take the
    // slots after the last, so a feed that grows or keeps its length
    // touches only the rows that came or went.
    std::size_t first = 0, count = 0;
    std::vector<std::uint64_t> keys;     // by slot
    std::vector<float> heights;          // by slot, as last measured (at any width)
    std::vector<std::uint8_t> measured;  // by slot: whether the row has been; others count at their kind's estimate
    std::vector<std::uint8_t> kinds;     // by slot, for lists of rows of kinds; empty: all of kind 0
    // Over the slots, as Fenwick trees: the sums of the measured heights
    // and, per kind, the counts of the rows not measured, so that where a
    // row starts costs a logarithm of the rows, whatever changed.
    std::vector<double> known_sums;
    struct Kind {
      std::vector<std::int64_t> unknown_sums;
      double measured_total = 0;
      std::size_t measured_count = 0;
      float estimate = 0;  // the height its rows not measured count at
    };
    std::vector<Kind> row_kinds{1};
    std::optional<std::uint64_t> revision;
    bool synced = false;
    // The list was first seen with nothing to match its rows against: the
    // keys are asked only of the rows built, as they are built (a row never
    // measured keeps nothing a key would carry), and of all the rows when
    // one is looked for by its key. Until then the others' slots hold 0.
    bool keys_pending = false;
    struct {
      std::vector<std::uint64_t> keys;
      std::vector<std::size_t> at, to_new;
    } scratch;  // reused by each view's new keys
    float width = -1;  // the rows were measured at
    float spacing = 0;
    double measured_total = 0;
    std::size_t measured_count = 0;
    float estimate = 0;
    // What the rows' last change cost, over the layouts since: the keys
    // asked for and the rows laid out; and over the events since, the
    // built rows whose place was looked at to let go of those far away.
    struct Work {
      std::size_t keys = 0, laid_out = 0, made = 0;  // made: rows whose element was built
      std::size_t looked_at = 0;
    } work;

    // ---- the rows built: ascending by index, tree.children()[k] is built[k]'s ----
    struct Built {
      std::size_t index;
      ElementBase element;
      std::uint64_t generation = 0;  // the view it was built or diffed for
      bool laid_out = false;
      Limits limits;
      std::uint64_t layout_key = 0;
      std::any model;  // what the element was built from, for rows built from models
      // Its model was read while a touch named the row: it may differ from
      // the one the row had when the element came, so the next touch asks
      // it again even when it no longer names the row.
      bool named = false;
    };
    std::vector<Built> built;
    std::uint64_t generation = 0;  // bumped by every view
    // The element the tree was made from or last diffed against, and, while
    // that element is diffed again (one around it touched), the keys of the
    // rows its touched_rows names now: only their models are asked again,
    // and those of the rows built from a model read while named before.
    const Widget* diffed_by = nullptr;
    std::vector<std::uint64_t> named;
    bool named_only = false;

    // ---- rows let go of, kept a while ----
    // Rows made from models that went far from the view, with their
    // element, tree and layout: one that comes back with the same model is
    // placed as it was, not made and laid out again. They are in no order
    // (one taken back leaves its place to the last): `age` says which went
    // latest, so that taking one back or letting the oldest go moves one
    // row, not those after it.
    struct Parked {
      std::uint64_t key;
      Built built;
      Tree tree;
      std::uint64_t age = 0;  // from parked_count when it was let go
    };
    std::vector<Parked> parked;
    std::uint64_t parked_count = 0;  // rows let go of so far

    // ---- the position ----
    // The view lies so that the anchor row's point at row_fraction of its
    // height is delta below the view's point at view_fraction of its height.
    struct Hold {
      std::size_t index = 0;
      double row_fraction = 0, view_fraction = 0, delta = 0;
    };
    std::optional<Hold> hold;
    bool stuck = true;  // at the anchored end
    double view_top = 0;
    Vector placed;  // the offset the last layout left: a different one was scrolled to
    std::optional<std::pair<ElementKey, Alignment>> wanted_row;
    std::optional<float> wanted_offset;  // scrolled to, from the anchor
    // Rows are placed relative to one of them, the origin, which lies at
    // origin_at in those coordinates: they keep their coordinates while the
    // list scrolls, and when the origin passes to another row.
    std::size_t origin = std::size_t(-1);
    double origin_top = 0;
    double origin_at = 0;
    float shift = 0;  // from the rows' coordinates to the view's, whole pixels

    void scroll_to_row(ElementKey key, Alignment align) override { wanted_row = {key, align}; }
    void scroll_to(AbsoluteOffset offset) override {
      widget::Scrollable::State::scroll_to(offset);
      if (offset.y) wanted_offset = *offset.y;
    }

    std::uint64_t key(std::size_t i) const { return keys[first + i]; }
    std::uint8_t kind_of_slot(std::size_t k) const { return kinds.empty() ? 0 : kinds[k]; }
    float height(std::size_t i) const {
      return measured[first + i] ? heights[first + i] : row_kinds[kind_of_slot(first + i)].estimate;
    }
    double top(std::size_t i) const;
    double content_height() const;
    // Row i measured at h.
    void set_height(std::size_t i, float h);
    // Slot k holds a row with the key, its height as given or not measured.
    void set_slot(std::size_t k, std::uint64_t key, float h, bool is_measured);
    // The sums made afresh from the slots as they stand.
    void rebuild_sums();
    // Every unmeasured row counting at its kind's estimate.
    double unknown_height(std::size_t from_slot, std::size_t to_slot) const;
    // Makes row i the origin, keeping the rows' coordinates when the rows
    // from the old origin to it are measured.
    void move_origin(std::size_t i);
    // The row whose extent holds y (the first or last row outside the content).
    std::size_t row_at(double y) const;
  };

  std::size_t count_ = 0;
  std::function<ElementKey(std::size_t)> key_;
  std::function<ElementBase(std::size_t)> row_;
  // Rows built from models (see models() below): row i's model, and the
  // element made from one.
  std::function<std::any(std::size_t)> model_;
  std::function<ElementBase(const std::any&)> build_;
  // Row i's model asked again for a built or parked row: compared (when
  // `compare`) with the one `kept` holds where it was made, and put there
  // only when it differs; true when it was put there.
  std::function<bool(std::size_t, std::any& kept, bool compare)> refresh_;
  std::function<std::uint8_t(std::size_t)> kind_;
  std::function<std::vector<ElementKey>()> touched_;
  std::optional<std::uint64_t> revision_;
  struct Kept {
    std::uint64_t since = 0;
    std::size_t from = 0, to = 0;
    std::ptrdiff_t shift = 0;
  };
  std::optional<Kept> kept_;
  std::string id_;
  Length width_ = Length::fill(), height_ = Length::fill();
  float spacing_ = 0;
  float margin_ = 300;  // built beyond each edge of the view
  std::optional<float> estimate_;
  ScrollAnchor anchor_ = ScrollAnchor::Start;
  Scrollbar scrollbar_{};
  std::function<std::any(const Viewport&)> on_scroll_;
  ScrollableStyleFn style_ = &style::scrollable;

  Lengths size() const override { return {width_, height_}; }
  bool shows_overlay() const override { return false; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override;
  void diff(Tree& tree) const override;
  const std::string* id() const override { return id_.empty() ? nullptr : &id_; }
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override;

 private:
  float estimate(const State& s) const;
  void sync(State& s, std::vector<Tree>& trees) const;
  bool sync_kept(State& s, std::vector<std::size_t>& to_new) const;
  // Makes the built row's element for the current view; false when it kept
  // the one it had, built from the same model.
  bool make_row(State::Built& b, bool fresh) const;
  // Whether the touch the list was diffed for names row i.
  bool named_now(const State& s, std::size_t i) const;
  // Row i taken back from those let go of, when it was kept with the
  // model it has now; its tree goes to `tree`.
  bool unpark(State& s, std::size_t i, State::Built& b, Tree& tree) const;
  // The row let go of at p no longer kept: the last takes its place.
  static void drop_parked(State& s, std::size_t p);
  void resolve_position(State& s, float view_height) const;
  double view_top_of(State& s, float view_height) const;
  void hold_at(State& s, double view_top, float view_height) const;
  bool measure(State& s, std::vector<Tree>& trees, double from, double to, float view_height,
               const LayoutContext& ctx) const;
  void ask_kinds(State& s) const;
  bool measure_one_of_each_kind(State& s, const Limits& row_limits, const LayoutContext& ctx) const;
  void count_measured(State& s, std::size_t i, float h) const;
  bool update_estimates(State& s) const;
  void place(State& s, std::vector<Tree>& trees, float view_height) const;
  void drop_far_rows(Tree& tree, Layout layout, Shell& shell, const Rect& viewport) const;
  Layout row_layout(const Tree& tree, Layout layout, std::size_t k) const;
  Viewport viewport_of(const State& s, Layout layout) const;
  scrolling::Frame frame() const;
};

}  // namespace widget

template <class M>
class VirtualList : public Builder<widget::VirtualList, M, VirtualList<M>>,
                    public with::Size<VirtualList<M>>,
                    public with::Id<VirtualList<M>>,
                    public with::Style<VirtualList<M>, ScrollableStyleFn> {
 public:
  VirtualList(std::size_t count, std::function<ElementKey(std::size_t)> key, std::function<Element<M>(std::size_t)> row)
      : Builder<widget::VirtualList, M, VirtualList<M>>(std::make_shared<widget::VirtualList>()) {
    this->w_->count_ = count;
    this->w_->key_ = std::move(key);
    this->w_->row_ = [row = std::move(row)](std::size_t i) -> ElementBase { return row(i); };
  }
  // Rows made from a model each, in place of the row function: a built row
  // whose model is the same as the one its element was made from keeps that
  // element in a new view (nothing made, diffed or laid out again). The
  // element must be a function of the model alone.
  template <class Model>
  VirtualList& models(std::function<Model(std::size_t)> model, std::function<Element<M>(const Model&)> build) {
    auto& w = this->widget();
    auto made = std::make_shared<std::function<Model(std::size_t)>>(std::move(model));
    w.model_ = [made](std::size_t i) { return std::any((*made)(i)); };
    // An unchanged model, as most are at each view, goes no further than
    // where it was made: it is neither moved nor boxed to be compared.
    w.refresh_ = [made](std::size_t i, std::any& kept, bool compare) {
      Model m = (*made)(i);
      if (const Model* old = compare ? std::any_cast<Model>(&kept) : nullptr; old && *old == m) return false;
      kept = std::move(m);
      return true;
    };
    w.build_ = [build = std::move(build)](const std::any& m) -> ElementBase { return build(*std::any_cast<Model>(&m)); };
    return *this;
  }
  // Promises that when this same element is diffed again (a lazy element
  // around it kept and touched), a row's model can differ from the one it
  // had when the element came only for the rows with the keys `rows`
  // answers then: the list asks again the models of those rows and of the
  // rows it built from a model read while they were named at a diff before
  // (so that a row named no more goes back to its first model), and the
  // other rows keep their elements without their models being asked.
  VirtualList& touched_rows(std::function<std::vector<ElementKey>()> rows) {
    this->widget().touched_ = std::move(rows);
    return *this;
  }
  // Offsets count from the end, and the list stays at the newest end of a feed.
  VirtualList& anchor_bottom() { return anchor(ScrollAnchor::End); }
  VirtualList& anchor(ScrollAnchor a) {
    this->widget().anchor_ = a;
    return *this;
  }
  VirtualList& spacing(float s) {
    this->widget().spacing_ = s;
    return *this;
  }
  // How far beyond each edge of the view rows are built, in pixels.
  VirtualList& margin(float px) {
    this->widget().margin_ = px;
    return *this;
  }
  // The height of rows not yet measured; by default the mean of those measured.
  VirtualList& estimated_row_height(float px) {
    this->widget().estimate_ = px;
    return *this;
  }
  // Rows of a few kinds (numbered from 0, at most max_row_kinds), each kind
  // as tall as its rows measured: a row not measured counts at the mean of
  // its kind's, and the list lays out one row of each kind it holds
  // before placing the view, so that where every row starts, and the
  // scrollbar's handle, are right from the first frame on when the rows of
  // a kind are of one height. The kinds are asked of every row when the
  // revision changes: for lists of hundreds of rows, not of a feed's.
  VirtualList& kinds(std::function<std::uint8_t(std::size_t)> kind_of) {
    this->widget().kind_ = std::move(kind_of);
    return *this;
  }
  // Promises that the row count and keys change only when the revision
  // does, so that a view with the same revision asks no key again.
  VirtualList& revision(std::uint64_t r) {
    this->widget().revision_ = r;
    return *this;
  }
  // Promises more: the rows from `from` up to `to` are rows from + shift
  // up to to + shift of revision `since` (a feed that lost rows at its
  // start and gained some at its end: the rows between only moved up).
  // A list that shows revision `since` asks then only the keys of the other
  // rows, and keeps the heights it knows of those it kept.
  VirtualList& kept_rows(std::uint64_t since, std::size_t from, std::size_t to, std::ptrdiff_t shift) {
    this->widget().kept_ = widget::VirtualList::Kept{since, from, to, shift};
    return *this;
  }
  VirtualList& scrollbar(Scrollbar bar) {
    this->widget().scrollbar_ = bar;
    return *this;
  }
  VirtualList& on_scroll(std::function<M(const Viewport&)> f) {
    this->widget().on_scroll_ = [f = std::move(f)](const Viewport& v) { return std::any(f(v)); };
    return *this;
  }
};

template <class M>
VirtualList<M> virtual_list(std::size_t count, std::function<ElementKey(std::size_t)> key,
                            std::function<Element<M>(std::size_t)> row) {
  return VirtualList<M>(count, std::move(key), std::move(row));
}

}  // namespace tk
