// qvshare-recv: lists the senders, or receives from one of them and reports
// how many distinct frames arrived (told apart by the number the sender's
// library gives each published frame), the counter that qvshare-send keeps
// in pixel (0, 0) of the first and the last of them, a few pixel samples
// and how many distinct colours the last frame holds.
#include "v_share/v_ShareLibrary.h"

#include <Poco/AutoPtr.h>
#include <Poco/ConsoleChannel.h>
#include <Poco/Logger.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: qvshare-recv [--registry /NAME]                  lists the senders\n"
               "       qvshare-recv --name NAME [--frames N] [--timeout MS] [--registry /NAME]\n"
               "Receives until N distinct frames (default 1) arrived or MS (default 5000)\n"
               "passed; exits with 1 on a timeout.\n");
}

// Succeeds only if strtoull consumed the whole text: "12" gives 12, while "12x" leaves end on the
// x and an empty text leaves end at its start, and both fail. strtoull takes a minus sign and
// wraps the value round, so a leading one is refused separately. value is overwritten even when
// the result is false.
bool ParseCount(const char *text, unsigned long long &value) {
  char *end = nullptr;
  // strtoull reports overflow through errno and leaves it alone on success, so an old error must
  // be cleared first.
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == 0 && text[0] != '-';
}

// A sender whose name or info can't be read is passed over without a message, so fewer lines than
// the printed count may follow. No sender at all is still a success.
int List(v::ShareLibrary &library) {
  const int count = library.GetSenderCount();
  std::printf("senders %d\n", count);
  for (int i = 0; i < count; ++i) {
    char name[256];
    unsigned width = 0;
    unsigned height = 0;
    std::uint64_t handle = 0;
    unsigned format = 0;
    // Names are checked text without control characters: safe to print.
    if (library.GetSender(i, name, sizeof name) &&
        library.GetSenderInfo(name, width, height, handle, format)) {
      std::printf("\"%s\" %ux%u\n", name, width, height);
    }
  }
  return 0;
}

// Expects tightly packed rows of four-byte pixels and a position inside the image. With a width of
// 640, pixel (1, 1) starts at byte (640 + 1) * 4 = 2564.
void Sample(const std::vector<std::uint8_t> &image, unsigned width, unsigned x, unsigned y) {
  const std::uint8_t *p = &image[(std::size_t(y) * width + x) * 4];
  std::printf("pixel %u,%u %u %u %u %u\n", x, y, p[0], p[1], p[2], p[3]);
}

// The number of distinct RGBA values in the image.
std::size_t DistinctColours(const std::vector<std::uint8_t> &image) {
  // One integer per pixel lets the sort put equal colours side by side, so that unique keeps one
  // of each run: A, B, A sorts to A, A, B and gives 2. Alpha counts as part of the colour, and so
  // does the counter pixel: eight opaque bars with counter 1 in pixel (0, 0) give 9.
  std::vector<std::uint32_t> pixels(image.size() / 4);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = image[i * 4] | (image[i * 4 + 1] << 8) | (image[i * 4 + 2] << 16) |
                (std::uint32_t(image[i * 4 + 3]) << 24);
  std::sort(pixels.begin(), pixels.end());
  return static_cast<std::size_t>(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
}

} // namespace

int main(int argc, char **argv) {
  std::string name;
  std::string registry;
  unsigned long long frames = 1;
  unsigned long long timeout = 5000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      Usage();
      return 0;
    }
    // Each option except --help needs a value, so an option at the end of the line ends in the
    // refusal below.
    const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = value != nullptr;
    if (arg == "--name" && ok) {
      name = value;
    } else if (arg == "--registry" && ok) {
      registry = value;
    } else if (arg == "--frames" && ok) {
      ok = ParseCount(value, frames) && frames >= 1;
    } else if (arg == "--timeout" && ok) {
      ok = ParseCount(value, timeout) && timeout <= 24ull * 3600 * 1000;
    } else {
      ok = false;
    }
    if (!ok) {
      Usage();
      return 2;
    }
    ++i;
  }

  // Set before the library is built, because Poco loggers take over the root's channel when they
  // are created.
  Poco::Logger::root().setChannel(Poco::AutoPtr<Poco::Channel>(new Poco::ConsoleChannel));
  v::ShareLibrary library(registry);
  if (!library.IsReady()) {
    return 1;
  }
  if (name.empty()) {
    return List(library);
  }

  // One deadline covers both the wait for the sender and the receiving: with 5000 ms, a sender
  // that appears after 2000 leaves 3000 for the frames.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  unsigned width = 0;
  unsigned height = 0;
  std::uint64_t handle = 0;
  unsigned format = 0;
  // The query comes before the clock, so even a timeout of 0 looks for the sender once.
  while (!library.GetSenderInfo(name, width, height, handle, format)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::fprintf(stderr, "qvshare-recv: no sender \"%s\"\n", name.c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("receiving \"%s\" %ux%u\n", name.c_str(), width, height);

  std::vector<std::uint8_t> image(std::size_t(width) * height * 4);
  // The size that image was allocated for. ReceivePixels may change width and height, and the
  // difference between the two pairs is what reveals a resize.
  unsigned imageWidth = width;
  unsigned imageHeight = height;
  unsigned long long received = 0;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint64_t lastFrame = 0;
  while (received < frames && std::chrono::steady_clock::now() < deadline) {
    std::uint64_t frame = 0;
    if (library.ReceivePixels(name, image.data(), width, height, false, &frame)) {
      const std::uint32_t counter =
          image[0] | (image[1] << 8) | (image[2] << 16) | (std::uint32_t(image[3]) << 24);
      // The loop can read the same frame more than once, so only a new number counts. The first
      // frame needs its own test because lastFrame has no meaning yet.
      if (received == 0 || frame != lastFrame) {
        lastFrame = frame;
        first = received == 0 ? counter : first;
        last = counter;
        ++received;
      }
    } else if (width != imageWidth || height != imageHeight) {
      // The sender changed its size; the library told us the new one.
      imageWidth = width;
      imageHeight = height;
      image.assign(std::size_t(width) * height * 4, 0);
      std::printf("resized %ux%u\n", width, height);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // With a counter that rises by one per frame, 10 frames from first 5 to last 16 mean that 2 of
  // the 12 published were missed.
  std::printf("frames %llu first %u last %u\n", received, first, last);
  if (received > 0) {
    // (1, 1) is sampled near the top left corner because (0, 0) holds the counter.
    Sample(image, width, 1, 1);
    Sample(image, width, width / 2, height / 2);
    Sample(image, width, width - 1, 0);
    Sample(image, width, 0, height - 1);
    Sample(image, width, width - 1, height - 1);
    std::printf("colours %zu\n", DistinctColours(image));
  }
  if (received < frames) {
    std::fprintf(stderr, "qvshare-recv: timed out after %llu of %llu frames\n", received, frames);
    return 1;
  }
  return 0;
}
