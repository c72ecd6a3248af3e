#include "v/v_ZeroConf.h"

#include "v/v_Log.h"

namespace v {

ZeroConfAdvertiser::ZeroConfAdvertiser(const std::string &type, std::int32_t port,
                                       const std::string &name, const std::string &domain,
                                       const std::map<std::string, std::string> &txt)
    : type_(type), port_(port), name_(name), domain_(domain),
      logger_(Log::GetLogger("v.ZeroConfAdvertiser(" + type + ":" + std::to_string(port) + ")")),
      txt_(txt) {}

ZeroConfAdvertiser::~ZeroConfAdvertiser() {
  Stop();
}

void ZeroConfAdvertiser::Start() {
  poco_debug(logger_, "Start...");
  poco_debug(logger_, "Start... DONE!");
}

void ZeroConfAdvertiser::Stop() {
  poco_debug(logger_, "Stop...");
  poco_debug(logger_, "Stop... DONE!");
}

} // namespace v
