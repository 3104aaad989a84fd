/*
 * Collects the long runs once, then switches the layout's wrap mode line by line. Lines must be
 * prepared in text order, since next_ moves forward only; the destructor restores the first mode.
 */
#include "long_runs.hpp"

#include <QTextBoundaryFinder>

namespace tk::qt {

LongRuns::LongRuns(QTextLayout& layout, bool wrapped) : layout_(layout) {
  const QString& text = layout.text();
  if (!wrapped || text.size() <= long_run) return;
  wrap_ = current_ = layout.textOption().wrapMode();
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  int previous = 0;
  for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary()) {
    if (at - previous > long_run) runs_.push_back({previous, int(at)});
    previous = int(at);
  }
}

LongRuns::~LongRuns() { set_mode(wrap_); }

void LongRuns::prepare(const QTextLine& line) {
  if (runs_.empty()) return;
  const int start = line.textStart();
  while (next_ < runs_.size() && runs_[next_].end <= start) ++next_;
  // In a run from 0 to 5000, a line starting at 3000 has 2000 left and breaks anywhere; at 4000,
  // 1000 are left and it wraps as usual.
  const bool deep = next_ < runs_.size() && runs_[next_].begin <= start && runs_[next_].end - start > long_run;
  set_mode(deep ? QTextOption::WrapAnywhere : wrap_);
}

void LongRuns::set_mode(QTextOption::WrapMode mode) {
  if (mode == current_) return;
  QTextOption option = layout_.textOption();
  option.setWrapMode(mode);
  layout_.setTextOption(option);
  current_ = mode;
}

}  // namespace tk::qt
