#pragma once
// The allocator's heaps while calls run. A call's pictures, captures and
// codec buffers come and go at every frame, mostly on the media library's
// threads: while a call runs, the heaps keep what those buffers free, so a
// frame reuses the memory of the one before (as the allocator's own
// adaptive thresholds settle once the first pictures are freed). When the
// last call ends, each heap gives back what is freed at its top from then
// on: the call's buffers, freed in its tear-down, go back to the system
// from the heaps of other threads as well, which malloc_trim leaves alone.

namespace tegul::calls {

class CallHeaps {
 public:
  CallHeaps();
  ~CallHeaps();
  CallHeaps(const CallHeaps&) = delete;
  CallHeaps& operator=(const CallHeaps&) = delete;

  // The call's end, before its buffers are freed; once is enough.
  void release();

 private:
  bool held_ = true;
};

}  // namespace tegul::calls
