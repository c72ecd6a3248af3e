/*
 * Turns rendered textures into numbered image files without encoding on the rendering thread.
 * Start fixes the size, format and file prefix and launches the writers; AddFrame then throttles,
 * reads back, converts and queues each frame. Every writer runs the same loop, which takes a frame
 * and its number under queueLock_ and encodes outside the lock. The pending byte count links the
 * two sides: AddFrame raises it and the writers lower it, which bounds the memory held. Stop
 * clears the running flag, wakes the writers and joins them once the queue is drained.
 */
#include "QVRecorderIMG.h"

#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/v_RenderContext.h"
#include "v/v_Text.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_Time.h"

#include "qv_Version.h"

#include <Poco/DateTimeFormatter.h>
#include <Poco/Environment.h>
#include <Poco/Format.h>
#include <Poco/LocalDateTime.h>
#include <Poco/NumberFormatter.h>

#include <png.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// What PngWrite needs to reach the caller's sink; libpng carries it as one opaque pointer.
struct PngOutput {
  QVRecorderIMG::ByteSink sink;
  void *context;
};

// A refused write does not return from png_error: it reaches PngError, which jumps back into
// PngEncodeRows and makes it return false.
void PngWrite(png_structp png, png_bytep data, png_size_t size) {
  auto *output = static_cast<PngOutput *>(png_get_io_ptr(png));
  if (!output->sink(output->context, data, size)) {
    png_error(png, "the output refused the bytes");
  }
}

void PngFlush(png_structp) {}

// libpng's own handlers print to the standard error; a failure here is
// reported by EncodePNG's result instead.
void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back here, which skips destructors:
// nothing in this function has one.
bool PngEncodeRows(png_structp png, png_infop info, const std::uint8_t *rgba, int width,
                   int height) {
  // The jump target must be set before the first libpng call below, since any of them may fail and
  // jump here.
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  // Measured on real output: Sub alone at level 1 is the fastest choice
  // whose files stay near the size stb_image_write gives; choosing a filter
  // per row costs about half the speed for a few per cent.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  // Four bytes per pixel with no padding, so a 100 pixel wide row takes 400 bytes. The offset is
  // computed in size_t to keep large images from overflowing int.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rgba + static_cast<std::size_t>(y) * stride);
  }
  png_write_end(png, nullptr);
  return true;
}

bool FileSink(void *context, const void *data, std::size_t size) {
  return std::fwrite(data, 1, size, static_cast<std::FILE *>(context)) == size;
}

} // namespace

QVRecorderIMG::QVRecorderIMG(Clock clock, std::string folder)
    : clock_(clock ? std::move(clock) : Clock(&v::GetElapsedMilliseconds)),
      folder_(std::move(folder)), logger_(v::Log::GetLogger("qv.recorder.IMG")) {}

// The writers use this object's queue, lock and settings, so they must be joined before the
// members are destroyed.
QVRecorderIMG::~QVRecorderIMG() {
  Stop();
}

int QVRecorderIMG::DefaultWriterCount() {
  // Eight processors give 7 writers; one gives 1, as does a count of zero.
  return std::max(1, static_cast<int>(Poco::Environment::processorCount()) - 1);
}

void QVRecorderIMG::Start(const QVRecorderFrameSize &size) {
  // Tests the writer list rather than running_, so a second Start cannot alter the settings the
  // writers are reading.
  if (IsStarted()) {
    return;
  }
  poco_debug(logger_, "Starting...");
  width_ = size.width;
  height_ = size.height;
  channels_ = size.channels;
  bottomRowFirst_ = size.bottomRowFirst;
  format_ = settings.GetInt("fmt", 0);
  maxFrames_ = settings.GetInt("max", 0);
  frameCount_ = 0;
  // The first frame offered is always taken: the clock may have started
  // only just now (it counts from its first reading), and a snapshot must not
  // wait for it to pass the interval.
  lastFrameTime_ = -std::numeric_limits<double>::infinity();
  loggedSizeDrop_ = false;
  loggedQueueDrop_ = false;
  loggedWriteFailure_.store(false);
  filePrefix_ = MakePrefix();
  if (filePrefix_.empty()) {
    poco_warning(logger_, "No folder to record into: frames are not written.");
  }
  nextFileNumber_ = 0;
  // Must be set before a writer starts: one that found the flag at 0 and the queue empty would
  // exit at once. The fields above are set first too, as the writers read them without a lock.
  running_.store(1);
  const int count = writerCount_ > 0 ? writerCount_ : DefaultWriterCount();
  for (int i = 0; i < count; ++i) {
    writers_.push_back(std::make_unique<Poco::Thread>("QVRecorderIMG " + std::to_string(i + 1)));
    writers_.back()->start(*this);
  }
}

void QVRecorderIMG::Stop() {
  if (!IsStarted()) {
    return;
  }
  poco_debug(logger_, "Stopping...");
  {
    // Under the lock, so that no writer can miss the wake-up between its
    // test and its wait.
    std::lock_guard<std::mutex> lock(queueLock_);
    running_.store(0);
  }
  // All writers must wake, because each has to see the flag for itself; notify_one would leave the
  // others asleep and the joins below would hang.
  queueChanged_.notify_all();
  for (const std::unique_ptr<Poco::Thread> &writer : writers_) {
    writer->join();
  }
  // The empty list is what marks the recorder idle and lets Start run again.
  writers_.clear();
}

// Values are truncated, not rounded: 0.5 gives 127.5 and so 127. Large values and infinity are
// caught before the cast, since converting an out-of-range float to an integer is undefined.
std::uint8_t QVRecorderIMG::FloatToByte(float value) {
  if (!(value > 0.0f)) { // NaN as well
    return 0;
  }
  const float scaled = value * 255.0f;
  return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

bool QVRecorderIMG::AddFrame(v::Texture2D *texture) {
  if (running_.load() == 0) {
    return false;
  }
  const double now = clock_();
  // The interval runs from the last queued frame. After one at 1000, offers at 1016 and 1033 are
  // skipped and one at 1034 is taken. A dropped frame leaves the time unchanged, so the next offer
  // is tried at once.
  if (now - lastFrameTime_ < kMinFrameInterval) {
    return GoOn();
  }
  v::TextureResource *resource = texture != nullptr ? texture->GetResource() : nullptr;
  if (resource == nullptr) {
    poco_debug(logger_, "AddFrame: no texture to read.");
    return false;
  }
  // Files are written with the start size: a frame of another size (the
  // document resized while recording) would not fit them.
  if (resource->GetWidth() != width_ || resource->GetHeight() != height_) {
    if (!loggedSizeDrop_) {
      loggedSizeDrop_ = true;
      poco_warning(logger_,
                   Poco::format("Dropping frames of %d x %d: the recording is %d x %d.",
                                resource->GetWidth(), resource->GetHeight(), width_, height_));
    }
    return GoOn();
  }
  // The frame's size as 8-bit RGBA. Negative dimensions count as zero, so they cannot turn into
  // huge unsigned values.
  const std::size_t n = static_cast<std::size_t>(width_ > 0 ? width_ : 0) *
                        static_cast<std::size_t>(height_ > 0 ? height_ : 0) * 4;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    // Checked before the costly read-back. The lock can be released afterwards because only this
    // thread adds bytes; writers can only lower the count meanwhile. At 1920 x 1080 a frame takes
    // 8,294,400 bytes, so the default limit holds 64.
    if (pendingBytes_ + n > queueLimit_) {
      if (!loggedQueueDrop_) {
        loggedQueueDrop_ = true;
        poco_warning(logger_,
                     Poco::format("Dropping frames: %z bytes wait to be written.", pendingBytes_));
      }
      return GoOn();
    }
  }
  v::RenderContext *context = v::RenderContext::GetCurrent();
  Frame frame(context != nullptr ? context->ReadPixels(resource) : nullptr);
  // Either ends the recording with nothing written for this frame; the
  // user who asked for a picture learns why from the log alone.
  if (!frame) {
    poco_warning(logger_, "The output cannot be read back with this renderer: the recording "
                          "ends and the frame is not written.");
    return false;
  }
  if (n == 0) {
    return false;
  }
  // The byte count alone tells the component type: a 2 x 2 frame has n = 16, so 16 bytes are 8-bit
  // components and 64 bytes are floats.
  if (frame->size() == 4 * n) {
    // One 32-bit float per component.
    Frame bytes(new Poco::Buffer<std::uint8_t>(n));
    const std::uint8_t *source = frame->begin();
    for (std::size_t i = 0; i < n; ++i) {
      float value;
      // Copied through memcpy because the byte buffer may not be read through a float pointer
      // under the aliasing rules.
      std::memcpy(&value, source + 4 * i, sizeof value);
      (*bytes)[i] = FloatToByte(value);
    }
    frame = std::move(bytes);
  } else if (frame->size() != n) {
    poco_warning(logger_, Poco::format("%z bytes read back for a %d x %d frame: the recording "
                                       "ends and the frame is not written.",
                                       frame->size(), width_, height_));
    return false;
  }
  if (bottomRowFirst_) {
    const std::size_t row = n / static_cast<std::size_t>(height_);
    // Swaps rows in place from both ends inwards. With 5 rows, 0 and 4 then 1 and 3 change places,
    // and row 2 stays. The height is at least 1 here, since n is not zero.
    for (std::size_t top = 0, bottom = static_cast<std::size_t>(height_) - 1; top < bottom;
         ++top, --bottom) {
      std::swap_ranges(frame->begin() + top * row, frame->begin() + (top + 1) * row,
                       frame->begin() + bottom * row);
    }
  }
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back(std::move(frame));
    // Counts n, the converted size, which equals the buffer size the writer later subtracts.
    pendingBytes_ += n;
  }
  queueChanged_.notify_one();
  lastFrameTime_ = now;
  ++frameCount_;
  // With a limit of 1 this returns false right after the first frame is queued; the frame is still
  // written, as Stop drains the queue.
  return GoOn();
}

std::size_t QVRecorderIMG::GetPendingBytes() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return pendingBytes_;
}

std::string QVRecorderIMG::FileName(const std::string &prefix, std::int32_t k,
                                    std::int32_t format) {
  const char *extension = format == 1 ? ".tga" : format == 2 ? ".bmp" : ".png";
  // The number is padded, not cut: 7 becomes "0007" and 12345 keeps its five digits.
  return prefix + Poco::NumberFormatter::format0(k, 4) + extension;
}

// An empty result means no folder is known; Write then discards the frames. The stamp ends in a
// space, which separates it from the file number.
std::string QVRecorderIMG::MakePrefix() const {
  std::string folder = folder_;
  if (folder.empty()) {
    v::App *app = v::App::GetInstance();
    folder = app != nullptr ? app->GetDocPath() : std::string();
  }
  if (folder.empty()) {
    return std::string();
  }
  const std::string stamp =
      Poco::DateTimeFormatter::format(Poco::LocalDateTime(), "%Y-%m-%d at %H.%M.%S ");
  return v::JoinPath(folder, std::string(QV_PRODUCT_NAME) + " " + stamp);
}

bool QVRecorderIMG::EncodePNG(const std::uint8_t *rgba, int width, int height, ByteSink sink,
                              void *context) {
  if (rgba == nullptr || width <= 0 || height <= 0 || sink == nullptr) {
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
  if (png == nullptr) {
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Must outlive the encoding, since libpng keeps its address and passes it to each write.
  PngOutput output{sink, context};
  bool written = false;
  if (info != nullptr) {
    png_set_write_fn(png, &output, &PngWrite, &PngFlush);
    written = PngEncodeRows(png, info, rgba, width, height);
  }
  // Reached after success and failure alike, because the jump lands inside PngEncodeRows and not
  // here.
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return written;
}

bool QVRecorderIMG::WriteFile(const std::string &path, const Frame &frame) const {
  const void *data = frame->begin();
  switch (format_) {
  case 1:
    return stbi_write_tga(path.c_str(), width_, height_, 4, data) != 0;
  case 2:
    return stbi_write_bmp(path.c_str(), width_, height_, 4, data) != 0;
  default:
    break;
  }
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool encoded = EncodePNG(frame->begin(), width_, height_, &FileSink, file);
  // fclose stands first so that the file is closed even when encoding failed. Its result counts
  // too, as buffered bytes may only reach the disk at this point.
  return std::fclose(file) == 0 && encoded;
}

void QVRecorderIMG::Write(const Frame &frame, std::int32_t k) {
  if (filePrefix_.empty()) {
    return;
  }
  const std::string path = FileName(filePrefix_, k, format_);
  const std::string part = path + ".part";
  // The rename runs only after a complete write, and the file is already closed by then.
  const bool written = WriteFile(part, frame) && std::rename(part.c_str(), path.c_str()) == 0;
  if (!written) {
    std::remove(part.c_str());
    // Several writers may fail at the same time; the atomic exchange lets just one of them log.
    if (!loggedWriteFailure_.exchange(true)) {
      poco_warning(logger_, Poco::format("Cannot write '%s'.", path));
    }
  }
}

void QVRecorderIMG::run() {
  poco_debug(logger_, "Writer thread starting...");
  for (;;) {
    Frame frame;
    std::int32_t k = 0;
    {
      std::unique_lock<std::mutex> lock(queueLock_);
      // The predicate is tested before sleeping, so a frame queued before this thread began
      // waiting is not missed.
      queueChanged_.wait(lock, [this] { return !queue_.empty() || running_.load() == 0; });
      // The queue decides, not the flag: after Stop the loop goes on until no frame is left.
      if (queue_.empty()) {
        break; // stopped, and every frame is taken
      }
      frame = std::move(queue_.front());
      queue_.pop_front();
      // Taken under the same lock as the frame, so numbers follow queue order even if a later
      // frame finishes first.
      k = nextFileNumber_++;
    }
    Write(frame, k);
    // Read before the reset frees the buffer. The bytes are subtracted only after that, so the
    // count never drops while the memory is still held.
    const std::size_t bytes = frame->size();
    frame.reset();
    std::lock_guard<std::mutex> lock(queueLock_);
    pendingBytes_ -= bytes;
  }
}
