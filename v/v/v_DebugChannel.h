#pragma once

#include <Poco/Channel.h>

namespace v {

// Writes each formatted line to the debugger output, which on Linux is the
// process's standard error.
class DebugChannel : public Poco::Channel {
public:
  void log(const Poco::Message &msg) override;
};

} // namespace v
