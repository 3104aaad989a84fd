#pragma once
// The pictures of one received video stream, kept from frame to frame: a
// frame's picture comes back to the pool when its last holder lets go, and
// the next frame is copied into it, so a steady stream stops allocating and
// its frames stop landing between the small blocks of the shared heaps. Up
// to `kept` pictures wait in the pool; they go with it when the stream ends,
// and a picture let go after that is freed. Header only: the room module
// builds it too.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "calls/media_room.hpp"

namespace tegul::calls {

class PicturePool {
 public:
  explicit PicturePool(std::size_t kept) : shared_(std::make_shared<Shared>()) { shared_->kept = kept; }
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  // A picture for the next frame: a waiting one (its planes hold an earlier
  // frame, and their room) or a new empty one.
  std::shared_ptr<I420Frame> take() {
    std::unique_ptr<I420Frame> picture;
    {
      std::lock_guard guard(shared_->lock);
      if (!shared_->waiting.empty()) {
        picture = std::move(shared_->waiting.back());
        shared_->waiting.pop_back();
      }
    }
    if (!picture) picture = std::make_unique<I420Frame>();
    std::weak_ptr<Shared> home = shared_;
    return std::shared_ptr<I420Frame>(picture.release(), [home](I420Frame* p) {
      std::unique_ptr<I420Frame> back(p);
      if (auto pool = home.lock()) {
        std::lock_guard guard(pool->lock);
        if (pool->waiting.size() < pool->kept) pool->waiting.push_back(std::move(back));
      }
    });
  }

  // How many pictures wait in the pool.
  std::size_t waiting() const {
    std::lock_guard guard(shared_->lock);
    return shared_->waiting.size();
  }

 private:
  struct Shared {
    std::mutex lock;
    std::size_t kept = 0;
    std::vector<std::unique_ptr<I420Frame>> waiting;  // guarded by lock
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace tegul::calls
