#pragma once

#include "QVRecorder.h"

#include <Poco/Buffer.h>
#include <Poco/Logger.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Records the output as numbered image files ("<prefix>0000.png", ...).
//
// The main thread reads a frame back at most every kMinFrameInterval
// milliseconds of the clock (the first frame after Start at once), turns it
// into 8-bit RGBA and queues it with the next file number. A pool of writer
// threads, running from Start to Stop, takes the queued frames in order, one
// frame per task, and sleeps while the queue is empty; Stop returns once every
// queued frame is on disk.
//
// Rules:
// - Every file has the size given at Start and four components; rows go out
//   in the order the read-back returns them (top row first).
// - A file is written under a temporary name beside its own ("<name>.part")
//   and renamed once complete: a file under its final name is always whole.
// - PNG goes through libpng at zlib level 1 with the Sub filter on every row
//   (EncodePNG): on real output it writes several times faster than
//   stb_image_write at about the same size. TGA and BMP go through
//   stb_image_write.
// - A frame whose texture is not of the start size is dropped; so is every
//   frame while the frames queued or being written hold more than the queue
//   limit (kDefaultQueueLimit): recording goes on, with one log line per
//   recording for each kind of drop.
// - A read-back that gives nothing, or a size that is neither one byte nor
//   one float per component, ends the recording (AddFrame returns false).
// - Float components are scaled by 255 and saturated to 0..255; NaN gives 0.
// - Files go to the folder given at construction, or else to the
//   application's documents folder; the prefix is "Quorvane " and the local
//   date and time of the Start ("2024-05-01 at 12.30.45 ").
// - Messages go to "qv.recorder.IMG".
class QVRecorderIMG : public QVRecorder, public Poco::Runnable {
public:
  using Clock = std::function<double()>;
  static constexpr double kMinFrameInterval = 33.33;
  static constexpr std::size_t kDefaultQueueLimit = std::size_t(512) * 1024 * 1024;

  // The clock reads milliseconds (the framework clock by default).
  explicit QVRecorderIMG(Clock clock = {}, std::string folder = {});
  // Stops a running recording as Stop does.
  ~QVRecorderIMG() override;

  QVRecorderIMG(const QVRecorderIMG &) = delete;
  QVRecorderIMG &operator=(const QVRecorderIMG &) = delete;

  void Start(const QVRecorderFrameSize &size) override;
  void Stop() override;
  // Reads the texture back through the render context current on this
  // thread.
  bool AddFrame(v::Texture2D *texture) override;

  // The body of each writer thread.
  void run() override;

  // Main thread, before Start.
  void SetQueueLimit(std::size_t bytes) { queueLimit_ = bytes; }
  // Main thread, before Start: the number of writer threads; 0 (the
  // default) means DefaultWriterCount().
  void SetWriterCount(int count) { writerCount_ = count; }
  // One less than the hardware threads (the main thread renders), at least 1.
  static int DefaultWriterCount();

  bool IsRecording() const { return running_.load() != 0; }
  // Frames queued since Start.
  std::int32_t GetFrameCount() const { return frameCount_; }
  // Bytes of the frames queued or being written.
  std::size_t GetPendingBytes() const;
  // The prefix of the last recording's files; read it after Stop.
  const std::string &GetFilePrefix() const { return filePrefix_; }

  // The name of file number k: the prefix, k with at least four digits, and
  // ".tga" (format 1), ".bmp" (2) or ".png" (any other).
  static std::string FileName(const std::string &prefix, std::int32_t k, std::int32_t format);
  // 255 × value truncated toward zero, saturated to 0..255; NaN gives 0.
  static std::uint8_t FloatToByte(float value);

  // Receives the bytes of an encoded file in order; false stops the encoder.
  using ByteSink = bool (*)(void *context, const void *data, std::size_t size);
  // Encodes width × height RGBA pixels, rows of width × 4 bytes in file
  // order, as a PNG through the sink. False when the size is not positive,
  // the sink refuses bytes or libpng fails; the sink may then hold a part.
  static bool EncodePNG(const std::uint8_t *rgba, int width, int height, ByteSink sink,
                        void *context);

private:
  using Frame = std::unique_ptr<Poco::Buffer<std::uint8_t>>;

  bool GoOn() const { return maxFrames_ == 0 || frameCount_ < maxFrames_; }
  bool IsStarted() const { return !writers_.empty(); }
  void Write(const Frame &frame, std::int32_t k);
  bool WriteFile(const std::string &path, const Frame &frame) const;
  std::string MakePrefix() const;

  Clock clock_;
  std::string folder_;
  double lastFrameTime_ = 0.0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t channels_ = 0;
  std::int32_t format_ = 0;
  std::int32_t maxFrames_ = 0;
  bool bottomRowFirst_ = false;
  std::int32_t frameCount_ = 0;
  std::size_t queueLimit_ = kDefaultQueueLimit;
  int writerCount_ = 0;
  bool loggedSizeDrop_ = false;
  bool loggedQueueDrop_ = false;
  std::deque<Frame> queue_;         // guarded by queueLock_
  std::int32_t nextFileNumber_ = 0; // guarded by queueLock_
  std::size_t pendingBytes_ = 0;    // guarded by queueLock_
  // Set at Start before the writers start, then only read until Stop.
  std::string filePrefix_;
  std::atomic<bool> loggedWriteFailure_{false};
  mutable std::mutex queueLock_;
  std::condition_variable queueChanged_;
  std::atomic<int> running_{0};
  // Started by Start, joined and released by Stop; empty while idle.
  std::vector<std::unique_ptr<Poco::Thread>> writers_;
  Poco::Logger &logger_;
};
