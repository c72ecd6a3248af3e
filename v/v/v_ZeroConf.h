#pragma once

#include "v/v_Event.h"

#include <Poco/Logger.h>
#include <Poco/Net/SocketAddress.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace v {

class PdrZeroConfAdvertiser;
class PdrZeroConfBrowser;

// Binds DNS-SD: on this platform, reaches the avahi daemon over the system
// bus. Logs "Connecting to the avahi daemon..." and then "... DONE!" or
// "FAILED!" (information, channel "v"); a failure is tried again by the next
// advertiser or browser constructed. Main thread.
void LoadDNSSD();
// Whether the daemon was reached and the connection still stands.
bool IsDNSSDLoaded();

// One service found on the network. Names and TXT values are the peer's
// bytes, kept as they came; LogSafe gives them to a log line.
struct ZeroConfServiceInfo {
  std::string type;   // "_osc._udp."
  std::string name;   // the instance name
  std::string domain; // "local."
  std::vector<Poco::Net::SocketAddress> addresses;
  std::map<std::string, std::string> txt;

  // The same service: type, name and domain equal byte for byte.
  bool IsSameService(const ZeroConfServiceInfo &other) const {
    return type == other.type && name == other.name && domain == other.domain;
  }
};

// A peer's text with control characters taken out, fit for a log line.
std::string LogSafe(const std::string &text);

// The instance id advertised in "IID": the application's, or without an
// application one made for the process.
const std::string &ZeroConfInstanceID();

// A DNS-SD advertisement of one service (type such as "_osc._udp.", port,
// optional instance name and domain, TXT key/value pairs), registered by
// Start and withdrawn by Stop or destruction. The TXT pair "IID" carries the
// application's instance id unless the caller set it, so the program's own
// browsers skip it. An empty name takes the host's name; a name already
// taken on the network is replaced by an alternative one. TXT pairs that do
// not fit a 255-byte record are left out. Without the daemon it registers
// nothing. Logs on "v.ZeroConfAdvertiser(<type>:<port>)". Main thread.
class ZeroConfAdvertiser {
public:
  ZeroConfAdvertiser(const std::string &type, std::int32_t port, const std::string &name,
                     const std::string &domain, const std::map<std::string, std::string> &txt);
  ZeroConfAdvertiser(const ZeroConfAdvertiser &) = delete;
  ZeroConfAdvertiser &operator=(const ZeroConfAdvertiser &) = delete;
  // Stops.
  ~ZeroConfAdvertiser();

  // Logs "Start..." and "Start... DONE!" (debug) and registers.
  void Start();
  // Logs "Stop..." and "Stop... DONE!" (debug) and withdraws.
  void Stop();

  const std::string &GetType() const { return type_; }
  std::int32_t GetPort() const { return port_; }
  const std::string &GetName() const { return name_; }
  const std::string &GetDomain() const { return domain_; }
  const std::map<std::string, std::string> &GetTXTValues() const { return txt_; }
  // Whether the daemon confirmed the registration.
  bool IsRegistered() const;
  // The name registered under (after a collision, the alternative one);
  // empty while not registered.
  std::string GetRegisteredName() const;

private:
  std::string type_;
  std::int32_t port_;
  std::string name_;
  std::string domain_;
  Poco::Logger &logger_;
  std::map<std::string, std::string> txt_;
  std::unique_ptr<PdrZeroConfAdvertiser> impl_;
};

// Finds the services of one type on the network and keeps the list of those
// known, reporting each change as an event: ServiceAdded when a service was
// first resolved, ServiceUpdated at each later resolve (addresses and TXT
// values replaced), ServiceRemoved when it left (type, name and domain
// only). Services that carry this run's instance id in "IID" are skipped;
// a removal of a service never added reports nothing; Stop reports no
// removals and empties the lists. The list holds at most kMaxServices
// entries. Events are attached to the application's event queue (handlers
// on the main thread, sender: the browser). Browsing runs on a thread of
// its own; the browser is created, started, stopped and destroyed on the
// main thread. Logs on "v.ZeroConfBrowser(<type>)".
class ZeroConfBrowser {
public:
  static constexpr std::size_t kMaxServices = 256;

  explicit ZeroConfBrowser(const std::string &type);
  ZeroConfBrowser(const ZeroConfBrowser &) = delete;
  ZeroConfBrowser &operator=(const ZeroConfBrowser &) = delete;
  ~ZeroConfBrowser();

  Event<ZeroConfServiceInfo> ServiceAdded;
  Event<ZeroConfServiceInfo> ServiceUpdated;
  Event<ZeroConfServiceInfo> ServiceRemoved;

  // Nothing when running.
  void Start();
  // Nothing when stopped. Returns once the browse thread has ended.
  void Stop();
  bool IsRunning() const { return running_.load() != 0; }

  const std::string &GetType() const { return type_; }
  std::vector<ZeroConfServiceInfo> GetServices() const;
  // Services removed whose removal has not reached the main thread yet.
  std::vector<ZeroConfServiceInfo> GetPendingRemovals() const;

  // The browse thread's report of a resolved service, and of one gone.
  void AddOrUpdateService(const ZeroConfServiceInfo &info);
  void RemoveService(const ZeroConfServiceInfo &info);
  // On the main thread, after the ServiceRemoved it follows.
  bool OnRemovalDelivered(void *sender, ZeroConfServiceInfo &info);

private:
  std::string type_;
  std::vector<ZeroConfServiceInfo> services_;
  std::atomic<std::int32_t> running_{0};
  mutable std::recursive_mutex lock_;
  Poco::Logger &logger_;
  std::vector<ZeroConfServiceInfo> removals_;
  Event<ZeroConfServiceInfo> RemovalDelivered;
  bool fullLogged_ = false;
  std::unique_ptr<PdrZeroConfBrowser> impl_;
};

} // namespace v
