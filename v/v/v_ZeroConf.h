#pragma once

#include <Poco/Logger.h>

#include <cstdint>
#include <map>
#include <string>

namespace v {

// A DNS-SD advertisement of one service (type such as "_osc._udp.", port,
// optional instance name and domain, TXT key/value pairs), registered by
// Start and withdrawn by Stop or destruction. This platform has no DNS-SD
// binding yet: the advertiser logs its steps on its own channel,
// "v.ZeroConfAdvertiser(<type>:<port>)", and registers nothing. Main thread.
class ZeroConfAdvertiser {
public:
  ZeroConfAdvertiser(const std::string &type, std::int32_t port, const std::string &name,
                     const std::string &domain, const std::map<std::string, std::string> &txt);
  ZeroConfAdvertiser(const ZeroConfAdvertiser &) = delete;
  ZeroConfAdvertiser &operator=(const ZeroConfAdvertiser &) = delete;
  // Stops.
  ~ZeroConfAdvertiser();

  // Logs "Start..." and "Start... DONE!" (debug).
  void Start();
  // Logs "Stop..." and "Stop... DONE!" (debug).
  void Stop();

  const std::string &GetType() const { return type_; }
  std::int32_t GetPort() const { return port_; }
  const std::string &GetName() const { return name_; }
  const std::string &GetDomain() const { return domain_; }
  const std::map<std::string, std::string> &GetTXTValues() const { return txt_; }
  // Whether the service is registered now; always false without DNS-SD.
  bool IsRegistered() const { return false; }

private:
  std::string type_;
  std::int32_t port_;
  std::string name_;
  std::string domain_;
  Poco::Logger &logger_;
  std::map<std::string, std::string> txt_;
};

} // namespace v
