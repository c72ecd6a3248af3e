#include "v/native/v_CaptureDevice_V4L2.h"

#include "v/v_CaptureFormats.h"
#include "v/native/v_V4L2Io.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace v::native {

namespace {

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
    type.frameRate = RateOfInterval(interval.stepwise.min);
    type.rateRangeMax = RateOfInterval(interval.stepwise.min);
    type.rateRangeMin = RateOfInterval(interval.stepwise.max);
    types_.push_back(type);
    added = true;
    break;
  }
  // A node that lists no interval still offers the size; with no rate it is
  // left out of the formats, as a type without a rate is.
  if (!added && types_.size() < kMaxMediaTypes) {
    types_.push_back(base);
  }
}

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
  if (!GetMediaTypeCount(count) || index >= count) {
    return false;
  }
  type = types_[index];
  return true;
}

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
  if (!type.frameRate || !type.frameRate->IsSet()) {
    return 0;
  }
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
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
  const v4l2_fract &interval = parameters.parm.capture.timeperframe;
  if (interval.numerator == 0 || interval.denominator == 0) {
    return 0;
  }
  const double delivered = static_cast<double>(interval.denominator) / interval.numerator;
  if (std::fabs(delivered - type.frameRate->ToDouble()) >= kFrameRateTolerance) {
    return -EINVAL;
  }
  return 0;
}

std::int32_t CaptureDevice_V4L2::ReadPhysicalPanel(const std::string &deviceFolder) {
  std::string folder = deviceFolder;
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
    known = true;
    location.panel = control.value == V4L2_CAMERA_ORIENTATION_FRONT  ? 1
                     : control.value == V4L2_CAMERA_ORIENTATION_BACK ? 2
                                                                     : 0;
  }
  if (!known) {
    std::error_code error;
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
  if (location.panel != 0 && io_.Ioctl(fd_, VIDIOC_G_CTRL, &control) == 0) {
    location.mounting = (((control.value % 360) + 360) % 360) / 90 * 90;
  }
  return location;
}

} // namespace v::native
