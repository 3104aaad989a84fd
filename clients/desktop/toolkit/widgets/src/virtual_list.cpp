// Virtual lists: rows built, laid out and drawn only around the view.

#include "tk/widget/virtual_list.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <unordered_map>

#include "scrolling.hpp"
#include "tk/operation.hpp"
#include "tk/overlay.hpp"
#include "tk/painter.hpp"
#include "tk/text.hpp"
#include "tk/theme.hpp"
#include "tk/widget/lazy.hpp"

namespace tk::widget {

namespace {

constexpr std::size_t none = std::size_t(-1);
constexpr float default_estimate = 40;
// How close to the anchored end counts as being there.
constexpr double at_end = 0.5;

// Where each new key was before: its old index, or none. A common start and
// end, rows dropped or added at the front of what is left (older pages
// loaded, the oldest rows let go) and a block inserted or removed are found
// by scans in step; whatever else moved, through a hash of the old keys.
void match_keys(std::span<const std::uint64_t> old, std::span<const std::uint64_t> next, std::vector<std::size_t>& at) {
  const std::size_t no = old.size(), nn = next.size();
  at.assign(nn, none);
  std::size_t p = 0;
  while (p < no && p < nn && old[p] == next[p]) at[p] = p, ++p;
  std::size_t s = 0;
  while (s < no - p && s < nn - p && old[no - 1 - s] == next[nn - 1 - s]) at[nn - 1 - s] = no - 1 - s, ++s;
  const std::size_t ob = p, oe = no - s, nb = p, ne = nn - s;
  if (ob == oe || nb == ne) return;

  std::size_t run_from = oe, run_to = oe;  // the old rows the run took
  auto run = [&](std::size_t o, std::size_t n) {
    run_from = o;
    for (; o < oe && n < ne && old[o] == next[n]; ++o, ++n) at[n] = o;
    run_to = o;
  };
  if (auto f = std::find(old.begin() + long(ob), old.begin() + long(oe), next[nb]); f != old.begin() + long(oe))
    run(std::size_t(f - old.begin()), nb);
  else if (auto g = std::find(next.begin() + long(nb), next.begin() + long(ne), old[ob]); g != next.begin() + long(ne))
    run(ob, std::size_t(g - next.begin()));

  std::unordered_map<std::uint64_t, std::size_t> by_key;
  for (std::size_t n = nb; n < ne; ++n) {
    if (at[n] != none) continue;
    if (by_key.empty()) {
      by_key.reserve(oe - ob);
      for (std::size_t o = ob; o < oe; ++o)
        if (o < run_from || o >= run_to) by_key.try_emplace(old[o], o);
      if (by_key.empty()) break;
    }
    if (auto it = by_key.find(next[n]); it != by_key.end()) {
      at[n] = it->second;
      by_key.erase(it);
    }
  }
}

// The row's point a hold keeps, and the view's, as fractions of their heights.
double fraction(Alignment a) { return a == Alignment::Start ? 0 : a == Alignment::Center ? 0.5 : 1; }

}  // namespace

// ---- state ----

namespace {

// Fenwick trees over the slots: t[k] (1-based) sums the slots (k - lowbit(k), k].
template <class T>
void fenwick_add(std::vector<T>& t, std::size_t slot, T delta) {
  for (std::size_t k = slot + 1; k < t.size(); k += k & (~k + 1)) t[k] += delta;
}

// The sum of the slots before `slot`.
template <class T>
T fenwick_prefix(const std::vector<T>& t, std::size_t slot) {
  T sum{};
  for (std::size_t k = slot; k > 0; k -= k & (~k + 1)) sum += t[k];
  return sum;
}

template <class T, class F>
void fenwick_build(std::vector<T>& t, std::size_t slots, F value) {
  t.assign(slots + 1, T{});
  for (std::size_t k = 1; k <= slots; ++k) {
    t[k] += value(k - 1);
    const std::size_t up = k + (k & (~k + 1));
    if (up <= slots) t[up] += t[k];
  }
}

constexpr std::size_t min_slots = 64;

// Arrays for n rows with room on both sides, for rows that come at either
// end: the slot of the first row, and how many slots in all.
struct Slots {
  std::size_t room, total;
};
Slots slots_for(std::size_t n) {
  const std::size_t room = std::max(min_slots, n / 4);
  return {room, room + std::max(min_slots, 2 * n)};
}

}  // namespace

double VirtualList::State::unknown_height(std::size_t from_slot, std::size_t to_slot) const {
  double sum = 0;
  for (const Kind& kind : row_kinds) {
    const auto unknown = fenwick_prefix(kind.unknown_sums, to_slot) - fenwick_prefix(kind.unknown_sums, from_slot);
    if (unknown) sum += double(unknown) * kind.estimate;
  }
  return sum;
}

double VirtualList::State::top(std::size_t i) const {
  const double known = fenwick_prefix(known_sums, first + i) - fenwick_prefix(known_sums, first);
  return known + unknown_height(first, first + i) + double(i) * spacing;
}

double VirtualList::State::content_height() const { return count == 0 ? 0 : top(count) - spacing; }

void VirtualList::State::set_slot(std::size_t k, std::uint64_t key, float h, bool is_measured) {
  const double known_before = measured[k] ? heights[k] : 0.0, known_after = is_measured ? h : 0.0;
  const std::int64_t unknown_before = measured[k] ? 0 : 1, unknown_after = is_measured ? 0 : 1;
  if (known_after != known_before) fenwick_add(known_sums, k, known_after - known_before);
  if (unknown_after != unknown_before)
    fenwick_add(row_kinds[kind_of_slot(k)].unknown_sums, k, unknown_after - unknown_before);
  keys[k] = key;
  heights[k] = is_measured ? h : 0.f;
  measured[k] = is_measured ? 1 : 0;
}

void VirtualList::State::set_height(std::size_t i, float h) { set_slot(first + i, keys[first + i], h, true); }

void VirtualList::State::rebuild_sums() {
  const std::size_t slots = keys.size();
  fenwick_build(known_sums, slots, [&](std::size_t k) { return measured[k] ? double(heights[k]) : 0.0; });
  for (std::size_t c = 0; c < row_kinds.size(); ++c) {
    fenwick_build(row_kinds[c].unknown_sums, slots,
                  [&](std::size_t k) { return std::int64_t(!measured[k] && kind_of_slot(k) == c ? 1 : 0); });
  }
}

void VirtualList::State::move_origin(std::size_t i) {
  bool kept = origin < count;
  for (std::size_t k = std::min(origin, i); kept && k < std::max(origin, i); ++k) kept = measured[first + k];
  // Far from where they started, coordinates start again (float precision).
  origin_at = kept ? origin_at + (top(i) - top(origin)) : 0.0;
  if (std::abs(origin_at) > 1e5) origin_at = 0;
  origin = i;
}

std::size_t VirtualList::State::row_at(double y) const {
  const std::size_t n = count;
  if (n == 0) return 0;
  // The last row starting at or above y.
  std::size_t lo = 0, hi = n;  // top(lo) <= y is kept, or lo is 0
  while (hi - lo > 1) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (top(mid) <= y) lo = mid;
    else hi = mid;
  }
  return lo;
}

// ---- widget ----

std::any VirtualList::state() const {
  State s;
  s.anchor = anchor_;
  s.diffed_by = this;  // the tree is made from this element
  return s;
}

scrolling::Frame VirtualList::frame() const { return {ScrollDirection::Vertical, scrollbar_, scrollbar_}; }

float VirtualList::estimate(const State& s) const {
  if (estimate_) return *estimate_;
  return s.measured_count ? float(s.measured_total / double(s.measured_count)) : default_estimate;
}

void VirtualList::diff(Tree& tree) const {
  // The rows follow the new view at the next layout.
  auto& s = tree.state<State>();
  ++s.generation;
  s.synced = false;
  s.named_only = touched_ && s.diffed_by == this;
  s.diffed_by = this;
  s.named.clear();
  if (!s.named_only) return;
  // The rows named before are known by their mark (State::Built::named):
  // only those named now are listed.
  for (const ElementKey& k : touched_()) s.named.push_back(k.value);
}

bool VirtualList::sync_kept(State& s, std::vector<std::size_t>& to_new) const {
  const Kept k = *kept_;
  const std::size_t old_count = s.count, n = count_;
  const auto from = std::ptrdiff_t(k.from), to = std::ptrdiff_t(k.to);
  if (k.from > k.to || k.to > n || from + k.shift < 0 || to + k.shift > std::ptrdiff_t(old_count)) return false;
  // The rows that matter across the change (built, held, the origin), by
  // their old index and key, before their slots change.
  std::vector<std::pair<std::size_t, std::uint64_t>> tracked;
  tracked.reserve(s.built.size() + 2);
  for (const State::Built& b : s.built) tracked.push_back({b.index, s.key(b.index)});
  if (s.hold && s.hold->index < old_count) tracked.push_back({s.hold->index, s.key(s.hold->index)});
  if (s.origin < old_count) tracked.push_back({s.origin, s.key(s.origin)});

  // Row i goes to slot base + i: the kept rows stay in their slots.
  std::ptrdiff_t base = std::ptrdiff_t(s.first) + k.shift;
  std::ptrdiff_t old_first = std::ptrdiff_t(s.first);  // where old row 0 lies, in the arrays as they will be
  if (base < 0 || std::size_t(base) + n > s.keys.size()) {
    // Out of slots at either end: the rows move to arrays with room on both sides.
    const auto [room, slots] = slots_for(n);
    const std::ptrdiff_t moved_by = std::ptrdiff_t(room) - base;  // old slot + moved_by: new slot
    std::vector<std::uint64_t> keys(slots, 0);
    std::vector<float> heights(slots, 0.f);
    std::vector<std::uint8_t> measured(slots, 0), kinds(s.kinds.empty() ? 0 : slots, 0);
    for (std::size_t j = 0; j < old_count; ++j) {
      const std::ptrdiff_t slot = old_first + std::ptrdiff_t(j) + moved_by;
      if (slot < 0 || slot >= std::ptrdiff_t(slots)) continue;
      keys[std::size_t(slot)] = s.keys[s.first + j];
      heights[std::size_t(slot)] = s.heights[s.first + j];
      measured[std::size_t(slot)] = s.measured[s.first + j];
      if (!kinds.empty()) kinds[std::size_t(slot)] = s.kinds[s.first + j];
    }
    s.keys = std::move(keys);
    s.heights = std::move(heights);
    s.measured = std::move(measured);
    s.kinds = std::move(kinds);
    s.rebuild_sums();
    old_first += moved_by;
    base = std::ptrdiff_t(room);
  }
  // Only the rows before and after the kept ones are asked for; a row that
  // finds its own key in its slot keeps its height.
  auto ask = [&](std::size_t i) {
    const std::uint64_t key = key_(i).value;
    ++s.work.keys;
    const std::size_t slot = std::size_t(base) + i;
    const std::ptrdiff_t old_row = std::ptrdiff_t(slot) - old_first;
    if (old_row >= 0 && old_row < std::ptrdiff_t(old_count) && s.keys[slot] == key) return;
    s.set_slot(slot, key, 0.f, false);
  };
  for (std::size_t i = 0; i < k.from; ++i) ask(i);
  for (std::size_t i = k.to; i < n; ++i) ask(i);
  s.first = std::size_t(base);
  s.count = n;

  // Where the tracked rows went: the kept ones by the promise, the others
  // to a row asked for with their key, if any.
  to_new.clear();
  for (const auto& [old, key] : tracked) {
    const std::ptrdiff_t o = std::ptrdiff_t(old);
    std::size_t found = none;
    if (o >= from + k.shift && o < to + k.shift) {
      found = std::size_t(o - k.shift);
    } else {
      for (std::size_t i = 0; i < k.from && found == none; ++i)
        if (s.key(i) == key) found = i;
      for (std::size_t i = k.to; i < n && found == none; ++i)
        if (s.key(i) == key) found = i;
    }
    to_new.push_back(old);
    to_new.push_back(found);
  }
  return true;
}

void VirtualList::sync(State& s, std::vector<Tree>& trees) const {
  s.synced = true;
  if (revision_ && s.revision == revision_ && s.count == count_) return;
  s.work = {};
  const std::optional<std::uint64_t> shown = s.revision;
  s.revision = revision_;
  const std::size_t old_count = s.count, n = count_;
  auto& to_new = s.scratch.to_new;

  // Where each old row went, or none.
  std::function<std::size_t(std::size_t)> moved;
  if (kept_ && shown && *shown == kept_->since && sync_kept(s, to_new)) {
    ask_kinds(s);
    // to_new holds pairs (old index, new index) of the rows tracked.
    const Kept k = *kept_;
    moved = [&to_new, k](std::size_t old) {
      const auto o = std::ptrdiff_t(old);
      if (o >= std::ptrdiff_t(k.from) + k.shift && o < std::ptrdiff_t(k.to) + k.shift) return std::size_t(o - k.shift);
      for (std::size_t p = 0; p + 1 < to_new.size(); p += 2)
        if (to_new[p] == old) return to_new[p + 1];
      return none;
    };
  } else if (old_count == 0 && s.built.empty()) {
    // Nothing to match: every row comes unmeasured, its key asked when it is built.
    const auto [room, slots] = slots_for(n);
    s.keys.assign(slots, 0);
    s.heights.assign(slots, 0.f);
    s.measured.assign(slots, 0);
    s.first = room;
    s.count = n;
    s.keys_pending = n > 0;
    // The sums of no height and of one unmeasured row per slot, all of kind 0.
    s.kinds.clear();
    s.known_sums.assign(slots + 1, 0.0);
    for (State::Kind& kind : s.row_kinds) kind.unknown_sums.assign(slots + 1, 0);
    auto& unknown = s.row_kinds[0].unknown_sums;
    for (std::size_t k = 1; k <= slots; ++k) unknown[k] = std::int64_t(k & (~k + 1));
    ask_kinds(s);
    moved = [](std::size_t) { return none; };
  } else {
    // Into buffers kept from one view to the next.
    s.keys_pending = false;
    auto& keys = s.scratch.keys;
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = key_(i).value;
    s.work.keys += n;
    const std::span<const std::uint64_t> old_keys(s.keys.data() + s.first, old_count);
    if (old_count == n && std::equal(keys.begin(), keys.end(), old_keys.begin())) {
      ask_kinds(s);
      return;
    }
    auto& at = s.scratch.at;
    match_keys(old_keys, keys, at);
    to_new.assign(old_count, none);
    // Room on both sides, for rows that come at either end.
    const auto [room, slots] = slots_for(n);
    std::vector<std::uint64_t> new_keys(slots, 0);
    std::vector<float> heights(slots, 0.f);
    std::vector<std::uint8_t> measured(slots, 0), kinds(s.kinds.empty() ? 0 : slots, 0);
    std::copy(keys.begin(), keys.end(), new_keys.begin() + long(room));
    for (std::size_t i = 0; i < n; ++i) {
      if (at[i] == none) continue;
      to_new[at[i]] = i;
      heights[room + i] = s.heights[s.first + at[i]];
      measured[room + i] = s.measured[s.first + at[i]];
      if (!kinds.empty()) kinds[room + i] = s.kinds[s.first + at[i]];
    }
    s.keys = std::move(new_keys);
    s.heights = std::move(heights);
    s.measured = std::move(measured);
    s.kinds = std::move(kinds);
    s.first = room;
    s.count = n;
    s.rebuild_sums();
    ask_kinds(s);
    moved = [&to_new, old_count](std::size_t old) { return old < old_count ? to_new[old] : none; };
  }

  // Built rows follow their keys; those whose rows went are let go.
  bool in_order = true;
  for (std::size_t k = s.built.size(); k-- > 0;) {
    const std::size_t ni = moved(s.built[k].index);
    if (ni == none) {
      s.built.erase(s.built.begin() + long(k));
      trees.erase(trees.begin() + long(k));
      continue;
    }
    s.built[k].index = ni;
    in_order = in_order && (k + 1 >= s.built.size() || s.built[k + 1].index > ni);
  }
  if (!in_order) {
    std::vector<std::size_t> order(s.built.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return s.built[a].index < s.built[b].index; });
    std::vector<State::Built> built;
    std::vector<Tree> sorted;
    for (std::size_t k : order) {
      built.push_back(std::move(s.built[k]));
      sorted.push_back(std::move(trees[k]));
    }
    s.built = std::move(built);
    trees = std::move(sorted);
  }

  // The row the view is held by, or the nearest one left of it.
  if (s.hold) {
    const std::size_t old = s.hold->index, count = old_count;
    std::size_t found = none;
    for (std::size_t d = 0; old < count && found == none && (d <= old || old + d < count); ++d) {
      if (old + d < count && moved(old + d) != none) found = moved(old + d);
      else if (d <= old && moved(old - d) != none) found = moved(old - d);
    }
    if (found == none) s.hold.reset();
    else s.hold->index = found;
  }
  s.origin = s.origin < old_count ? moved(s.origin) : none;
}

double VirtualList::view_top_of(State& s, float vh) const {
  const double content = s.content_height();
  const double end = content - vh;
  // A bottom-anchored list shorter than its view rests on its bottom edge.
  const double lo = anchor_ == ScrollAnchor::End ? std::min(0.0, end) : 0.0;
  const double hi = std::max(lo, end);
  double top = lo;
  if (s.pending_snap || s.wanted_offset) {
    // An offset asked for is where the view goes, once the rows there are measured.
    const double max = std::max(0.0, end);
    double offset = s.wanted_offset ? std::clamp(double(*s.wanted_offset), 0.0, max) : 0;
    if (s.pending_snap && s.pending_snap->y) offset = std::clamp(double(*s.pending_snap->y), 0.0, 1.0) * max;
    top = anchor_ == ScrollAnchor::End ? hi - offset : offset;
  } else if (s.stuck || !s.hold || s.hold->index >= s.count) {
    top = anchor_ == ScrollAnchor::End ? hi : lo;
  } else {
    const auto& h = *s.hold;
    top = s.top(h.index) + h.row_fraction * s.height(h.index) - h.view_fraction * vh - h.delta;
  }
  return std::clamp(top, lo, hi);
}

void VirtualList::hold_at(State& s, double view_top, float vh) const {
  const std::size_t n = s.count;
  const double max = std::max(0.0, s.content_height() - vh);
  const double offset = anchor_ == ScrollAnchor::End ? max - std::clamp(view_top, 0.0, max) : view_top;
  s.stuck = offset <= at_end;
  if (n == 0) {
    s.hold.reset();
    return;
  }
  // The row at the anchored edge of the view.
  const bool end = anchor_ == ScrollAnchor::End;
  const double edge = end ? view_top + vh : view_top;
  const std::size_t i = s.row_at(end ? edge - at_end : edge);
  s.hold = State::Hold{i, 0, end ? 1.0 : 0.0, s.top(i) - edge};
}

void VirtualList::resolve_position(State& s, float vh) const {
  if (s.wanted_row) {
    auto [key, align] = *s.wanted_row;
    s.wanted_row.reset();
    if (s.keys_pending) {
      for (std::size_t i = 0; i < s.count; ++i) s.keys[s.first + i] = key_(i).value;
      s.work.keys += s.count;
      s.keys_pending = false;
    }
    const auto rows_begin = s.keys.begin() + long(s.first), rows_end = rows_begin + long(s.count);
    auto it = std::find(rows_begin, rows_end, key.value);
    if (it != rows_end) {
      s.hold = State::Hold{std::size_t(it - rows_begin), fraction(align), fraction(align), 0};
      s.stuck = false;
      s.pending_snap.reset();
      s.wanted_offset.reset();
      return;
    }
  }
  // Offsets asked for are kept until the rows are measured (view_top_of).
  if (s.pending_snap || s.wanted_offset || s.offset == s.placed) return;
  // Scrolled by the wheel or a drag: the view is held by the row now at its
  // edge, so that rows measured on the way in do not move it.
  const double max = std::max(0.0, s.content_height() - vh);
  const double offset = std::clamp(double(s.offset.y), 0.0, max);
  const double top = anchor_ == ScrollAnchor::End ? (max > 0 ? max - offset : s.content_height() - vh) : offset;
  hold_at(s, top, vh);
}

bool VirtualList::measure(State& s, std::vector<Tree>& trees, double from, double to, float vh,
                          const LayoutContext& ctx) const {
  const std::size_t n = s.count;
  bool changed = false;
  if (n > 0) {
    // Build the rows the window holds that are not built yet.
    const std::size_t first = s.row_at(std::max(0.0, from)), last = s.row_at(to);
    std::vector<std::pair<State::Built, Tree>> fresh;  // empty, unallocated, while every row is built
    std::size_t k = 0;
    for (std::size_t i = first; i <= last; ++i) {
      while (k < s.built.size() && s.built[k].index < i) ++k;
      if (k < s.built.size() && s.built[k].index == i) continue;
      if (s.keys_pending && s.keys[s.first + i] == 0) {  // not asked yet
        s.keys[s.first + i] = key_(i).value;
        ++s.work.keys;
      }
      State::Built b{i, {}, s.generation, false, {}, 0, {}};
      Tree row;
      if (!unpark(s, i, b, row)) {
        make_row(b, true);
        ++s.work.made;
        row = Tree::make(b.element);
      }
      b.named = named_now(s, i);
      fresh.emplace_back(std::move(b), std::move(row));
    }
    // The new rows go among the built ones together, from the last back,
    // so that a built row moves once however many come before it.
    if (!fresh.empty()) {
      std::size_t a = s.built.size(), f = fresh.size(), out = a + f;
      s.built.resize(out);
      trees.resize(out);
      while (f > 0) {
        --out;
        if (a > 0 && s.built[a - 1].index > fresh[f - 1].first.index) {
          --a;
          s.built[out] = std::move(s.built[a]);
          trees[out] = std::move(trees[a]);
        } else {
          --f;
          s.built[out] = std::move(fresh[f].first);
          trees[out] = std::move(fresh[f].second);
        }
      }
    }
  }
  // Every built row follows the current view and is laid out at the
  // width; after a resize, those out of view keep their layout (and height)
  // until they come into view. Rows go from the anchored edge on, so that
  // rows pushed out of view by those laid out before them are left be.
  const Limits row_limits{{0, 0}, {s.width, infinite}};
  const std::uint64_t key = ctx.theme.layout_key() ^ (text_settings_generation() * 0x9e3779b97f4a7c15ull);
  const bool from_end = anchor_ == ScrollAnchor::End;
  for (std::size_t step = 0; step < s.built.size(); ++step) {
    const std::size_t k = from_end ? s.built.size() - 1 - step : step;
    auto& b = s.built[k];
    if (b.generation != s.generation) {
      b.generation = s.generation;
      // A row the touch does not name keeps its element, unless it was
      // built while named before: its model may go back to the one it had
      // (under the memo check every row is made again).
      const bool named = named_now(s, b.index);
      const bool kept = s.named_only && model_ && !detail::memo_check_installed() && !named && !b.named;
      if (!kept) {
        if (make_row(b, false)) {
          ++s.work.made;
          trees[k].diff(b.element);
          b.laid_out = false;
        }
        b.named = named;
      }
    }
    // Where the row lies is asked only of a row laid out at other limits.
    const auto in_view = [&] {
      const double top = s.top(b.index), view_top = view_top_of(s, vh);
      return top + s.height(b.index) >= view_top && top <= view_top + vh;
    };
    if (b.laid_out && b.layout_key == key && s.measured[s.first + b.index] && (b.limits == row_limits || !in_view()))
      continue;
    const float h = layout_child(b.element, trees[k], row_limits, ctx).height;
    b.laid_out = true;
    b.limits = row_limits;
    b.layout_key = key;
    count_measured(s, b.index, h);
    if (!s.measured[s.first + b.index] || s.heights[s.first + b.index] != h) {
      s.set_height(b.index, h);
      changed = true;
    }
  }
  changed |= measure_one_of_each_kind(s, row_limits, ctx);
  changed |= update_estimates(s);
  return changed;
}

void VirtualList::count_measured(State& s, std::size_t i, float h) const {
  s.measured_total += h;
  ++s.measured_count;
  State::Kind& kind = s.row_kinds[s.kind_of_slot(s.first + i)];
  kind.measured_total += h;
  ++kind.measured_count;
  ++s.work.laid_out;
}

bool VirtualList::update_estimates(State& s) const {
  // Rows not measured yet count at the estimate, or in a list of kinds at
  // the mean of those of their kind that were.
  const float guess = estimate(s);
  bool changed = guess != s.estimate;
  s.estimate = guess;
  for (State::Kind& kind : s.row_kinds) {
    const float e = kind_ && kind.measured_count ? float(kind.measured_total / double(kind.measured_count)) : guess;
    changed |= e != kind.estimate;
    kind.estimate = e;
  }
  return changed;
}

void VirtualList::ask_kinds(State& s) const {
  if (!kind_) {
    if (!s.kinds.empty()) {
      s.kinds.clear();
      s.rebuild_sums();
    }
    return;
  }
  // A row that became of another kind is measured again.
  const bool known = s.kinds.size() == s.keys.size();
  if (!known) s.kinds.assign(s.keys.size(), 0);
  for (std::size_t i = 0; i < s.count; ++i) {
    const std::size_t slot = s.first + i;
    const std::uint8_t kind = std::min<std::uint8_t>(kind_(i), max_row_kinds - 1);
    if (known && s.kinds[slot] != kind) s.measured[slot] = 0, s.heights[slot] = 0;
    s.kinds[slot] = kind;
    if (kind >= s.row_kinds.size()) s.row_kinds.resize(kind + 1u);
  }
  s.rebuild_sums();
}

bool VirtualList::measure_one_of_each_kind(State& s, const Limits& row_limits, const LayoutContext& ctx) const {
  if (!kind_) return false;
  bool changed = false;
  for (std::size_t c = 0; c < s.row_kinds.size(); ++c) {
    const auto& unknown = s.row_kinds[c].unknown_sums;
    if (s.row_kinds[c].measured_count || fenwick_prefix(unknown, s.first + s.count) == fenwick_prefix(unknown, s.first))
      continue;
    // A row of a kind none of whose rows was measured: laid out on its own
    // (not kept built), its height then stands for the others'.
    std::size_t i = 0;
    while (i < s.count && (s.measured[s.first + i] || s.kinds[s.first + i] != c)) ++i;
    if (i == s.count) continue;
    if (s.keys_pending && s.keys[s.first + i] == 0) {
      s.keys[s.first + i] = key_(i).value;
      ++s.work.keys;
    }
    const ElementBase element = model_ ? build_(model_(i)) : row_(i);
    ++s.work.made;
    Tree tree = Tree::make(element);
    const float h = layout_child(element, tree, row_limits, ctx).height;
    count_measured(s, i, h);
    s.set_height(i, h);
    changed = true;
  }
  return changed;
}

bool VirtualList::named_now(const State& s, std::size_t i) const {
  return s.named_only && std::find(s.named.begin(), s.named.end(), s.key(i)) != s.named.end();
}

bool VirtualList::make_row(State::Built& b, bool fresh) const {
  if (!model_) {
    b.element = row_(b.index);
    return true;
  }
  // Under the memo check every row is made again, so that the lazy
  // elements inside are checked against fresh builds as before.
  if (!refresh_(b.index, b.model, !fresh && !detail::memo_check_installed())) return false;
  b.element = build_(b.model);
  return true;
}

void VirtualList::drop_parked(State& s, std::size_t p) {
  if (p + 1 != s.parked.size()) s.parked[p] = std::move(s.parked.back());
  s.parked.pop_back();
}

bool VirtualList::unpark(State& s, std::size_t i, State::Built& b, Tree& tree) const {
  if (!model_ || s.parked.empty() || detail::memo_check_installed()) return false;
  const std::uint64_t key = s.key(i);
  // The latest let go of with the key.
  auto it = s.parked.end();
  for (auto p = s.parked.begin(); p != s.parked.end(); ++p)
    if (p->key == key && (it == s.parked.end() || p->age > it->age)) it = p;
  if (it == s.parked.end()) return false;
  const bool same = !refresh_(i, it->built.model, true);
  if (same) {
    b = std::move(it->built);
    b.index = i;
    b.generation = s.generation;
    tree = std::move(it->tree);
  }
  // Kept or not, the row is built now: its old element is of no more use.
  drop_parked(s, std::size_t(it - s.parked.begin()));
  return same;
}

void VirtualList::place(State& s, std::vector<Tree>& trees, float vh) const {
  const double view_top = view_top_of(s, vh);
  hold_at(s, view_top, vh);
  s.pending_snap.reset();
  s.wanted_offset.reset();
  s.view_top = view_top;
  const double content = s.content_height();
  const double max = std::max(0.0, content - vh);
  s.offset = {0, float(anchor_ == ScrollAnchor::End ? max - std::clamp(view_top, 0.0, max) : view_top)};
  s.placed = s.offset;
  s.bounds = {s.width, vh};
  s.content = {s.width, float(content)};
  if (s.built.empty()) {
    s.origin = none;
    return;
  }
  // Rows keep their coordinates while the list scrolls, so that a scroll
  // only moves them all together; the origin follows the view.
  auto near = [&](std::size_t i) {
    const double top = s.top(i);
    return i < s.count && top + s.height(i) >= view_top - margin_ && top <= view_top + vh + margin_ &&
           std::any_of(s.built.begin(), s.built.end(), [i](const State::Built& b) { return b.index == i; });
  };
  if (s.origin == none || !near(s.origin)) s.move_origin(s.hold && near(s.hold->index) ? s.hold->index : s.built[0].index);
  s.origin_top = s.top(s.origin);
  s.shift = float(std::round(s.origin_top - s.origin_at - view_top));
  for (std::size_t k = 0; k < s.built.size(); ++k)
    trees[k].move_to({0, float(s.top(s.built[k].index) - s.origin_top + s.origin_at)});
}

Size VirtualList::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  auto& s = tree.state<State>();
  auto& trees = tree.children();
  if (!s.synced) sync(s, trees);
  s.anchor = anchor_;
  update_estimates(s);
  s.spacing = spacing_;
  const Limits l = limits.width(width_).height(height_);
  const float width = std::isfinite(l.max.width) ? l.max.width : l.min.width;
  if (width != s.width) {
    // Rows measured at another width keep their heights as estimates until
    // they are in view again.
    s.width = width;
  }
  // Without a height of its own, the list is as tall as its rows (all of them
  // built when nothing bounds it).
  const bool unbounded = !std::isfinite(l.max.height) && height_.kind != Length::Kind::Fixed;
  auto view_height = [&] { return l.resolve(width_, height_, {width, float(s.content_height())}).height; };

  float vh = view_height();
  resolve_position(s, vh);
  // Measuring rows moves those after them: go again until the rows around
  // the view are measured where they lie.
  for (int pass = 0; pass < 8; ++pass) {
    const double top = unbounded ? 0 : view_top_of(s, vh);
    const double from = unbounded ? 0 : top - margin_, to = unbounded ? infinite : top + vh + margin_;
    const bool changed = measure(s, trees, from, to, unbounded ? infinite : vh, ctx);
    vh = view_height();
    if (!changed) break;
  }
  place(s, trees, vh);
  return l.resolve(width_, height_, {width, vh});
}

Layout VirtualList::row_layout(const Tree& tree, Layout layout, std::size_t k) const {
  return layout.child(k, {0, tree.state<State>().shift});
}

Viewport VirtualList::viewport_of(const State& s, Layout layout) const {
  Rect bounds = layout.bounds();
  return {s.offset, bounds, Rect{bounds.x, bounds.y - float(s.view_top), s.content.width, s.content.height}, anchor_};
}

void VirtualList::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
                       Cursor cursor, const Rect& viewport) const {
  const auto& s = tree.state<State>();
  const Rect bounds = layout.bounds();
  const scrolling::Bars bars = scrolling::bars(frame(), s, bounds);
  ScrollableStyle look = style_ ? style_(theme, scrolling::status(s, bars, cursor, bounds)) : ScrollableStyle{};
  draw_background(p, bounds, look.container.background, look.container.border, look.container.shadow,
                  look.container.snap);
  InheritedStyle inner = style;
  if (look.container.text_color) inner.text_color = *look.container.text_color;
  // The rows are drawn where they lie relative to the origin row, moved as a
  // whole: a scroll moves the pixels shown and draws only what comes into view.
  const Vector shift{0, s.shift};
  Cursor rows_cursor = cursor.is_over(bounds) && !bars.over(cursor) ? cursor : Cursor::unavailable();
  if (rows_cursor.position) rows_cursor.position = *rows_cursor.position - shift;
  const Rect view = viewport.intersection(bounds).translate(-shift);
  p.push_scroll(bounds, shift);
  for (std::size_t k = 0; k < s.built.size(); ++k) {
    Layout row = layout.child(k);
    if (row.bounds().intersects(view))
      s.built[k].element.widget().draw(tree.children()[k], p, theme, inner, row, rows_cursor, view);
  }
  p.pop_scroll();
  scrolling::draw_bars(p, bars, look);
}

void VirtualList::drop_far_rows(Tree& tree, Layout layout, Shell& shell, const Rect& viewport) const {
  auto& s = tree.state<State>();
  auto& trees = tree.children();
  const double from = s.view_top - 2 * margin_, to = s.view_top + s.bounds.height + 2 * margin_;
  const auto near = [&](std::size_t k) {
    const std::size_t i = s.built[k].index;
    const double top = s.top(i);
    return top + s.height(i) >= from && top <= to;
  };
  // The built rows ascend by index, and so do their tops and bottoms: the
  // rows near the view are one run, with the far ones before and after it,
  // so an event looks only at the rows from either end up to the run.
  std::size_t run_from = 0, run_to = s.built.size();
  while (run_from < run_to && (++s.work.looked_at, !near(run_from))) ++run_from;
  while (run_to > run_from && (++s.work.looked_at, !near(run_to - 1))) --run_to;
  if (run_from == 0 && run_to == s.built.size()) return;
  // The far rows go from the last one back: those after the run, then those
  // before it. They leave the built rows together, once all have gone, so
  // that the rows after them move once.
  std::vector<std::uint8_t> gone(s.built.size(), 0);
  const auto let_go = [&](std::size_t k) {
    const std::size_t i = s.built[k].index;
    // A focused row stays, so that typing into it goes on.
    if (trees[k].wants(Tree::Interest::Focus)) return;
    if (trees[k].wants(Tree::Interest::Pointer)) {
      // A hovered row sees the cursor leave before it goes.
      s.built[k].element.widget().update(trees[k], MouseEvent{CursorLeft{}}, row_layout(tree, layout, k),
                                         Cursor::unavailable(), shell, viewport);
      shell.interests_moved();
    }
    if (s.origin == i && s.hold) s.move_origin(s.hold->index);
    if (s.origin == i) s.origin = none;
    if (model_ && s.built[k].laid_out) {
      // What the cursor's leaving changed is gathered before the tree waits.
      trees[k].gather();
      s.parked.push_back({s.key(i), std::move(s.built[k]), std::move(trees[k]), s.parked_count++});
      if (s.parked.size() > max_parked) {
        const auto oldest = std::min_element(s.parked.begin(), s.parked.end(),
                                             [](const State::Parked& a, const State::Parked& b) { return a.age < b.age; });
        drop_parked(s, std::size_t(oldest - s.parked.begin()));
      }
    }
    gone[k] = 1;
  };
  for (std::size_t k = s.built.size(); k-- > run_to;) let_go(k);
  for (std::size_t k = run_from; k-- > 0;) let_go(k);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < s.built.size(); ++k) {
    if (gone[k]) continue;
    if (kept != k) {
      s.built[kept] = std::move(s.built[k]);
      trees[kept] = std::move(trees[k]);
    }
    ++kept;
  }
  s.built.erase(s.built.begin() + long(kept), s.built.end());
  trees.erase(trees.begin() + long(kept), trees.end());
}

Status VirtualList::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                           const Rect& viewport) const {
  auto& s = tree.state<State>();
  const Rect bounds = layout.bounds();
  drop_far_rows(tree, layout, shell, viewport);
  const scrolling::Bars bars = scrolling::bars(frame(), s, bounds);
  const Vector before = s.offset;
  Status status = scrolling::handle_bars(frame(), s, tree, event, bars, cursor, shell);
  if (status == Status::Ignored) {
    const Cursor rows_cursor = cursor.is_over(bounds) && !bars.over(cursor) ? cursor : Cursor::unavailable();
    const Rect view = viewport.intersection(bounds);
    auto& trees = tree.children();
    status = route_children(
        event, s.built.size(), [&](std::size_t k) { return rows_cursor.is_over(row_layout(tree, layout, k).bounds()); },
        [&](std::size_t k) {
          Layout row = row_layout(tree, layout, k);
          if (!reaches(event, trees[k], row.bounds(), view)) return Status::Ignored;
          const std::uint32_t asked = shell.layout_requests();
          Status st = s.built[k].element.widget().update(trees[k], event, row, rows_cursor, shell, view);
          // A row that asked for a new layout is measured again.
          if (shell.layout_requests() != asked) s.built[k].laid_out = false;
          return shell.is_event_captured() ? Status::Captured : st;
        });
    if (status == Status::Ignored && !shell.is_event_captured()) {
      auto* w = mouse_event<WheelScrolled>(event);
      if (w && cursor.is_over(bounds) && scrolling::wheel(frame(), s, *w)) status = Status::Captured;
    }
  }
  if (!(s.offset == before)) {
    // Other rows come into view: they are built and placed at the next layout.
    shell.invalidate_layout();
    shell.request_redraw();
  }
  if (status == Status::Captured) shell.capture_event();
  if (on_scroll_ && (!(s.offset == before) || is_redraw(event) || !s.notified))
    scrolling::report(s, viewport_of(s, layout), on_scroll_, shell);
  return status;
}

void VirtualList::operate(Tree& tree, Layout layout, Operation& op) const {
  auto& s = tree.state<State>();
  const Viewport v = viewport_of(s, layout);
  op.scrollable(s, id(), v.bounds, v.content_bounds, {0, -float(s.view_top)});
  op.container(id(), layout.bounds(), [&](Operation& o) {
    for (std::size_t k = 0; k < s.built.size(); ++k)
      s.built[k].element.widget().operate(tree.children()[k], row_layout(tree, layout, k), o);
  });
}

Interaction VirtualList::mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const {
  const auto& s = tree.state<State>();
  const Rect bounds = layout.bounds();
  if (s.drag == State::Drag::None && !cursor.is_over(bounds)) return Interaction::None;
  if (auto bar = scrolling::interaction(s, scrolling::bars(frame(), s, bounds), cursor)) return *bar;
  const Rect view = viewport.intersection(bounds);
  for (std::size_t k = s.built.size(); k-- > 0;) {
    Layout row = row_layout(tree, layout, k);
    if (!cursor.is_over(row.bounds())) continue;
    auto it = s.built[k].element.widget().mouse_interaction(tree.children()[k], row, cursor, view);
    if (it != Interaction::None) return it;
  }
  return Interaction::None;
}

std::unique_ptr<Overlay> VirtualList::overlay(Tree& tree, Layout layout, const Rect& viewport) const {
  auto& s = tree.state<State>();
  const Rect view = viewport.intersection(layout.bounds());
  std::vector<std::unique_ptr<Overlay>> out;
  for (std::size_t k = 0; k < s.built.size(); ++k) {
    Layout row = row_layout(tree, layout, k);
    if (!row.bounds().intersects(view)) continue;
    if (auto o = child_overlay(s.built[k].element, tree.children()[k], row, view)) out.push_back(std::move(o));
  }
  return overlay_group(std::move(out));
}

}  // namespace tk::widget
