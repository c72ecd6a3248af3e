// The drafts' slow-frame marks: the bytes written to the disk during a
// minute of frames that each take three seconds, for a project of 30 MB.
// The reference in the same run rewrites the whole draft as a mark and as
// its take-back for every frame, which is what a mark per frame costs; the
// counters give both figures per minute and their ratio. The frames' time
// is the watch's own clock moved on, so a run takes seconds, not a minute.

#include "QVDraftWriter.h"

#include "v/v_Log.h"

#include <benchmark/benchmark.h>

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr std::int64_t kFrameMilliseconds = 3000;
constexpr int kFramesPerMinute = 60000 / kFrameMilliseconds;

QVDraftWriter::Job LargeDraft(const std::string &file) {
  QVDraftWriter::Job job;
  job.generation = 1;
  job.serial = 1;
  job.file = file;
  job.draft.owner = v::native::GetCurrentProcessIdentity();
  job.draft.documentPath = "/projects/large.qvproj";
  job.draft.renderer = "GL3";
  job.draft.drawn = true;
  job.draft.project = std::string(std::size_t{30} << 20, 'x');
  job.keepMarks = true;
  job.savedDigest = QVDraft::Digest("");
  return job;
}

void BM_DraftMarks_SlowMinute(benchmark::State &state) {
  Poco::TemporaryFile folder;
  std::uint64_t marked = 0;
  std::uint64_t everyFrame = 0;
  for (auto _ : state) {
    QVDraftWriter writer(folder.path() + "/drafts", v::native::GetCurrentProcessIdentity(),
                         v::Log::GetLogger("qv.Drafts"));
    writer.Queue(LargeDraft(folder.path() + "/drafts/large.draft"));
    writer.WaitForWrites();
    const std::uint64_t start = writer.GetWrittenBytes();
    for (int i = 0; i < kFramesPerMinute; ++i) {
      writer.FrameStarted(1);
      writer.AdvanceClockForTest(kFrameMilliseconds);
      // Long enough for the watch to look at the frame while it runs.
      std::this_thread::sleep_for(
          std::chrono::milliseconds(QVDraftWriter::kWatchMilliseconds * 2));
      writer.FrameEnded();
    }
    writer.WaitForWrites();
    marked = writer.GetWrittenBytes() - start;

    // The reference: the whole draft rewritten twice a frame.
    QVDraftWriter reference(folder.path() + "/reference", v::native::GetCurrentProcessIdentity(),
                            v::Log::GetLogger("qv.Drafts"));
    for (int i = 0; i < 2 * kFramesPerMinute; ++i) {
      QVDraftWriter::Job job = LargeDraft(folder.path() + "/reference/large.draft");
      job.generation = static_cast<std::uint64_t>(i) + 1;
      reference.Queue(std::move(job));
      reference.WaitForWrites();
    }
    everyFrame = reference.GetWrittenBytes();
  }
  state.counters["MiB_per_minute"] = static_cast<double>(marked) / (1 << 20);
  state.counters["reference_MiB_per_minute"] = static_cast<double>(everyFrame) / (1 << 20);
  state.counters["reference_over_marked"] =
      marked != 0 ? static_cast<double>(everyFrame) / static_cast<double>(marked) : 0.0;
}
BENCHMARK(BM_DraftMarks_SlowMinute)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
