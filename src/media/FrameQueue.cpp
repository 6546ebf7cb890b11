/*
 * Makes pushing and popping threads wait on one mutex and condition variable until there is room,
 * a frame or a close.
 */
#include "FrameQueue.h"

namespace clivora::media {

bool FrameQueue::Push(FramePtr frame) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || frames_.size() < capacity_; });
    if (closed_) return false;
    frames_.push_back(std::move(frame));
    // Pushers and poppers share this variable, so waking one thread could pick the wrong side.
    changed_.notify_all();
    return true;
}

bool FrameQueue::Pop(FramePtr& frame) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !frames_.empty(); });
    if (closed_) return false;
    frame = std::move(frames_.front());
    frames_.pop_front();
    changed_.notify_all();
    return true;
}

void FrameQueue::Close() {
    // Outlives the lock below, so frames are freed after the mutex is released.
    std::deque<FramePtr> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(frames_);
    }
    changed_.notify_all();
}

}  // namespace clivora::media
