// Texture sharing at 1280 × 720 and 1920 × 1080: the cost of one frame from
// sender to receiver through memory and through OpenGL textures, set against
// a plain copy of the same frame in the same run and against the 15 ms at
// which the program sends and receives; and how soon a new, withdrawn or
// killed sender shows in another object's list. The texture benchmarks need
// an X server (run under xvfb-run); without one they skip.

#include "v_share/v_ShareLibrary.h"

#include <GL/glcorearb.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kCadenceSeconds = 0.015;

// Named once, in the benchmark process: forked senders must join its list,
// not one named after their own pid.
const std::string &BenchRegistry() {
  static const std::string name = "/qvshare-bench-" + std::to_string(getpid());
  return name;
}

// Removes the bench's sender list when the run ends.
struct RegistryCleanup {
  // Naming it here makes the name outlive this object at exit.
  RegistryCleanup() { BenchRegistry(); }
  ~RegistryCleanup() { shm_unlink(BenchRegistry().c_str()); }
} gCleanup;

void SetSizeLabel(benchmark::State &state) {
  state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}

// Share of one 15 ms period the measured step takes, from CPU time.
void ReportCadence(benchmark::State &state, double cpuSeconds) {
  state.counters["cadence_share"] = cpuSeconds / state.iterations() / kCadenceSeconds;
}

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The first frames into new storage fault its pages in (about 0.3 s at
// 1920 x 1080 on a virtual machine); that happens once per sender and size,
// so the timed loops start on storage already touched by every buffer.
void WarmUp(v::ShareLibrary &sender, const std::vector<std::uint8_t> &frame, unsigned w, unsigned h,
            v::ShareLibrary *receiver, const char *name, std::vector<std::uint8_t> *got) {
  for (int i = 0; i < 4; ++i) {
    sender.SendPixels(frame.data(), w, h, true);
    if (receiver) {
      unsigned rw = w, rh = h;
      receiver->ReceivePixels(name, got->data(), rw, rh, false);
    }
  }
}

// Reference: one copy of the frame in memory.
void BM_Share_ReferenceCopy(benchmark::State &state) {
  const std::size_t bytes = std::size_t(state.range(0)) * state.range(1) * 4;
  std::vector<std::uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  SetSizeLabel(state);
}

// One frame published by a sender and copied out by a receiver, as the
// program's threads do every 15 ms (sender with invert, receiver without).
void BM_Share_SendAndReceivePixels(benchmark::State &state) {
  const unsigned w = static_cast<unsigned>(state.range(0));
  const unsigned h = static_cast<unsigned>(state.range(1));
  v::ShareLibrary sender(BenchRegistry());
  v::ShareLibrary receiver(BenchRegistry());
  if (!sender.CreateSender("bench pixels", w, h, 0)) {
    state.SkipWithError("no sender");
    return;
  }
  std::vector<std::uint8_t> frame(std::size_t(w) * h * 4, 3), got(frame.size());
  WarmUp(sender, frame, w, h, &receiver, "bench pixels", &got);
  const double cpu = CpuSeconds();
  for (auto _ : state) {
    sender.SendPixels(frame.data(), w, h, true);
    unsigned rw = w, rh = h;
    if (!receiver.ReceivePixels("bench pixels", got.data(), rw, rh, false)) {
      state.SkipWithError("nothing received");
      break;
    }
  }
  ReportCadence(state, CpuSeconds() - cpu);
  SetSizeLabel(state);
}

void BM_Share_SendPixels(benchmark::State &state) {
  const unsigned w = static_cast<unsigned>(state.range(0));
  const unsigned h = static_cast<unsigned>(state.range(1));
  v::ShareLibrary sender(BenchRegistry());
  if (!sender.CreateSender("bench send", w, h, 0)) {
    state.SkipWithError("no sender");
    return;
  }
  std::vector<std::uint8_t> frame(std::size_t(w) * h * 4, 3);
  WarmUp(sender, frame, w, h, nullptr, "", nullptr);
  const double cpu = CpuSeconds();
  for (auto _ : state) {
    sender.SendPixels(frame.data(), w, h, true);
  }
  ReportCadence(state, CpuSeconds() - cpu);
  SetSizeLabel(state);
}

void BM_Share_ReceivePixels(benchmark::State &state) {
  const unsigned w = static_cast<unsigned>(state.range(0));
  const unsigned h = static_cast<unsigned>(state.range(1));
  v::ShareLibrary sender(BenchRegistry());
  v::ShareLibrary receiver(BenchRegistry());
  std::vector<std::uint8_t> frame(std::size_t(w) * h * 4, 3), got(frame.size());
  if (!sender.CreateSender("bench receive", w, h, 0) ||
      !sender.SendPixels(frame.data(), w, h, true)) {
    state.SkipWithError("no sender");
    return;
  }
  WarmUp(sender, frame, w, h, &receiver, "bench receive", &got);
  const double cpu = CpuSeconds();
  for (auto _ : state) {
    unsigned rw = w, rh = h;
    receiver.ReceivePixels("bench receive", got.data(), rw, rh, false);
  }
  ReportCadence(state, CpuSeconds() - cpu);
  SetSizeLabel(state);
}

// A hidden window's GL 3.3 core context for the texture benchmarks.
struct GLScene {
  GLScene() {
    if (glfwInit() != GLFW_TRUE) {
      return;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    window = glfwCreateWindow(8, 8, "share bench", nullptr, nullptr);
    if (window) {
      glfwMakeContextCurrent(window);
    }
  }
  GLuint MakeTexture(unsigned w, unsigned h) {
    auto gen = reinterpret_cast<PFNGLGENTEXTURESPROC>(glfwGetProcAddress("glGenTextures"));
    auto bind = reinterpret_cast<PFNGLBINDTEXTUREPROC>(glfwGetProcAddress("glBindTexture"));
    auto image = reinterpret_cast<PFNGLTEXIMAGE2DPROC>(glfwGetProcAddress("glTexImage2D"));
    GLuint t = 0;
    gen(1, &t);
    bind(GL_TEXTURE_2D, t);
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 9);
    image(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE,
          pixels.data());
    bind(GL_TEXTURE_2D, 0);
    return t;
  }
  GLFWwindow *window = nullptr;
};

GLScene &Scene() {
  static GLScene scene;
  return scene;
}

// One frame from a sender's texture into a receiver's texture: read-back,
// publish, copy out, upload.
void BM_Share_SendAndReceiveTexture(benchmark::State &state) {
  if (!Scene().window) {
    state.SkipWithError("no X server or no OpenGL 3.3 context");
    return;
  }
  const unsigned w = static_cast<unsigned>(state.range(0));
  const unsigned h = static_cast<unsigned>(state.range(1));
  const GLuint source = Scene().MakeTexture(w, h);
  const GLuint target = Scene().MakeTexture(w, h);
  v::ShareLibrary sender(BenchRegistry());
  v::ShareLibrary receiver(BenchRegistry());
  if (!sender.CreateSender("bench texture", w, h, 0)) {
    state.SkipWithError("no sender");
    return;
  }
  for (int i = 0; i < 4; ++i) {
    sender.SendTexture(source, GL_TEXTURE_2D, w, h, true);
    unsigned rw = w, rh = h;
    receiver.ReceiveTexture("bench texture", rw, rh, target, GL_TEXTURE_2D, false);
  }
  const double cpu = CpuSeconds();
  for (auto _ : state) {
    sender.SendTexture(source, GL_TEXTURE_2D, w, h, true);
    unsigned rw = w, rh = h;
    if (!receiver.ReceiveTexture("bench texture", rw, rh, target, GL_TEXTURE_2D, false)) {
      state.SkipWithError("nothing received");
      break;
    }
  }
  ReportCadence(state, CpuSeconds() - cpu);
  SetSizeLabel(state);
}

// From CreateSender returning until another object lists the sender, and
// from ReleaseSender until it no longer does.
void BM_Share_NewAndWithdrawnSenderShow(benchmark::State &state) {
  v::ShareLibrary sender(BenchRegistry());
  v::ShareLibrary watcher(BenchRegistry());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    sender.CreateSender("bench appears", 64, 64, 0);
    while (watcher.GetSenderCount() == 0) {
    }
    sender.ReleaseSender();
    while (watcher.GetSenderCount() != 0) {
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// From SIGKILL of a sending process until another process's list drops it
// (the process is reaped at once, as a shell or launcher would).
void BM_Share_KilledSenderVanishes(benchmark::State &state) {
  v::ShareLibrary watcher(BenchRegistry());
  if (watcher.GetSenderCount() != 0) {
    state.SkipWithError("the list is not empty");
    return;
  }
  for (auto _ : state) {
    int ready[2];
    if (pipe(ready) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      v::ShareLibrary library(BenchRegistry());
      library.CreateSender("bench killed", 64, 64, 0);
      const char byte = 1;
      (void)!write(ready[1], &byte, 1);
      pause();
      _exit(0);
    }
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
    if (watcher.GetSenderCount() != 1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      state.SkipWithError("the forked sender is not listed");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    while (watcher.GetSenderCount() != 0) {
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void Sizes(benchmark::internal::Benchmark *b) {
  b->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Share_ReferenceCopy)->Apply(Sizes);
BENCHMARK(BM_Share_SendPixels)->Apply(Sizes);
BENCHMARK(BM_Share_ReceivePixels)->Apply(Sizes);
BENCHMARK(BM_Share_SendAndReceivePixels)->Apply(Sizes);
BENCHMARK(BM_Share_SendAndReceiveTexture)->Apply(Sizes);
BENCHMARK(BM_Share_NewAndWithdrawnSenderShow)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Share_KilledSenderVanishes)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

} // namespace
