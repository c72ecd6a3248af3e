/*
 * Runs a thread that decodes one frame ahead and hands it over when the clock reaches its time.
 * The clock is a pair of anchors, a media time and the moment it applied, which SetRate and each
 * finished seek set anew. Commands change the shared State under its lock and wake the thread,
 * which decodes and delivers with the lock released. Session and thread both own the State, so a
 * thread that outlasts Close keeps its decoder and grabber.
 */
#include "v/native/v_VideoSession_FFMPEG.h"

#include "v/native/v_SampleGrabberCB.h"
#include "v/native/v_VideoDecoder_FFMPEG.h"
#include "v/v_Log.h"

#include <Poco/Format.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace v {

using Clock = std::chrono::steady_clock;

namespace {

// Nanoseconds.
constexpr double kLongestWait = 60.0e9;

} // namespace

struct VideoSession_FFMPEG::State {
  std::unique_ptr<native::VideoDecoder_FFMPEG> decoder;
  std::shared_ptr<SampleGrabberCB> grabber;
  Poco::Logger *logger = nullptr;

  mutable std::mutex lock;
  std::condition_variable wake;
  std::condition_variable finishedSignal;
  bool stop = false;
  bool finished = false;
  // Holds one request only: a newer seek replaces one the thread has not taken yet.
  std::optional<std::int64_t> seek;
  float rate = 0.0f;
  // The clock: this media time (100 ns) at this moment.
  std::int64_t anchorMedia = 0;
  Clock::time_point anchorWall = Clock::now();
  // atEnd keeps the thread from decoding further until a seek clears it, while ended is a single
  // report that TakeEnded consumes.
  bool atEnd = false;
  bool ended = false;

  // Touched by the thread only.
  std::vector<std::uint8_t> frame;
  std::int32_t pitch = 0;
  std::int32_t rows = 0;
  bool pending = false;
  std::int64_t pendingTime = 0;

  // The caller holds the lock. At rate 2, 50 ms after the anchor, 50000000 ns / 100 * 2 adds
  // 1000000 units, or 100 ms of media.
  std::int64_t TimeLocked(Clock::time_point now) const {
    if (rate <= 0.0f) {
      return anchorMedia;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - anchorWall);
    return anchorMedia + static_cast<std::int64_t>(static_cast<double>(elapsed.count()) / 100.0 *
                                                   static_cast<double>(rate));
  }
  void Deliver() {
    grabber->OnProcessSample(frame.data(), native::VideoDecoder_FFMPEG::FrameBytes(pitch, rows),
                             pitch, rows);
  }
};

VideoSession_FFMPEG::VideoSession_FFMPEG(std::unique_ptr<native::VideoDecoder_FFMPEG> decoder,
                                         std::shared_ptr<SampleGrabberCB> grabber,
                                         Poco::Logger &logger)
    : state_(std::make_shared<State>()), duration_(decoder->GetDuration()) {
  // The duration was read in the initialiser list, while the parameter still owned the decoder.
  state_->decoder = std::move(decoder);
  state_->grabber = std::move(grabber);
  state_->logger = &logger;
}

VideoSession_FFMPEG::~VideoSession_FFMPEG() {
  Close(kCloseTimeLimit);
}

void VideoSession_FFMPEG::Start() {
  if (thread_.joinable()) {
    return;
  }
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    // This seek is what makes the thread show the first frame while the rate is still 0.
    state_->seek = 0;
  }
  thread_ = std::thread(&VideoSession_FFMPEG::Run, state_);
}

void VideoSession_FFMPEG::SetRate(float rate) {
  std::lock_guard<std::mutex> guard(state_->lock);
  const Clock::time_point now = Clock::now();
  // The time is fixed at the old rate before the new one is set. Otherwise one second played at
  // rate 1 would count as two after a change to rate 2.
  state_->anchorMedia = state_->TimeLocked(now);
  state_->anchorWall = now;
  state_->rate = rate;
  // Played from the end (a seek there while held): the end is reached at
  // once, so the player starts again.
  if (rate > 0.0f && state_->atEnd && !state_->seek) {
    state_->ended = true;
  }
  state_->wake.notify_all();
}

void VideoSession_FFMPEG::Seek(std::int64_t time) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->seek = time;
  state_->wake.notify_all();
}

std::int64_t VideoSession_FFMPEG::GetTime() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->TimeLocked(Clock::now());
}

bool VideoSession_FFMPEG::TakeEnded() {
  std::lock_guard<std::mutex> guard(state_->lock);
  const bool ended = state_->ended;
  state_->ended = false;
  return ended;
}

bool VideoSession_FFMPEG::Close(std::chrono::milliseconds limit) {
  if (!thread_.joinable()) {
    return true;
  }
  std::unique_lock<std::mutex> guard(state_->lock);
  state_->stop = true;
  state_->wake.notify_all();
  const bool finished =
      state_->finishedSignal.wait_for(guard, limit, [this] { return state_->finished; });
  guard.unlock();
  if (finished) {
    thread_.join();
  } else {
    // A decoder stuck in a slow read must not hold up the caller; the thread sees stop when it
    // returns to its loop.
    thread_.detach();
  }
  return finished;
}

void VideoSession_FFMPEG::Run(std::shared_ptr<State> state) {
  State &s = *state;
  const std::int64_t frameDuration = s.decoder->GetFrameDuration();
  std::unique_lock<std::mutex> guard(s.lock);
  while (!s.stop) {
    if (s.seek) {
      // The frame that covers the time, decoded forward from the key frame
      // before it.
      const std::int64_t target = *s.seek;
      s.seek.reset();
      // The waiting frame is dropped, as the decoding below overwrites its buffer.
      s.pending = false;
      guard.unlock();
      s.decoder->Seek(target < 0 ? 0 : target);
      int result = 0;
      bool decoded = false;
      std::int64_t time = 0;
      while ((result = s.decoder->DecodeNext(s.frame, s.pitch, s.rows, time)) == 1) {
        decoded = true;
        // With frames of 400000 units and a target of 1000000, the frame at 400000 ends at 800000
        // and is passed over; the one at 800000 ends at 1200000 and is kept.
        if (time + frameDuration > target) {
          break;
        }
      }
      // If the stream ends before the target, the last frame decoded is shown.
      if (decoded) {
        s.Deliver();
      }
      guard.lock();
      // The clock starts at the time asked for, not at the frame's own, and the moment is taken
      // after decoding so that the work does not count as playing time.
      s.anchorMedia = target;
      s.anchorWall = Clock::now();
      s.atEnd = result != 1;
      if (s.atEnd && s.rate > 0.0f) {
        s.ended = true;
      }
      continue;
    }
    if (s.rate > 0.0f && !s.atEnd) {
      if (!s.pending) {
        guard.unlock();
        std::int64_t time = 0;
        const int result = s.decoder->DecodeNext(s.frame, s.pitch, s.rows, time);
        guard.lock();
        // A command may have come while the lock was released. The new frame is then stale, and
        // since pending is still false it is forgotten.
        if (s.stop || s.seek) {
          continue;
        }
        if (result != 1) {
          if (result < 0) {
            poco_error(*s.logger, Poco::format("Cannot decode video: error %d", result));
          }
          s.atEnd = true;
          s.ended = true;
          continue;
        }
        s.pending = true;
        s.pendingTime = time;
      }
      // A very slow rate waits a minute at most before it looks again, so
      // the wait always fits the clock's range.
      const double wait = std::min(static_cast<double>(s.pendingTime - s.anchorMedia) * 100.0 /
                                       static_cast<double>(s.rate),
                                   kLongestWait);
      const auto due =
          s.anchorWall + std::chrono::nanoseconds(static_cast<std::int64_t>(wait));
      if (Clock::now() < due) {
        // Any command ends the wait early. The loop then works out the due time again, and pending
        // keeps the frame from being decoded twice.
        s.wake.wait_until(guard, due);
        continue;
      }
      // The grabber takes its own lock and calls the player, so this lock is not held across the
      // call.
      guard.unlock();
      s.Deliver();
      guard.lock();
      s.pending = false;
      continue;
    }
    s.wake.wait(guard);
  }
  s.finished = true;
  s.finishedSignal.notify_all();
}

} // namespace v
