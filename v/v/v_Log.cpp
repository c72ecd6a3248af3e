/*
 * Builds one logging chain on first use and serves loggers from it: the root logger passes
 * messages to the formatter, which passes the text to the splitter and so to each output.
 * GetLogger, and through it the other functions, makes sure the chain exists before it is used.
 * gPipelineLock guards the building and the changes to the splitter.
 */
#include "v/v_Log.h"

#include "v/v_DebugChannel.h"

#include <Poco/FormattingChannel.h>
#include <Poco/Message.h>
#include <Poco/PatternFormatter.h>
#include <Poco/SplitterChannel.h>

#include <mutex>

namespace v {

namespace {

std::mutex gPipelineLock;
Poco::AutoPtr<Poco::FormattingChannel> gFormatting;
Poco::AutoPtr<Poco::SplitterChannel> gSplitter;

// Caller holds gPipelineLock.
void BuildPipeline() {
  if (gFormatting)
    return;
  Poco::AutoPtr<Poco::PatternFormatter> formatter(
      new Poco::PatternFormatter("[%L%H:%M:%S.%i][%q][%s] %t"));
  gFormatting = new Poco::FormattingChannel(formatter);
  gSplitter = new Poco::SplitterChannel;
  gFormatting->setChannel(gSplitter);
  // Must precede the creation of a named logger, which copies its ancestor's channel when it is
  // made and does not follow later changes.
  Poco::Logger::root().setChannel(gFormatting);
  gSplitter->addChannel(new DebugChannel);
}

} // namespace

Poco::Logger &Log::GetLogger(const std::string &name) {
  std::lock_guard<std::mutex> lock(gPipelineLock);
  BuildPipeline();
  // Poco creates a missing logger from its nearest existing ancestor's level
  // and channel, which is exactly the inheritance rule we want.
  return Poco::Logger::get(name);
}

void Log::AddChannel(Poco::Channel::Ptr channel) {
  // Called before the lock is taken, since GetLogger takes the same non-recursive mutex; it also
  // ensures that gSplitter is set.
  GetFrameworkLogger();
  std::lock_guard<std::mutex> lock(gPipelineLock);
  gSplitter->addChannel(channel);
}

void Log::RemoveChannel(const Poco::Channel::Ptr &channel) {
  GetFrameworkLogger();
  std::lock_guard<std::mutex> lock(gPipelineLock);
  gSplitter->removeChannel(channel);
}

void Log::SetDebugLogging(bool enabled) {
  Poco::Logger &framework = GetFrameworkLogger();
  Poco::Logger &app = GetLogger("qv");
  if (enabled) {
    framework.setLevel(Poco::Message::PRIO_DEBUG);
    app.setLevel(Poco::Message::PRIO_DEBUG);
    poco_debug(app, "Enabled debug logging.");
  } else {
    framework.setLevel(Poco::Message::PRIO_INFORMATION);
    app.setLevel(Poco::Message::PRIO_INFORMATION);
    // Logged at information priority, as the level just set would drop a debug message.
    poco_information(app, "Disabled debug logging.");
  }
}

Poco::Logger &GetFrameworkLogger() {
  return Log::GetLogger("v");
}

} // namespace v
