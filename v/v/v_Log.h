#pragma once

#include <Poco/Channel.h>
#include <Poco/Logger.h>

#include <string>

// Debug logging is switched on at run time, so the poco_debug and poco_trace
// macros must exist in every build type (without this Poco keeps them only
// when _DEBUG is set). The v library defines it for everything that uses it.
#ifndef POCO_LOG_DEBUG
#error "POCO_LOG_DEBUG must be defined wherever v/v_Log.h is used"
#endif

namespace v {

// The process-wide logging pipeline: every message is formatted once with
// "[%L%H:%M:%S.%i][%q][%s] %t" and handed to each channel of one splitter.
// Log through the Poco macros (poco_information(logger, text), ...), which
// test the logger's level before the text is built.
namespace Log {

// The logger of that dotted name. A new logger takes the level and channel of
// its nearest existing ancestor. Builds the pipeline on first use; callable
// from any thread.
Poco::Logger &GetLogger(const std::string &name);

// Adds a channel at the end of the splitter; the splitter keeps a reference.
void AddChannel(Poco::Channel::Ptr channel);
// Takes a channel added with AddChannel off the splitter again (and drops
// the splitter's reference); whoever added a channel for a while of its own
// (an application's log file, a test's capture) takes it off when done.
// Not there: nothing.
void RemoveChannel(const Poco::Channel::Ptr &channel);

// Applies the debug-logging preference: the framework logger "v" and the
// application logger "qv" go to debug level, logging "Enabled debug logging."
// at debug priority, or back to information level, logging "Disabled debug
// logging." at information priority. Other loggers keep their level.
void SetDebugLogging(bool enabled);

} // namespace Log

// The framework's own logger, "v".
Poco::Logger &GetFrameworkLogger();

} // namespace v
