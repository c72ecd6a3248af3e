/*
 * Drives one V4L2 capture node: lists its formats, sets one, and streams its frames as NV12
 * samples. Requests go to the driver through V4L2Io, whose results are read here as 0 or a
 * negative errno. SetOutputNV12 builds the converter from the format then in force, and ReadSample
 * needs both it and the callback from CreateReader before it starts streaming. From then on the
 * Stream thread dequeues buffers, Deliver converts one when requested_ is set, and each goes back
 * to the driver. Shutdown joins that thread before the mappings and the callback go.
 */
#include "v/native/v_CaptureDevice_V4L2.h"

#include "v/v_CaptureFormats.h"
#include "v/native/v_NV12Converter_FFMPEG.h"
#include "v/native/v_V4L2Io.h"

#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace v::native {

namespace {

// V4L2 gives the time per frame, the types here hold frames per second, so the fraction is turned
// over: 1001/30000 s becomes 30000/1001, about 29.97.
CaptureRate RateOfInterval(const v4l2_fract &interval) {
  return {interval.denominator, interval.numerator};
}

// The first line of a small sysfs file, empty when it cannot be read.
std::string ReadAttribute(const std::string &path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return {};
  }
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

} // namespace

CaptureDevice_V4L2::CaptureDevice_V4L2(V4L2Io &io, int fd, const std::string &path)
    : io_(io), fd_(fd), path_(path) {}

CaptureDevice_V4L2::~CaptureDevice_V4L2() {
  // The descriptor is closed last, since stopping the stream and releasing the buffers still issue
  // calls on it.
  Shutdown();
  io_.Close(fd_);
}

std::uint32_t CaptureDevice_V4L2::SubtypeOfPixelFormat(std::uint32_t pixelFormat) {
  switch (pixelFormat) {
  case V4L2_PIX_FMT_NV12:
    return CaptureSubtype::NV12;
  case V4L2_PIX_FMT_YUYV:
    return CaptureSubtype::YUY2;
  case V4L2_PIX_FMT_UYVY:
    return CaptureSubtype::UYVY;
  case V4L2_PIX_FMT_YUV420:
    return CaptureSubtype::I420;
  case V4L2_PIX_FMT_YVU420:
    return CaptureSubtype::YV12;
  // V4L2 names this layout by its byte order in memory, blue first; it maps to the subtype called
  // RGB24.
  case V4L2_PIX_FMT_BGR24:
    return CaptureSubtype::RGB24;
  case V4L2_PIX_FMT_XBGR32:
  case V4L2_PIX_FMT_BGR32:
    return CaptureSubtype::RGB32;
  case V4L2_PIX_FMT_ABGR32:
    return CaptureSubtype::ARGB32;
  case V4L2_PIX_FMT_MJPEG:
  case V4L2_PIX_FMT_JPEG:
    return CaptureSubtype::MJPG;
  default:
    return pixelFormat;
  }
}

void CaptureDevice_V4L2::AddSize(std::uint32_t pixelFormat, std::uint32_t width,
                                 std::uint32_t height) {
  CaptureMediaType base;
  base.subtype = SubtypeOfPixelFormat(pixelFormat);
  base.width = width;
  base.height = height;
  base.platformFormat = pixelFormat;

  bool added = false;
  // The cap on the whole list is tested here too, so one size with many intervals cannot push it
  // past kMaxMediaTypes.
  for (std::uint32_t index = 0; index < kMaxFrameIntervals && types_.size() < kMaxMediaTypes;
       ++index) {
    v4l2_frmivalenum interval{};
    interval.index = index;
    interval.pixel_format = pixelFormat;
    interval.width = width;
    interval.height = height;
    if (io_.Ioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0) {
      break;
    }
    CaptureMediaType type = base;
    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      // A zero on either side gives no usable rate; the entry is skipped and the next index is
      // still asked.
      if (interval.discrete.numerator == 0 || interval.discrete.denominator == 0) {
        continue;
      }
      type.frameRate = RateOfInterval(interval.discrete);
      types_.push_back(type);
      added = true;
      continue;
    }
    // A range: the shortest interval is the fastest rate.
    if (interval.stepwise.min.numerator == 0 || interval.stepwise.min.denominator == 0) {
      break;
    }
    // The bounds swap when intervals become rates: a range of 1/30 s to 1/5 s gives the rate 30
    // with a range from 5 to 30.
    type.frameRate = RateOfInterval(interval.stepwise.min);
    type.rateRangeMax = RateOfInterval(interval.stepwise.min);
    type.rateRangeMin = RateOfInterval(interval.stepwise.max);
    types_.push_back(type);
    added = true;
    // A range is described by a single entry, so there is no further index to ask for.
    break;
  }
  // A node that lists no interval still offers the size; with no rate it is
  // left out of the formats, as a type without a rate is.
  if (!added && types_.size() < kMaxMediaTypes) {
    types_.push_back(base);
  }
}

// Walks three nested driver lists, formats, sizes and, in AddSize, intervals, each by rising index
// until the driver refuses one. A failure after the first format ends the listing but keeps what
// was found.
int CaptureDevice_V4L2::ListMediaTypes() {
  for (std::uint32_t formatIndex = 0; formatIndex < kMaxPixelFormats; ++formatIndex) {
    v4l2_fmtdesc description{};
    description.index = formatIndex;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const int result = io_.Ioctl(fd_, VIDIOC_ENUM_FMT, &description);
    if (result != 0) {
      // The end of the list answers EINVAL; anything else at the start means
      // the node cannot tell its formats.
      return formatIndex == 0 && result != -EINVAL ? result : 0;
    }
    const std::uint32_t pixelFormat = description.pixelformat;
    for (std::uint32_t sizeIndex = 0; sizeIndex < kMaxFrameSizes; ++sizeIndex) {
      v4l2_frmsizeenum size{};
      size.index = sizeIndex;
      size.pixel_format = pixelFormat;
      if (io_.Ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) != 0) {
        break;
      }
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        AddSize(pixelFormat, size.discrete.width, size.discrete.height);
        continue;
      }
      // A range of sizes: its largest and its smallest.
      AddSize(pixelFormat, size.stepwise.max_width, size.stepwise.max_height);
      // A range whose ends are equal is one size and is added once; otherwise 1920x1080 down to
      // 640x480 adds just those two.
      if (size.stepwise.min_width != size.stepwise.max_width ||
          size.stepwise.min_height != size.stepwise.max_height) {
        AddSize(pixelFormat, size.stepwise.min_width, size.stepwise.min_height);
      }
      break;
    }
    if (types_.size() >= kMaxMediaTypes) {
      break;
    }
  }
  return 0;
}

bool CaptureDevice_V4L2::GetMediaTypeCount(std::uint32_t &count) {
  if (!listed_) {
    // Set before listing, so a failed listing is remembered as well and the node is not asked
    // again.
    listed_ = true;
    listResult_ = ListMediaTypes();
  }
  if (listResult_ != 0) {
    return false;
  }
  count = static_cast<std::uint32_t>(types_.size());
  return true;
}

bool CaptureDevice_V4L2::GetMediaTypeByIndex(std::uint32_t index, CaptureMediaType &type) {
  std::uint32_t count = 0;
  // Lists the types if that has not happened yet; the list does not change afterwards, so an index
  // keeps its meaning.
  if (!GetMediaTypeCount(count) || index >= count) {
    return false;
  }
  type = types_[index];
  return true;
}

// Sets the format first, then the rate, and accepts only what the driver really took over. Returns
// 0 or a negative errno; a type without size or platform format is refused before the driver is
// touched.
int CaptureDevice_V4L2::SetCurrentMediaType(const CaptureMediaType &type) {
  if (!type.width || !type.height || type.platformFormat == 0) {
    return -EINVAL;
  }
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = *type.width;
  format.fmt.pix.height = *type.height;
  format.fmt.pix.pixelformat = type.platformFormat;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  if (const int result = io_.Ioctl(fd_, VIDIOC_S_FMT, &format); result != 0) {
    return result;
  }
  // A driver adjusts what it cannot do instead of refusing it.
  if (format.fmt.pix.width != *type.width || format.fmt.pix.height != *type.height ||
      format.fmt.pix.pixelformat != type.platformFormat) {
    return -EINVAL;
  }
  // Without a wanted rate the driver's own rate stays, and the format alone decides the result.
  if (!type.frameRate || !type.frameRate->IsSet()) {
    return 0;
  }
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Turned over again, from rate to time per frame: 30/1 is sent as 1/30 s.
  parameters.parm.capture.timeperframe.numerator = type.frameRate->denominator;
  parameters.parm.capture.timeperframe.denominator = type.frameRate->numerator;
  if (io_.Ioctl(fd_, VIDIOC_S_PARM, &parameters) != 0) {
    // A node without rate control runs at the rate it runs at: that is only
    // a failure when it is known to differ.
    parameters = {};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io_.Ioctl(fd_, VIDIOC_G_PARM, &parameters) != 0) {
      return 0;
    }
  }
  // Holds either what the driver wrote back when setting the rate or, if that failed, the rate it
  // reports now. Zeros mean it does not say, which passes as success.
  const v4l2_fract &interval = parameters.parm.capture.timeperframe;
  if (interval.numerator == 0 || interval.denominator == 0) {
    return 0;
  }
  const double delivered = static_cast<double>(interval.denominator) / interval.numerator;
  // Compares as numbers, not as fractions, so 30/1 and 60/2 count as the same rate.
  if (std::fabs(delivered - type.frameRate->ToDouble()) >= kFrameRateTolerance) {
    return -EINVAL;
  }
  return 0;
}

std::int32_t CaptureDevice_V4L2::ReadPhysicalPanel(const std::string &deviceFolder) {
  std::string folder = deviceFolder;
  // Looks at the given folder and then its parent, no higher.
  for (int level = 0; level < 2 && !folder.empty(); ++level) {
    // A folder that names its panel answers, whatever the panel is.
    const std::string panel = ReadAttribute(folder + "/physical_location/panel");
    if (!panel.empty()) {
      return panel == "front" ? 1 : panel == "back" ? 2 : 0;
    }
    folder = std::filesystem::path(folder).parent_path().string();
  }
  return 0;
}

CaptureLocation CaptureDevice_V4L2::GetLocation() {
  CaptureLocation location;
  v4l2_control control{};
  control.id = V4L2_CID_CAMERA_ORIENTATION;
  bool known = false;
  if (io_.Ioctl(fd_, VIDIOC_G_CTRL, &control) == 0) {
    // The control's answer is final even when it is neither front nor back: the panel is then 0
    // and sysfs is not asked.
    known = true;
    location.panel = control.value == V4L2_CAMERA_ORIENTATION_FRONT  ? 1
                     : control.value == V4L2_CAMERA_ORIENTATION_BACK ? 2
                                                                     : 0;
  }
  if (!known) {
    std::error_code error;
    // Resolves links first, because the sysfs entry is found by the node's real file name, such as
    // video0.
    const std::filesystem::path node = std::filesystem::canonical(path_, error);
    if (!error) {
      const std::filesystem::path device =
          std::filesystem::canonical("/sys/class/video4linux" / node.filename() / "device", error);
      if (!error) {
        location.panel = ReadPhysicalPanel(device.string());
      }
    }
  }
  control = {};
  control.id = V4L2_CID_CAMERA_SENSOR_ROTATION;
  // The mounting is read only for a camera known to be on the front or the back; otherwise it
  // keeps its default.
  if (location.panel != 0 && io_.Ioctl(fd_, VIDIOC_G_CTRL, &control) == 0) {
    // Brings the angle into 0 to 359 and then down to a quarter turn: -90 becomes 270, and 100
    // becomes 90.
    location.mounting = (((control.value % 360) + 360) % 360) / 90 * 90;
  }
  return location;
}

} // namespace v::native

namespace v::native {

bool CaptureDevice_V4L2::GetCurrentMediaType(CaptureMediaType &type) {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (io_.Ioctl(fd_, VIDIOC_G_FMT, &format) != 0) {
    return false;
  }
  // Cleared only once the format is read, so a failed call leaves the caller's value alone.
  type = {};
  type.subtype = SubtypeOfPixelFormat(format.fmt.pix.pixelformat);
  type.platformFormat = format.fmt.pix.pixelformat;
  type.width = format.fmt.pix.width;
  type.height = format.fmt.pix.height;
  if (format.fmt.pix.bytesperline != 0) {
    type.defaultStride = static_cast<std::int32_t>(format.fmt.pix.bytesperline);
  }
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // The rate is optional: a node that does not report one still gives a valid type, with the rate
  // unset.
  if (io_.Ioctl(fd_, VIDIOC_G_PARM, &parameters) == 0) {
    const v4l2_fract &interval = parameters.parm.capture.timeperframe;
    if (interval.numerator != 0 && interval.denominator != 0) {
      type.frameRate = RateOfInterval(interval);
    }
  }
  return true;
}

int CaptureDevice_V4L2::CreateReader(std::shared_ptr<CaptureReaderCallback> callback) {
  if (!callback) {
    return -EINVAL;
  }
  callback_ = std::move(callback);
  return 0;
}

// Prepares conversion from the node's current format, so the wanted media type must be set before
// this call. The members change only after the converter accepts the format; a failure keeps the
// earlier output type.
int CaptureDevice_V4L2::SetOutputNV12() {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (const int result = io_.Ioctl(fd_, VIDIOC_G_FMT, &format); result != 0) {
    return result;
  }
  const v4l2_pix_format &pix = format.fmt.pix;
  const std::int32_t width = static_cast<std::int32_t>(pix.width);
  const std::int32_t height = static_cast<std::int32_t>(pix.height);
  // An NV12 driver may pad its luma plane: its rows follow from the image size.
  std::int32_t rows = height;
  if (pix.pixelformat == V4L2_PIX_FMT_NV12 && pix.bytesperline != 0) {
    // NV12 takes one and a half bytes per pixel, so two thirds of the image is luma. With 1920
    // bytes per line and an image of 3133440 bytes, luma is 2088960 bytes, or 1088 rows for a 1080
    // picture.
    rows = static_cast<std::int32_t>(static_cast<std::uint64_t>(pix.sizeimage) * 2 / 3 /
                                     pix.bytesperline);
  }
  auto converter = std::make_unique<NV12Converter>();
  if (!converter->Init(pix.pixelformat, width, height, static_cast<std::int32_t>(pix.bytesperline),
                       rows)) {
    return -EINVAL;
  }
  outputType_ = {};
  outputType_.subtype = CaptureSubtype::NV12;
  outputType_.platformFormat = V4L2_PIX_FMT_NV12;
  outputType_.width = pix.width;
  outputType_.height = static_cast<std::uint32_t>(converter->GetRows());
  outputType_.defaultStride = converter->GetPitch();
  // Padding rows are part of the output height, so the aperture marks the real picture within
  // them.
  if (converter->GetRows() != height) {
    outputType_.aperture = CaptureAperture{0, 0, width, height};
  }
  v4l2_selection selection{};
  selection.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  selection.target = V4L2_SEL_TGT_COMPOSE;
  // A compose rectangle from the driver replaces the aperture set above; if the driver has none,
  // that one stays.
  if (io_.Ioctl(fd_, VIDIOC_G_SELECTION, &selection) == 0 && selection.r.width > 0 &&
      selection.r.height > 0) {
    outputType_.aperture = CaptureAperture{selection.r.left, selection.r.top,
                                           static_cast<std::int32_t>(selection.r.width),
                                           static_cast<std::int32_t>(selection.r.height)};
  }
  converter_ = std::move(converter);
  outputSet_ = true;
  return 0;
}

bool CaptureDevice_V4L2::GetOutputMediaType(CaptureMediaType &type) {
  if (!outputSet_) {
    return false;
  }
  type = outputType_;
  return true;
}

// Asks for one frame and returns without waiting; the frame arrives through the callback on the
// streaming thread. The request is a flag, so calls made before a frame is delivered add up to
// one.
int CaptureDevice_V4L2::ReadSample() {
  if (!callback_ || !converter_) {
    return -EINVAL;
  }
  if (!streaming_) {
    if (const int result = StartStreaming(); result != 0) {
      return result;
    }
  }
  requested_.store(true);
  return 0;
}

// Requests, maps and queues the buffers, turns the stream on, and starts the thread last, when all
// it reads is in place. Any failure on the way leads to StopStreaming, which undoes the steps
// already done.
int CaptureDevice_V4L2::StartStreaming() {
  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (const int result = io_.Ioctl(fd_, VIDIOC_REQBUFS, &request); result != 0) {
    return result;
  }
  // The driver may grant a different count than asked, even none.
  if (request.count == 0) {
    return -ENOMEM;
  }
  int result = 0;
  for (std::uint32_t index = 0; index < request.count && index < kBufferCount && result == 0;
       ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    result = io_.Ioctl(fd_, VIDIOC_QUERYBUF, &buffer);
    if (result != 0) {
      break;
    }
    void *address = io_.Map(fd_, buffer.length, buffer.m.offset);
    if (!address) {
      result = -ENOMEM;
      break;
    }
    // Stored before queueing, so a failing queue call still gets this mapping undone. The position
    // in the vector equals the driver's buffer index, which Deliver relies on.
    buffers_.push_back({address, buffer.length});
    result = io_.Ioctl(fd_, VIDIOC_QBUF, &buffer);
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (result == 0) {
    result = io_.Ioctl(fd_, VIDIOC_STREAMON, &type);
  }
  if (result == 0) {
    // Wakes the thread out of its endless poll when Shutdown writes to it.
    stopFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    result = stopFd_ >= 0 ? 0 : -errno;
  }
  if (result != 0) {
    StopStreaming();
    return result;
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    samples_.push_back(std::make_shared<CaptureSample>());
  }
  streaming_ = true;
  thread_ = std::thread([this] { Stream(); });
  return 0;
}

// Must not run while the streaming thread lives, as that thread reads the mappings and the stop
// descriptor. It also cleans up after a partial start.
void CaptureDevice_V4L2::StopStreaming() {
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  io_.Ioctl(fd_, VIDIOC_STREAMOFF, &type);
  for (const MappedBuffer &buffer : buffers_) {
    io_.Unmap(buffer.address, buffer.length);
  }
  if (!buffers_.empty()) {
    // A request for zero buffers hands them back to the driver; it comes after unmapping, because
    // mapped buffers can keep the driver from freeing them.
    v4l2_requestbuffers release{};
    release.count = 0;
    release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    release.memory = V4L2_MEMORY_MMAP;
    io_.Ioctl(fd_, VIDIOC_REQBUFS, &release);
  }
  buffers_.clear();
  if (stopFd_ >= 0) {
    ::close(stopFd_);
    stopFd_ = -1;
  }
  streaming_ = false;
}

void CaptureDevice_V4L2::Shutdown() {
  // Makes repeated or concurrent calls take turns; a later one finds no thread and no buffers, and
  // only resets the empty callback.
  std::lock_guard<std::mutex> guard(shutdownLock_);
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    // Waits for a conversion or callback in progress, so nothing below is pulled away from under
    // the thread.
    thread_.join();
  }
  if (streaming_ || !buffers_.empty()) {
    StopStreaming();
  }
  callback_.reset();
}

std::shared_ptr<CaptureSample> CaptureDevice_V4L2::FreeSample() {
  for (const std::shared_ptr<CaptureSample> &sample : samples_) {
    // Only the pool holds it, and only this thread hands samples out.
    if (sample.use_count() == 1) {
      return sample;
    }
  }
  return nullptr;
}

void CaptureDevice_V4L2::Deliver(const v4l2_buffer &buffer) {
  // Taken back before the callback runs, so a callback that asks for the next frame at once does
  // not lose its request. Frames nobody asked for end here, unconverted.
  if (!requested_.exchange(false)) {
    return;
  }
  std::shared_ptr<CaptureSample> sample = FreeSample();
  const MappedBuffer &mapped = buffers_[buffer.index];
  // Limits the driver's byte count to the mapping, so the converter is never told of more than is
  // mapped.
  const std::size_t used = std::min<std::size_t>(buffer.bytesused, mapped.length);
  // The order matters: without a free sample or with a frame marked as damaged, the converter is
  // not run.
  if (!sample || (buffer.flags & V4L2_BUF_FLAG_ERROR) != 0 ||
      !converter_->Convert(static_cast<const std::uint8_t *>(mapped.address), used, *sample)) {
    // A damaged or unconvertible frame is skipped: the request stays open.
    requested_.store(true);
    return;
  }
  callback_->OnReadSample(0, 0, sample);
}

// The thread's loop. It ends on the stop signal, a removed device or an error it cannot pass over,
// and tells the callback in the last two cases.
void CaptureDevice_V4L2::Stream() {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      callback_->OnReadSample(-errno, CaptureReaderFlag::Error, nullptr);
      return;
    }
    // Tested before the node, so a stop wins even when a frame is waiting.
    if (fds[1].revents != 0) {
      return;
    }
    if (fds[0].revents == 0) {
      continue;
    }
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    const int result = io_.Ioctl(fd_, VIDIOC_DQBUF, &buffer);
    // No frame is ready after all; without an error flag from poll this is harmless, and the wait
    // starts again.
    if (result == -EAGAIN) {
      if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        // The node reports a failure but has no frame: it will not recover.
        callback_->OnReadSample(-EIO, CaptureReaderFlag::Error, nullptr);
        return;
      }
      continue;
    }
    if (result == -ENODEV) {
      callback_->OnEvent(CaptureEvent::DeviceRemoved, -ENODEV);
      return;
    }
    // An index outside the mapped buffers is treated as an I/O error, since Deliver indexes with
    // it directly.
    if (result != 0 || buffer.index >= buffers_.size()) {
      callback_->OnReadSample(result != 0 ? result : -EIO, CaptureReaderFlag::Error, nullptr);
      return;
    }
    Deliver(buffer);
    // Queued again only after Deliver has finished with the pixels, as the driver may then
    // overwrite them. This is done for skipped frames too, or the driver would run out of buffers.
    if (const int queued = io_.Ioctl(fd_, VIDIOC_QBUF, &buffer); queued != 0) {
      if (queued == -ENODEV) {
        callback_->OnEvent(CaptureEvent::DeviceRemoved, -ENODEV);
      } else {
        callback_->OnReadSample(queued, CaptureReaderFlag::Error, nullptr);
      }
      return;
    }
  }
}

} // namespace v::native
