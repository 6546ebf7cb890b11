// A few frames handed from one thread of a task to the next. Pushing waits
// while the queue is full, so memory stays bounded however long the file is.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "FFmpegPtr.h"

namespace clivora::media {

class FrameQueue {
  public:
    explicit FrameQueue(std::size_t capacity) : capacity_(capacity) {}

    // Hands over `frame`; an empty pointer marks the end of the frames.
    // False once the queue was closed.
    bool Push(FramePtr frame);
    // Takes the next frame (empty: the end), waiting for one. False once
    // the queue was closed.
    bool Pop(FramePtr& frame);
    // Wakes both sides; every later push and pop fails, queued frames go.
    void Close();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FramePtr> frames_;
    const std::size_t capacity_;
    bool closed_ = false;
};

}  // namespace clivora::media
