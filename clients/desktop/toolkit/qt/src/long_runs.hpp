#pragma once
// Word wrapping of text with over-long unbreakable runs (a word, a link or
// a line of symbols thousands of characters long). QTextLayout wraps such a
// run by looking for the end of the word from every line it starts, then
// breaking anywhere: each line of the run reads the whole rest of it, so the
// cost grows with the square of its length. Lines that start deep inside a
// run are laid out breaking anywhere at once, which breaks them where the
// layout would have, reading only what fits.

#include <QTextLayout>
#include <QTextOption>
#include <vector>

namespace tk::qt {

class LongRuns {
 public:
  // A run counts as long past this many UTF-16 units; a line that starts
  // closer than that to its end is wrapped as usual, so the text after the
  // run keeps its word breaks.
  static constexpr int long_run = 1024;

  // For the layout of a word-wrapped text (nothing to do otherwise).
  LongRuns(QTextLayout& layout, bool wrapped);
  ~LongRuns();
  LongRuns(const LongRuns&) = delete;
  LongRuns& operator=(const LongRuns&) = delete;

  // Sets the wrap mode the line about to be laid out needs.
  void prepare(const QTextLine& line);

 private:
  struct Run {
    int begin, end;  // UTF-16 positions: no break opportunity strictly inside
  };
  void set_mode(QTextOption::WrapMode mode);

  QTextLayout& layout_;
  std::vector<Run> runs_;
  std::size_t next_ = 0;
  QTextOption::WrapMode wrap_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
  QTextOption::WrapMode current_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
};

}  // namespace tk::qt
