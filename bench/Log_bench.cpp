#include "v/v_Log.h"
#include "v/v_LogFileChannel.h"

#include <Poco/AutoPtr.h>
#include <Poco/Format.h>
#include <Poco/FormattingChannel.h>
#include <Poco/PatternFormatter.h>
#include <Poco/TemporaryFile.h>

#include <benchmark/benchmark.h>

namespace {

// A debug message on a logger at information level: only the level test runs.
void BM_LogFilteredDebug(benchmark::State &state) {
  Poco::Logger &logger = v::Log::GetLogger("v.Bench");
  int value = 0;
  for (auto _ : state) {
    poco_debug(logger, Poco::format("value %d of %s", ++value, std::string("bench")));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_LogFilteredDebug);

// One information line formatted with the log pattern and written (and
// flushed) to an alternating log file of 256 KiB.
void BM_LogInformationToFile(benchmark::State &state) {
  Poco::TemporaryFile folder;
  folder.createDirectories();
  Poco::AutoPtr<v::LogFileChannel> file(new v::LogFileChannel(folder.path() + "/app.log"));
  file->setProperty("rotation", "256 K");
  file->open();
  Poco::AutoPtr<Poco::FormattingChannel> formatting(
      new Poco::FormattingChannel(new Poco::PatternFormatter("[%L%H:%M:%S.%i][%q][%s] %t")));
  formatting->setChannel(file);

  // Its own logger, so the lines stay out of the process pipeline.
  Poco::Logger &logger = Poco::Logger::get("bench.file");
  logger.setChannel(formatting);
  logger.setLevel(Poco::Message::PRIO_INFORMATION);
  for (auto _ : state)
    poco_information(logger, Poco::format("Loading Config: '%s'...", std::string("app.cfg")));
  logger.setChannel(nullptr);
  file->close();
}
BENCHMARK(BM_LogInformationToFile);

} // namespace
