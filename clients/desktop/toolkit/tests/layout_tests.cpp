// Layout: lengths, padding, spacing, alignment, maximum sizes and stacking.

#include <gtest/gtest.h>

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;
struct M {};

// Lays out an element at a window size.
struct Laid {
  Element<M> root;
  Tree tree;
  Size size;
  Laid(Element<M> e, Size window) : root(std::move(e)) {
    tk::testing::ensure_application();
    tree = Tree::make(root);
    Theme theme = Theme::dark();
    size = layout_child(root, tree, Limits{{0, 0}, window}, LayoutContext{theme});
  }
  Rect child(std::size_t i) const { return Layout(tree).child(i).bounds(); }
};

Element<M> box(Length w, Length h) { return container<M>(space(w, h)).width(w).height(h); }

TEST(Layout, RowSharesFreeSpaceByPortion) {
  struct Case {
    std::vector<Length> widths;
    float spacing;
    std::vector<float> expected_x, expected_w;
  };
  const Case cases[] = {
      {{Length::fill(), Length::fill()}, 0, {0, 150}, {150, 150}},
      {{Length::fixed(100), Length::fill()}, 0, {0, 100}, {100, 200}},
      {{Length::fill_portion(13), Length::fill_portion(10), Length::fixed(70)}, 0, {0, 130, 230}, {130, 100, 70}},
      {{Length::fixed(100), Length::fill(), Length::fixed(50)}, 10, {0, 110, 250}, {100, 130, 50}},
      // Negative spacing overlaps the children.
      {{Length::fixed(40), Length::fixed(40), Length::fixed(40)}, -6, {0, 34, 68}, {40, 40, 40}},
  };
  for (const auto& c : cases) {
    Row<M> r;
    for (auto w : c.widths) r.push(box(w, Length::fixed(10)));
    Laid l(r.spacing(c.spacing).width(Length::fill()), {300, 100});
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      EXPECT_FLOAT_EQ(l.child(i).x, c.expected_x[i]) << "child " << i;
      EXPECT_FLOAT_EQ(l.child(i).width, c.expected_w[i]) << "child " << i;
    }
  }
}

TEST(Layout, ColumnPaddingAndAlignment) {
  Laid l(column<M>({box(40, 10), box(80, 20)})
             .padding(Padding(6, 8, 10, 4))
             .spacing(5)
             .align_items(Alignment::Center),
         {500, 500});
  // Shrink column: as wide as its widest child plus padding.
  EXPECT_EQ(l.size, (Size{80 + 12, 10 + 5 + 20 + 16}));
  EXPECT_EQ(l.child(0), (Rect{4 + 20, 6, 40, 10}));
  EXPECT_EQ(l.child(1), (Rect{4, 6 + 10 + 5, 80, 20}));
}

TEST(Layout, ContainerMaxWidthCentresContent) {
  Laid l(container<M>(box(Length::fill(), 30)).max_width(520).width(Length::fill()).center(), {1000, 400});
  EXPECT_FLOAT_EQ(l.size.width, 520);
  Laid c(container<M>(container<M>(box(100, 30)).max_width(520)).width(Length::fill()).center(), {1000, 400});
  EXPECT_FLOAT_EQ(c.child(0).x, 450);
}

// A centred card in 400 × 480 with 16 px around it: one taller than the
// room goes below a 58 px band kept clear at the top, and shrinks to what
// is left above the bottom margin; a short one stays in the middle.
TEST(Layout, ContentKeptOffTheTopBandGoesBelowItAndShrinks) {
  const auto tall = [] {
    Column<M> rows;
    for (int i = 0; i < 20; ++i) rows.push(box(200, 40));
    return scrollable<M>(rows.into()).into();
  };
  const auto centred = [](Element<M> content, float band) {
    return container<M>(std::move(content)).width(Length::fill()).height(Length::fill()).padding(16).center().clear_top(band).into();
  };
  struct Case {
    const char* what;
    bool tall;
    float band;
    Rect placed;
  };
  for (const Case& c : {Case{"a tall card", true, 58, {100, 58, 200, 406}},
                        Case{"a tall card with no band", true, 0, {100, 16, 200, 448}},
                        Case{"a short card", false, 58, {150, 190, 100, 100}}}) {
    Laid l(centred(c.tall ? tall() : box(100, 100), c.band), {400, 480});
    EXPECT_EQ(l.child(0), c.placed) << c.what;
  }
}

TEST(Layout, FillHeightChildStretchesToShrinkRow) {
  // A bar of fill height beside a tall block takes the row's height.
  Laid l(row<M>({box(4, Length::fill()), box(50, 64)}), {400, 400});
  EXPECT_FLOAT_EQ(l.size.height, 64);
  EXPECT_FLOAT_EQ(l.child(0).height, 64);
}

TEST(Layout, StackTakesItsFirstLayersSize) {
  Laid l(stack<M>({box(120, 40), box(Length::fill(), Length::fill())}), {400, 400});
  EXPECT_EQ(l.size, (Size{120, 40}));
  EXPECT_EQ(l.child(1), (Rect{0, 0, 120, 40}));
}

TEST(Layout, TextUsesRelativeLineHeightAndWraps) {
  Laid one(text("Hello").size(20).line_height(1.5f), {400, 400});
  EXPECT_FLOAT_EQ(one.size.height, 30);
  Laid empty(text("").size(10), {400, 400});
  EXPECT_FLOAT_EQ(empty.size.height, 13);  // an empty text keeps one line
  Laid wrapped(text("many words that will certainly not fit on one short line").size(16).width(Length::fixed(120)),
               {400, 400});
  EXPECT_GT(wrapped.size.height, 16 * 1.3f * 2);
  Laid unwrapped(container<M>(text("many words that will certainly not fit").wrapping(Wrapping::None)).width(80).clip(true),
                 {400, 400});
  EXPECT_FLOAT_EQ(unwrapped.size.height, 16 * 1.3f);
}

// A run with no break opportunity, far longer than a line, wraps where it
// no longer fits, each of its lines full; the words around it still break
// between words; the text and its positions stay the paragraph's own.
TEST(Layout, AnUnbreakableRunWrapsWhereItNoLongerFits) {
  tk::testing::ensure_application();
  const std::string run(20000, 'x');
  const std::string text = "palavras antes " + run + " e palavras depois dela, de novo e de novo";
  const float room = 300;
  const Paragraph p = layout_text({text, {}, 14}, room);
  ASSERT_TRUE(p);
  EXPECT_EQ(p.shaped()->text(), text);
  const float x_width = layout_text({"xxxxxxxxxx", {}, 14}, infinite).size().width / 10;
  std::size_t full = 0, end = 0;
  for (std::size_t i = 0; i < p.line_count(); ++i) {
    const LineMetrics line = p.line(i);
    EXPECT_EQ(line.start, end) << "line " << i << " follows the one before";
    end = line.end;
    EXPECT_LE(line.width, room + 0.5f) << "line " << i;
    const std::string shown = text.substr(line.start, line.end - line.start);
    if (shown.find_first_not_of('x') == std::string::npos) {
      EXPECT_GT(line.width + x_width, room) << "line " << i << " would take one more character";
      ++full;
    }
    // After the run, lines end between words.
    if (line.start > run.size() && line.end < text.size()) EXPECT_EQ(text[line.end - 1], ' ') << shown;
  }
  EXPECT_EQ(end, text.size());
  EXPECT_GT(full, run.size() * x_width / room - 3) << "the run takes the lines it needs, each full";
  // A point on a line in the middle of the run lands on that line's text.
  const LineMetrics middle = p.line(p.line_count() / 2);
  const std::size_t at = p.hit_test({middle.left + middle.width / 2, middle.top + middle.height / 2});
  EXPECT_GT(at, middle.start);
  EXPECT_LT(at, middle.end);
}

// A range of text in both directions is boxed where its glyphs are drawn:
// in "abc אבג def" the Hebrew word reads from the right, so its last
// letter sits at the run's left, beside "abc ".
TEST(Layout, SelectionBoxesCoverTheGlyphsOfTheirRangeInEitherDirection) {
  tk::testing::ensure_application();
  const auto width = [](const std::string& t) { return layout_text({t, {}, 20}, infinite).size().width; };
  const std::string hebrew = "\u05D0\u05D1\u05D2";  // alef, bet, gimel
  const std::string text = "abc " + hebrew + " def";
  const Paragraph p = layout_text({text, {}, 20}, infinite);
  ASSERT_TRUE(p);
  const float run_left = width("abc "), run_right = run_left + width(hebrew);
  const float alef = run_right - width("\u05D0") / 2, gimel = run_left + width("\u05D2") / 2;
  const float d = run_right + width(" d") - width("d") / 2, b = width("ab") - width("b") / 2;
  const std::size_t at_gimel = 4 + 4, after_hebrew = 4 + 6;  // byte offsets
  struct Case {
    const char* name;
    std::size_t from, to;
    std::vector<float> inside, outside;
  };
  const Case cases[] = {
      {"the last Hebrew letter and the Latin word after", at_gimel, text.size(), {gimel, d}, {alef, b}},
      {"the Latin word before and the first Hebrew letter", 0, 4 + 2, {b, alef}, {gimel, d}},
      {"the Hebrew word alone", 4, after_hebrew, {alef, gimel}, {b, d}},
      {"Latin only", 1, 3, {b}, {alef, gimel, d}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Rect> boxes = p.selection(c.from, c.to);
    const auto covered = [&](float x) {
      return std::any_of(boxes.begin(), boxes.end(), [&](const Rect& r) { return x > r.x && x < r.x + r.width; });
    };
    for (float x : c.inside) EXPECT_TRUE(covered(x)) << x;
    for (float x : c.outside) EXPECT_FALSE(covered(x)) << x;
    for (std::size_t i = 1; i < boxes.size(); ++i)
      EXPECT_GT(boxes[i].x, boxes[i - 1].x + boxes[i - 1].width) << "boxes never overlap";
  }
}

// A press anywhere on a flag puts the caret beside it, the nearer side.
TEST(Layout, APressOnAFlagPutsTheCaretBesideItNeverInside) {
  tk::testing::ensure_application();
  // After another emoji, where Qt offers a position between its halves.
  const Paragraph p = layout_text({"a\U0001F44D\U0001F1E7\U0001F1F7b", {}, 20}, infinite);
  ASSERT_TRUE(p);
  const float flag_left = p.caret(5).x, flag_right = p.caret(13).x;
  ASSERT_GT(flag_right - flag_left, 4);
  for (float x = flag_left + 0.5f; x < flag_right; x += 0.5f) {
    const float middle = (flag_left + flag_right) / 2;
    if (std::abs(x - middle) < 1) continue;  // either side is as near
    EXPECT_EQ(p.hit_test({x, p.size().height / 2}), x < middle ? 5u : 13u) << x;
  }
}

// An elided text keeps to one line and, past its room, shows the start that
// fits with an ellipsis; one that fits is shown whole.
TEST(Layout, AnElidedTextEndsInAnEllipsisOnlyWhereItDoesNotFit) {
  struct Case {
    const char* text;
    float room;
    bool cut;
  };
  const Case cases[] = {
      {"short", 200, false},
      {"many words that will certainly not fit", 90, true},
      {"\xC3\xA1gua \xC3\xA9 \xC3\xB3tima para todos n\xC3\xB3s", 70, true},  // cut between whole characters
      {"anything", 1, true},  // no room at all: the ellipsis alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Laid laid(container<M>(text(c.text).size(16).elide()).width(c.room), {400, 400});
    const Paragraph& shown = widget::Text::paragraph(laid.tree.children()[0]);
    ASSERT_TRUE(shown);
    const std::string& drawn = shown.shaped()->text();
    EXPECT_EQ(shown.line_count(), 1u);
    const std::string ellipsis = "\xE2\x80\xA6";
    const bool ends_cut = drawn.size() >= ellipsis.size() && drawn.ends_with(ellipsis);
    EXPECT_EQ(ends_cut, c.cut) << drawn;
    if (!c.cut) EXPECT_EQ(drawn, c.text);
    if (c.cut && c.room > 20) {
      EXPECT_LE(shown.size().width, c.room + 0.5f);
      EXPECT_TRUE(std::string(c.text).starts_with(drawn.substr(0, drawn.size() - ellipsis.size())));
      EXPECT_GT(drawn.size(), ellipsis.size()) << "some of the text fits";
    }
  }
}

// A line break in the text starts a new line, wrapped or not.
TEST(Layout, TextBreaksLinesAtLineBreaks) {
  for (const Wrapping wrapping : {Wrapping::Word, Wrapping::None}) {
    Laid three(text("one\ntwo\nthree").size(10).line_height(1.5f).wrapping(wrapping), {400, 400});
    EXPECT_FLOAT_EQ(three.size.height, 45);
  }
  Laid spans(rich_text<M>({span<M>("bold\n"), span<M>("next")}).size(10).line_height(1.5f), {400, 400});
  EXPECT_FLOAT_EQ(spans.size.height, 30);
}

TEST(Layout, ViewHarnessFindsAndClicks) {
  struct Pick {
    int n;
  };
  auto h = tk::testing::for_view<Pick>([] {
    return column<Pick>({button<Pick>(text("one")).on_press(Pick{1}),
                         container<Pick>(button<Pick>(text("two")).on_press(Pick{2})).id("second").padding(10)})
        .into();
  }, {300, 200});
  ASSERT_TRUE(h.click_id("second"));
  ASSERT_TRUE(h.click_text("one"));
  auto picks = h.take<Pick>();
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].n, 2);
  EXPECT_EQ(picks[1].n, 1);
  EXPECT_EQ(h.find_id("second")->x, 0);
  EXPECT_FALSE(h.find_id("missing"));
}

TEST(Layout, OverlappingRowChildrenTakeAPressOnce) {
  struct Hit {
    int n;
  };
  auto tile = [](int n) { return mouse_area<Hit>(space(Length::fixed(40), Length::fixed(40))).on_press(Hit{n}).into(); };
  auto h = tk::testing::for_view<Hit>([&] { return row<Hit>({tile(1), tile(2), tile(3)}).spacing(-6).into(); });
  h.click({36, 20});  // where tiles 1 and 2 overlap: the one drawn on top
  h.click({10, 20});
  auto hits = h.take<Hit>();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].n, 2);
  EXPECT_EQ(hits[1].n, 1);
}

TEST(Layout, ImageKeepsAspectWhenOneSideIsFree) {
  Image img = Image::from_rgba(200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 255));
  Laid l(image(img).width(Length::fixed(50)), {400, 400});
  EXPECT_EQ(l.size, (Size{50, 25}));
  Laid native(image(img), {400, 400});
  EXPECT_EQ(native.size, (Size{200, 100}));
}

// A text that fits down to a floor: whole where it fits, as much smaller as
// the room needs, and at the floor it ends in an ellipsis (with elide) or
// stands out of its room (without).
TEST(Layout, AFittedTextShrinksToItsRoomDownToItsFloor) {
  const std::string words = "Mettre en sourdine";
  Laid natural(Element<M>(text(words).size(16)), {1000, 100});
  const float full = natural.size.width;
  struct Case {
    const char* what;
    float room;
    bool elide;
    bool smaller, cut;
  };
  for (const Case& c : {Case{"room enough", full + 10, true, false, false}, Case{"two thirds", full * 2 / 3, true, true, false},
                        Case{"a sliver, elided", full / 4, true, true, true}, Case{"a sliver", full / 4, false, true, false}}) {
    Text t = text(words).size(16).fit(8);
    if (c.elide) t.elide();
    Laid l(container<M>(Element<M>(t)).width(c.room), {1000, 100});
    const Paragraph& p = widget::Text::paragraph(l.tree.children()[0]);
    EXPECT_EQ(p.line_count(), 1u) << c.what;
    EXPECT_EQ(p.size().height < 16 * 1.3f - 0.5f, c.smaller) << c.what;
    EXPECT_EQ(p.shaped()->text().ends_with("\xE2\x80\xA6"), c.cut) << c.what;
    if (c.smaller) EXPECT_GE(p.size().height, 8 * 1.3f - 0.5f) << c.what << ": not below the floor";
    if (!c.smaller || c.cut || c.room > full / 2) EXPECT_LE(p.size().width, c.room + 0.5f) << c.what;
    else EXPECT_GT(p.size().width, c.room) << c.what << ": at the floor it stands out";
  }
}

// In a row an elided text gives way: its siblings keep their own widths,
// wherever they stand, and it ends in an ellipsis in the room they leave.
// So it does inside a row of its own beside a glyph (a channel's sign and
// name) or a column over a short line (a title over its status), that row
// or column giving way in turn.
TEST(Layout, AnElidedTextInARowLeavesItsSiblingsWhole) {
  enum class Held { alone, beside_glyph, over_line };
  for (bool time_first : {false, true}) {
    for (Held held : {Held::alone, Held::beside_glyph, Held::over_line}) {
      SCOPED_TRACE(std::to_string(time_first) + " " + std::to_string(int(held)));
      Row<M> r;
      Element<M> title = text("Trilha de sábado com o clube inteiro").size(14).elide();
      if (held == Held::beside_glyph) title = row<M>({box(Length::fixed(16), Length::fixed(16)), std::move(title)}).spacing(8).into();
      if (held == Held::over_line) title = column<M>({std::move(title), text("2 na sala").size(12)}).into();
      Element<M> time = text("15:17").size(11.5f);
      if (time_first) r.push(std::move(time)), r.push(std::move(title));
      else r.push(std::move(title)), r.push(std::move(time));
      r.push(space(Length::fill(), Length::fixed(1)));
      Laid l(container<M>(r.spacing(6).width(Length::fill())).width(160), {400, 400});
      const Tree& row = l.tree.children()[0];
      const std::size_t title_at = time_first ? 1 : 0, time_at = time_first ? 0 : 1;
      const Tree& held_tree = row.children()[title_at];
      const Tree& title_tree = held == Held::alone          ? held_tree
                               : held == Held::beside_glyph ? held_tree.children()[1]
                                                            : held_tree.children()[0];
      const Paragraph& cut = widget::Text::paragraph(title_tree);
      const Paragraph& whole = widget::Text::paragraph(row.children()[time_at]);
      const float glyph_room = held == Held::beside_glyph ? 16 + 8 : 0;
      EXPECT_EQ(whole.line_count(), 1u) << "the time stays on one line";
      EXPECT_EQ(whole.shaped()->text(), "15:17");
      EXPECT_TRUE(cut.shaped()->text().ends_with("\xE2\x80\xA6")) << cut.shaped()->text();
      EXPECT_LE(glyph_room + cut.size().width + 6 + whole.size().width, 160.5f) << "all inside the row";
    }
  }
}

// A list that scrolls down a column gives way too: a box held to a height
// keeps the rows after the list inside it, and the list takes what is left.
TEST(Layout, AScrollingListInAColumnLeavesTheRowsAfterItInside) {
  for (Length width : {Length::shrink(), Length::fill()}) {
    Column<M> rows;
    for (int i = 0; i < 20; ++i) rows.push(box(Length::fixed(100), Length::fixed(30)));
    Element<M> list = scrollable<M>(Element<M>(std::move(rows))).width(Length::fill()).height(Length::shrink());
    Column<M> card;
    card.push(box(Length::fill(), Length::fixed(50)));
    card.push(std::move(list));
    card.push(box(Length::fixed(200), Length::fixed(20)));
    Laid l(container<M>(card.spacing(10).width(width)).width(300).max_height(300), {800, 800});
    const Tree& column = l.tree.children()[0];
    const Rect footer = Layout(l.tree).child(0).child(2).bounds();
    EXPECT_EQ(column.children()[1].size().height, 300 - 50 - 20 - 2 * 10.f) << "the list takes what is left";
    EXPECT_LE(footer.y + footer.height, 300.f) << "the row after the list stays inside";
  }
}

}  // namespace
