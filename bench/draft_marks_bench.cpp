// The drafts' slow-frame marks: the bytes written to the disk during a
// minute of slow frames, for a project of 30 MB of unsaved work.
//
// SlowMinute: frames that each take three seconds. The reference in the
// same run rewrites the whole draft as a mark and as its take-back for
// every frame, which is what a mark per frame costs.
// StraddlingMinute: frames that take 2.5 s and 1.5 s in turn, around the
// stall limit, as on a busy machine. The reference rewrites the whole
// draft at each turn (a mark at each slow frame, a take-back at each one
// under the limit), which is what a run that one frame in time ends costs.
//
// The counters give both figures per minute and their ratio. The frames'
// time is the watch's own clock moved on, the watch made to look after
// each step, so a minute takes seconds.

#include "QVDraftWriter.h"

#include "v/v_Log.h"

#include <benchmark/benchmark.h>

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <string>
#include <vector>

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

// One frame of the document that takes `milliseconds` by the watch's
// clock, looked at while it runs and after it ended.
void Frame(QVDraftWriter &writer, std::int64_t milliseconds) {
  writer.FrameStarted(1);
  writer.AdvanceClockForTest(milliseconds);
  writer.LookNowForTest();
  writer.FrameEnded();
  writer.LookNowForTest();
}

// The bytes the old way writes for `rewrites` marks and take-backs of the
// whole draft.
std::uint64_t Reference(const std::string &folder, int rewrites) {
  QVDraftWriter reference(folder, v::native::GetCurrentProcessIdentity(),
                          v::Log::GetLogger("qv.Drafts"));
  for (int i = 0; i < rewrites; ++i) {
    QVDraftWriter::Job job = LargeDraft(folder + "/large.draft");
    job.generation = static_cast<std::uint64_t>(i) + 1;
    reference.Queue(std::move(job));
    reference.WaitForWrites();
  }
  return reference.GetWrittenBytes();
}

void Report(benchmark::State &state, std::uint64_t marked, std::uint64_t reference) {
  state.counters["MiB_per_minute"] = static_cast<double>(marked) / (1 << 20);
  state.counters["reference_MiB_per_minute"] = static_cast<double>(reference) / (1 << 20);
  state.counters["reference_over_marked"] =
      marked != 0 ? static_cast<double>(reference) / static_cast<double>(marked) : 0.0;
}

// The watch's writes, past the draft itself, for a minute of these frame
// times in turn.
std::uint64_t MarkedMinute(const std::string &folder, const std::vector<std::int64_t> &times) {
  QVDraftWriter writer(folder, v::native::GetCurrentProcessIdentity(),
                       v::Log::GetLogger("qv.Drafts"));
  writer.Queue(LargeDraft(folder + "/large.draft"));
  writer.WaitForWrites();
  const std::uint64_t start = writer.GetWrittenBytes();
  std::int64_t elapsed = 0;
  for (std::size_t i = 0; elapsed < 60000; ++i) {
    const std::int64_t time = times[i % times.size()];
    Frame(writer, time);
    elapsed += time;
  }
  writer.WaitForWrites();
  return writer.GetWrittenBytes() - start;
}

void BM_DraftMarks_SlowMinute(benchmark::State &state) {
  Poco::TemporaryFile folder;
  std::uint64_t marked = 0;
  std::uint64_t everyFrame = 0;
  for (auto _ : state) {
    marked = MarkedMinute(folder.path() + "/drafts", {kFrameMilliseconds});
    // The reference: the whole draft rewritten twice a frame.
    everyFrame = Reference(folder.path() + "/reference", 2 * kFramesPerMinute);
  }
  Report(state, marked, everyFrame);
}
BENCHMARK(BM_DraftMarks_SlowMinute)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DraftMarks_StraddlingMinute(benchmark::State &state) {
  constexpr std::int64_t kOver = 2500;
  constexpr std::int64_t kUnder = 1500;
  // Each pair of frames turns the run on and off once.
  constexpr int kTurns = static_cast<int>(2 * 60000 / (kOver + kUnder));
  Poco::TemporaryFile folder;
  std::uint64_t marked = 0;
  std::uint64_t everyTurn = 0;
  for (auto _ : state) {
    marked = MarkedMinute(folder.path() + "/drafts", {kOver, kUnder});
    everyTurn = Reference(folder.path() + "/reference", kTurns);
  }
  Report(state, marked, everyTurn);
}
BENCHMARK(BM_DraftMarks_StraddlingMinute)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
