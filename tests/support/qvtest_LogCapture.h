#pragma once

#include "v/v_Log.h"

#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <mutex>
#include <utility>
#include <string>
#include <vector>

namespace qvtest {

// Puts a channel on the process's log pipeline for the life of the object.
class OnLogPipeline {
public:
  explicit OnLogPipeline(Poco::Channel::Ptr channel) : channel_(std::move(channel)) {
    v::Log::AddChannel(channel_);
  }
  ~OnLogPipeline() { v::Log::RemoveChannel(channel_); }
  OnLogPipeline(const OnLogPipeline &) = delete;
  OnLogPipeline &operator=(const OnLogPipeline &) = delete;

private:
  Poco::Channel::Ptr channel_;
};

// Collects every formatted log line of the process from its first use.
class LogCapture : public Poco::Channel {
public:
  static LogCapture &Get() {
    static LogCapture *capture = [] {
      auto *c = new LogCapture;
      c->duplicate(); // kept for the life of the process
      v::Log::AddChannel(Poco::Channel::Ptr(c));
      return c;
    }();
    return *capture;
  }

  void log(const Poco::Message &msg) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(msg.getText());
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

  // True when some captured line contains the text.
  bool Contains(const std::string &text) {
    for (const auto &line : Lines()) {
      if (line.find(text) != std::string::npos)
        return true;
    }
    return false;
  }

  // The captured lines without their "[time][priority][channel] " prefix.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const std::string &line : Lines()) {
      const std::size_t end = line.find("] "); // the groups of the prefix touch: "][".
      out.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return out;
  }

private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

} // namespace qvtest
