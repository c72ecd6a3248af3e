#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace Poco {
class Logger;
}

namespace v {

namespace native {
class VideoDecoder_FFMPEG;
}
class SampleGrabberCB;

// Plays a decoder's frames on a thread of its own against a clock that runs
// at the rate (0 holds it): each frame goes to the grabber when the clock
// reaches its time. A seek shows the frame at the new time and keeps the
// rate, so at rate 0 that frame is shown and held. At the end of the stream
// the clock runs on and the end is reported; nothing restarts by itself.
// The commands and questions come from one other thread.
class VideoSession_FFMPEG {
public:
  VideoSession_FFMPEG(std::unique_ptr<native::VideoDecoder_FFMPEG> decoder,
                      std::shared_ptr<SampleGrabberCB> grabber, Poco::Logger &logger);
  // Closes, waiting at most kCloseTimeLimit.
  ~VideoSession_FFMPEG();
  VideoSession_FFMPEG(const VideoSession_FFMPEG &) = delete;
  VideoSession_FFMPEG &operator=(const VideoSession_FFMPEG &) = delete;

  static constexpr std::chrono::milliseconds kCloseTimeLimit{5000};

  // Starts the thread, held on the first frame.
  void Start();
  // Goes on from the current time at the new rate; a positive rate at the
  // end reports the end.
  void SetRate(float rate);
  // Shows the frame at the time (100-nanosecond units).
  void Seek(std::int64_t time);
  // The clock in 100-nanosecond units; beyond the duration after the end.
  std::int64_t GetTime() const;
  std::int64_t GetDuration() const { return duration_; }
  // Whether the end was reached since the last call.
  bool TakeEnded();
  // Stops the thread and waits for it at most the limit: false when it did
  // not end in time (it then ends by itself, with what it holds).
  bool Close(std::chrono::milliseconds limit);

private:
  struct State;
  static void Run(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  std::thread thread_;
  std::int64_t duration_ = 0;
};

} // namespace v
