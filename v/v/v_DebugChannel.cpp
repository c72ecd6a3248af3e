/*
 * Appends the newline before a single fwrite, so lines from concurrent threads don't interleave.
 */
#include "v/v_DebugChannel.h"

#include <Poco/Message.h>

#include <cstdio>
#include <string>

namespace v {

void DebugChannel::log(const Poco::Message &msg) {
  std::string line = msg.getText();
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace v
