// qvshare-send: announces a sender and publishes a named test pattern until
// stopped or until a number of frames is sent. The frame counter (from 1)
// sits in pixel (0, 0) as four bytes, least significant in red, so a
// receiver can tell frames apart and spot lost or repeated ones.
#include "v_share/v_ShareLibrary.h"

#include <Poco/AutoPtr.h>
#include <Poco/ConsoleChannel.h>
#include <Poco/Logger.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shared by the signal handler and the send loop. A lock-free atomic is one of the few things a
// handler may touch.
std::atomic<bool> gStop{false};

// Only raises the flag, so the loop ends by itself and main still releases the sender and prints
// the count.
void OnSignal(int) {
  gStop = true;
}

void Usage() {
  std::fprintf(stderr,
               "usage: qvshare-send [--name NAME] [--pattern bars|gradient|checker|halves]\n"
               "                    [--size WxH] [--frames N] [--interval MS] [--registry /NAME]\n"
               "Sends until interrupted when --frames is 0 (the default).\n");
}

bool ParseCount(const char *text, unsigned long long &value) {
  char *end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == 0 && text[0] != '-';
}

// The trailing %c catches leftovers: "640x360" converts two items and passes, "640x360p" converts
// three and "640" one, and both fail. width and height are written only on success, so a refused
// text leaves them as they were.
bool ParseSize(const char *text, unsigned &width, unsigned &height) {
  unsigned w = 0;
  unsigned h = 0;
  char extra = 0;
  if (std::sscanf(text, "%ux%u%c", &w, &h, &extra) != 2) {
    return false;
  }
  width = w;
  height = h;
  return true;
}

// Eight vertical bars: white, yellow, cyan, green, magenta, red, blue, black.
void Bars(std::uint8_t *p, unsigned x, unsigned, unsigned width, unsigned) {
  static const std::uint8_t colors[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255},
                                            {0, 255, 0},     {255, 0, 255}, {255, 0, 0},
                                            {0, 0, 255},     {0, 0, 0}};
  // For a width of 640, x = 79 gives bar 0, 80 gives bar 1 and 639 gives bar 7. x below width
  // keeps the index within the table, and the 64-bit product can't wrap.
  const unsigned bar = static_cast<unsigned>(std::uint64_t(x) * 8 / width);
  std::memcpy(p, colors[bar], 3);
  p[3] = 255;
}

// Red grows to the right, green downwards.
void Gradient(std::uint8_t *p, unsigned x, unsigned y, unsigned width, unsigned height) {
  // Dividing by width - 1 lets the last column reach the full 255: at a width of 640, x = 320
  // gives 127 and x = 639 gives 255. A single column or row would divide by zero, so it gets 0.
  p[0] = static_cast<std::uint8_t>(width > 1 ? x * 255u / (width - 1) : 0);
  p[1] = static_cast<std::uint8_t>(height > 1 ? y * 255u / (height - 1) : 0);
  p[2] = 128;
  p[3] = 255;
}

// Red over the upper half, blue under it.
void Halves(std::uint8_t *p, unsigned, unsigned y, unsigned, unsigned height) {
  // An odd height gives the extra row to blue: of 5 rows, 0 and 1 are red and 2 to 4 blue.
  const bool upper = y < height / 2;
  p[0] = upper ? 255 : 0;
  p[1] = 0;
  p[2] = upper ? 0 : 255;
  p[3] = 255;
}

// Squares of 32 pixels, white at the top left.
void Checker(std::uint8_t *p, unsigned x, unsigned y, unsigned, unsigned) {
  // Whole squares are counted in each direction and an even sum is white: (31, 0) sums to 0, (32,
  // 0) to 1 and is black, (32, 32) to 2 and is white again.
  const std::uint8_t v = ((x / 32 + y / 32) % 2 == 0) ? 255 : 0;
  p[0] = p[1] = p[2] = v;
  p[3] = 255;
}

} // namespace

int main(int argc, char **argv) {
  std::string name = "qvshare-send";
  std::string pattern = "bars";
  std::string registry;
  unsigned width = 640;
  unsigned height = 360;
  unsigned long long frames = 0;
  unsigned long long interval = 15;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      Usage();
      return 0;
    }
    const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = value != nullptr;
    if (arg == "--name" && ok) {
      name = value;
    } else if (arg == "--pattern" && ok) {
      pattern = value;
    } else if (arg == "--registry" && ok) {
      registry = value;
    } else if (arg == "--size" && ok) {
      ok = ParseSize(value, width, height);
    } else if (arg == "--frames" && ok) {
      ok = ParseCount(value, frames);
    } else if (arg == "--interval" && ok) {
      // An interval of 0 is allowed and sends without a pause.
      ok = ParseCount(value, interval) && interval <= 60000;
    } else {
      ok = false;
    }
    if (!ok) {
      Usage();
      return 2;
    }
    ++i;
  }
  // The patterns share one signature, unused parameters included, so that one pointer can hold
  // whichever is chosen.
  void (*fill)(std::uint8_t *, unsigned, unsigned, unsigned, unsigned) = nullptr;
  if (pattern == "bars") {
    fill = Bars;
  } else if (pattern == "gradient") {
    fill = Gradient;
  } else if (pattern == "checker") {
    fill = Checker;
  } else if (pattern == "halves") {
    fill = Halves;
  } else {
    std::fprintf(stderr, "qvshare-send: unknown pattern '%s'\n", pattern.c_str());
    Usage();
    return 2;
  }

  Poco::Logger::root().setChannel(Poco::AutoPtr<Poco::Channel>(new Poco::ConsoleChannel));
  // Installed before the sender exists, so a signal during the set-up also leads through the
  // loop's test to ReleaseSender.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  v::ShareLibrary library(registry);
  // The library has said why on standard error.
  if (!library.CreateSender(name, width, height, 0)) {
    return 1;
  }
  std::vector<std::uint8_t> image(std::size_t(width) * height * 4);
  // The pattern is drawn once; afterwards only the four counter bytes of pixel (0, 0) change.
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      fill(&image[(std::size_t(y) * width + x) * 4], x, y, width, height);
    }
  }
  std::printf("sending \"%s\" %ux%u %s\n", name.c_str(), width, height, pattern.c_str());
  // Output to a pipe is buffered, so without the flush a script waiting for this line would not
  // see it while frames are being sent.
  std::fflush(stdout);

  std::uint32_t counter = 0;
  auto next = std::chrono::steady_clock::now();
  while (!gStop && (frames == 0 || counter < frames)) {
    ++counter;
    for (int b = 0; b < 4; ++b) {
      // Counter 258 becomes the bytes 2, 1, 0, 0. Alpha is part of the counter here, so this pixel
      // is not opaque like the rest.
      image[b] = static_cast<std::uint8_t>(counter >> (8 * b));
    }
    library.SendPixels(image.data(), width, height, false);
    // Counting from the previous target instead of from now keeps the time spent sending out of
    // the period: with 15 ms and a send of 4, the sleep lasts 11. After a delay the loop catches
    // up without sleeping.
    next += std::chrono::milliseconds(interval);
    std::this_thread::sleep_until(next);
  }
  library.ReleaseSender();
  std::printf("sent %u frames\n", counter);
  return 0;
}
