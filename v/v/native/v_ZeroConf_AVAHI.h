#pragma once

// DNS-SD through the avahi daemon: the advertiser registers an entry group
// on the process-wide client (one threaded poll shared by all advertisers);
// each running browser has a client and a threaded poll of its own.

#include <Poco/Logger.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;

namespace v {

class ZeroConfAdvertiser;
class ZeroConfBrowser;

class PdrZeroConfAdvertiser {
public:
  // Binds DNS-SD unless bound.
  explicit PdrZeroConfAdvertiser(ZeroConfAdvertiser &owner);
  ~PdrZeroConfAdvertiser();
  PdrZeroConfAdvertiser(const PdrZeroConfAdvertiser &) = delete;
  PdrZeroConfAdvertiser &operator=(const PdrZeroConfAdvertiser &) = delete;

  void Start();
  void Stop();
  bool IsRegistered() const { return registered_.load(); }
  std::string GetRegisteredName() const;

  struct Callbacks;

private:
  // Adds the service to the entry group and commits it; under the poll's
  // lock. False when the daemon refused it.
  bool Register();

  ZeroConfAdvertiser &owner_;
  Poco::Logger &logger_;
  AvahiEntryGroup *group_ = nullptr;
  // The client generation the group belongs to: a group of a client that
  // was replaced was freed with it.
  std::uint64_t generation_ = 0;
  mutable std::mutex nameLock_;
  std::string name_;
  std::atomic<bool> registered_{false};
};

class PdrZeroConfBrowser {
public:
  // Binds DNS-SD unless bound.
  explicit PdrZeroConfBrowser(ZeroConfBrowser &owner);
  ~PdrZeroConfBrowser();
  PdrZeroConfBrowser(const PdrZeroConfBrowser &) = delete;
  PdrZeroConfBrowser &operator=(const PdrZeroConfBrowser &) = delete;

  void Start();
  // Frees the browser and its resolvers under the poll's lock, then stops
  // the poll thread.
  void Stop();

  struct Callbacks;

private:
  // On the poll thread, with its lock held: a service appeared on a path
  // (resolved there), or left it (gone with its last path).
  void OnBrowseEvent(int interface, int protocol, int event, const char *name, const char *type,
                     const char *domain);

  // One browse result: a service on one interface and protocol.
  using PathKey = std::tuple<int, int, std::string, std::string, std::string>;
  // A service: name, type, domain.
  using ServiceKey = std::tuple<std::string, std::string, std::string>;

  ZeroConfBrowser &owner_;
  Poco::Logger &logger_;
  AvahiThreadedPoll *poll_ = nullptr;
  AvahiClient *client_ = nullptr;
  AvahiServiceBrowser *browser_ = nullptr;
  std::map<PathKey, AvahiServiceResolver *> resolvers_;
  // On how many paths each service is seen: it is gone with the last.
  std::map<ServiceKey, int> paths_;
};

} // namespace v
