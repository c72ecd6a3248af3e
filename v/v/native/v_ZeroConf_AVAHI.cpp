/*
 * Registers and browses DNS-SD services through the avahi client library. Advertisers share the
 * connection and poll thread in Binding; a browser opens its own in Start and asks the shared one
 * only whether the daemon is usable. Avahi calls back on those poll threads with their lock held,
 * so another thread takes the lock before it touches a live group, resolver or browser. An
 * advertiser goes from Start through Register to OnGroupState, which registers again under another
 * name after a collision. A browser goes from OnBrowseEvent through a resolver to OnResolve, which
 * hands the service to the owner.
 */
#include "v/native/v_ZeroConf_AVAHI.h"

#include "v/v_Log.h"
#include "v/v_ZeroConf.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Net/IPAddress.h>

#include <net/if.h>

#include <exception>

namespace v {

// The shared binding -----------------------------------------------------------------------------

namespace {

// Every TXT pair ("key=value") takes its length byte too; the whole record
// stays within what one length byte can describe, as the DNS-SD
// record-building interface this replaces allowed.
constexpr std::size_t kMaxTXTRecord = 255;

// Resolvers a browser keeps at most (one per service and path).
constexpr std::size_t kMaxResolvers = 4 * ZeroConfBrowser::kMaxServices;

// The daemon connection of all advertisers. Replaced (and its generation
// counted up) when the daemon went away and a constructor binds again.
struct Binding {
  AvahiThreadedPoll *poll = nullptr;
  AvahiClient *client = nullptr;
  std::uint64_t generation = 0;
};

Binding &GetBinding() {
  static Binding binding;
  return binding;
}

bool IsUsable(AvahiClientState state) {
  // REGISTERING and COLLISION concern the daemon's own host name; the connection is up in both, so
  // they count as usable.
  return state == AVAHI_CLIENT_S_RUNNING || state == AVAHI_CLIENT_S_REGISTERING ||
         state == AVAHI_CLIENT_S_COLLISION;
}

// Only logs, since this runs on the poll thread, and stopping the poll means waiting for that very
// thread. The replacement is left to LoadDNSSD, called by the next constructor that finds the
// binding unusable.
void OnBindingState(AvahiClient *, AvahiClientState state, void *) {
  if (state == AVAHI_CLIENT_FAILURE) {
    poco_information(GetFrameworkLogger(), "The avahi daemon went away");
  }
}

// A DNS-SD type without its trailing dot, as avahi takes it.
std::string AvahiType(const std::string &type) {
  // "_http._tcp." becomes "_http._tcp"; a type without the dot passes unchanged.
  return !type.empty() && type.back() == '.' ? type.substr(0, type.size() - 1) : type;
}

// The same with the trailing dot, as this program names types and domains.
std::string Dotted(const char *text) {
  // "local" becomes "local."; null and empty text both give an empty string, without a dot.
  std::string s = text ? text : "";
  if (!s.empty() && s.back() != '.') {
    s += '.';
  }
  return s;
}

} // namespace

bool IsDNSSDLoaded() {
  Binding &b = GetBinding();
  // Outside LoadDNSSD the client and the poll are either both set or both null, so this test
  // covers the use of the poll below as well.
  if (!b.client) {
    return false;
  }
  // The poll thread changes the client's state, so it is read under the lock.
  avahi_threaded_poll_lock(b.poll);
  const bool usable = IsUsable(avahi_client_get_state(b.client));
  avahi_threaded_poll_unlock(b.poll);
  return usable;
}

// Does nothing while the binding is usable. A failure leaves client and poll null and is only
// logged, so callers ask IsDNSSDLoaded again, and a later constructor makes a new attempt.
void LoadDNSSD() {
  Binding &b = GetBinding();
  if (IsDNSSDLoaded()) {
    return;
  }
  Poco::Logger &logger = GetFrameworkLogger();
  if (b.client) {
    // The daemon went away: its client (and the groups made on it) go too.
    avahi_threaded_poll_stop(b.poll);
    avahi_client_free(b.client);
    avahi_threaded_poll_free(b.poll);
    b.client = nullptr;
    b.poll = nullptr;
    // Advertisers that still hold a group of the freed client see from the changed number that
    // they must not free it again.
    ++b.generation;
  }
  poco_information(logger, "Connecting to the avahi daemon...");
  b.poll = avahi_threaded_poll_new();
  int error = 0;
  if (b.poll) {
    // Without AVAHI_CLIENT_NO_FAIL the call fails at once when no daemon runs. The poll thread
    // starts only after this, so the client is made without taking the lock.
    b.client = avahi_client_new(avahi_threaded_poll_get(b.poll), static_cast<AvahiClientFlags>(0),
                                &OnBindingState, nullptr, &error);
  }
  if (!b.client || avahi_threaded_poll_start(b.poll) < 0) {
    poco_debug(logger, Poco::format("avahi: %s", std::string(avahi_strerror(error))));
    poco_information(logger, "FAILED!");
    // The client goes before the poll, because it is built on the poll's event loop.
    if (b.client) {
      avahi_client_free(b.client);
      b.client = nullptr;
    }
    if (b.poll) {
      avahi_threaded_poll_free(b.poll);
      b.poll = nullptr;
    }
    return;
  }
  poco_information(logger, "Connecting to the avahi daemon... DONE!");
}

// Advertiser ------------------------------------------------------------------------------------

struct PdrZeroConfAdvertiser::Callbacks {
  // On the poll thread, with its lock held.
  static void OnGroupState(AvahiEntryGroup *group, AvahiEntryGroupState state, void *data) {
    auto *self = static_cast<PdrZeroConfAdvertiser *>(data);
    // group_ is set only once avahi_entry_group_new has returned, so a call during that function
    // is ignored here, as is one for a group this advertiser does not hold.
    if (self->group_ != group) {
      return;
    }
    switch (state) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
      // Set before the log line, because GetRegisteredName gives an empty string until the flag is
      // true.
      self->registered_.store(true);
      poco_debug(self->logger_, Poco::format("Registered as '%s'", LogSafe(self->GetRegisteredName())));
      break;
    case AVAHI_ENTRY_GROUP_COLLISION: {
      // Somebody has the name: the next of its alternatives.
      self->registered_.store(false);
      std::string next;
      {
        // The lock ends with this block: Register takes nameLock_ itself, and a std::mutex locked
        // twice by one thread would hang.
        std::lock_guard<std::mutex> lock(self->nameLock_);
        char *alternative = avahi_alternative_service_name(self->name_.c_str());
        next = alternative ? alternative : self->name_ + " #2";
        avahi_free(alternative);
        self->name_ = next;
      }
      poco_information(self->logger_,
                       Poco::format("Name taken; registering as '%s'", LogSafe(next)));
      // The reset empties the group of the refused entry, so that Register can add the service to
      // the same group under the new name.
      avahi_entry_group_reset(group);
      self->Register();
      break;
    }
    case AVAHI_ENTRY_GROUP_FAILURE:
      self->registered_.store(false);
      poco_error(self->logger_,
                 Poco::format("Registration failed: %s",
                              std::string(avahi_strerror(
                                  avahi_client_errno(avahi_entry_group_get_client(group))))));
      break;
    default:
      break;
    }
  }
};

PdrZeroConfAdvertiser::PdrZeroConfAdvertiser(ZeroConfAdvertiser &owner)
    : owner_(owner),
      logger_(Log::GetLogger("v.avahi.PdrZeroConfAdvertiser(" + owner.GetType() + ":" +
                             std::to_string(owner.GetPort()) + ")")) {
  if (!IsDNSSDLoaded()) {
    LoadDNSSD();
  }
}

// Avahi holds a plain pointer to this object as callback data, so the group has to be gone before
// the members are.
PdrZeroConfAdvertiser::~PdrZeroConfAdvertiser() {
  Stop();
}

// Gives the name in use, which may differ from the owner's after a collision, and an empty string
// while nothing is established.
std::string PdrZeroConfAdvertiser::GetRegisteredName() const {
  std::lock_guard<std::mutex> lock(nameLock_);
  return registered_.load() ? name_ : std::string();
}

void PdrZeroConfAdvertiser::Start() {
  poco_debug(logger_, "Start...");
  // An existing group means Start has already run; Stop clears it and makes another Start
  // possible.
  if (group_ || !IsDNSSDLoaded()) {
    return;
  }
  // Register narrows the port to 16 bits, where 65616 would silently become 80.
  if (owner_.GetPort() < 1 || owner_.GetPort() > 65535) {
    poco_error(logger_, Poco::format("%d is no port; nothing registered", owner_.GetPort()));
    return;
  }
  Binding &b = GetBinding();
  avahi_threaded_poll_lock(b.poll);
  // Stop compares this with the binding's number to learn whether the group still exists.
  generation_ = b.generation;
  group_ = avahi_entry_group_new(b.client, &Callbacks::OnGroupState, this);
  if (!group_) {
    poco_error(logger_, Poco::format("avahi_entry_group_new failed: %s",
                                     std::string(avahi_strerror(avahi_client_errno(b.client)))));
  } else {
    {
      std::lock_guard<std::mutex> lock(nameLock_);
      const char *host = avahi_client_get_host_name(b.client);
      // An owner without a name is registered under the daemon's host name.
      name_ = !owner_.GetName().empty() ? owner_.GetName() : std::string(host ? host : "");
    }
    if (Register()) {
      poco_debug(logger_, "Start... DONE!");
    }
  }
  avahi_threaded_poll_unlock(b.poll);
}

// Needs group_ set, the poll lock held and nameLock_ free; Start and the collision case both call
// it that way. True means the entry was handed to the daemon; registered_ follows only when
// OnGroupState reports it established.
bool PdrZeroConfAdvertiser::Register() {
  Binding &b = GetBinding();
  // TXT pairs in key order, as many as fit the record.
  AvahiStringList *txt = nullptr;
  std::size_t recordSize = 0;
  for (const auto &[key, value] : owner_.GetTXTValues()) {
    const std::size_t pairSize = key.size() + 1 + value.size();
    // The pair path=/a counts 4 + 1 + 2 = 7 bytes, and 8 with its length byte. A lone pair of 254
    // bytes just fills the record and one of 255 is left out. Skipping a pair does not end the
    // loop, so a shorter one after it can still get in.
    if (key.empty() || pairSize > 255 || recordSize + 1 + pairSize > kMaxTXTRecord) {
      poco_debug(logger_, Poco::format("TXT pair '%s' does not fit the record; left out",
                                       LogSafe(key)));
      continue;
    }
    recordSize += 1 + pairSize;
    txt = avahi_string_list_add_pair_arbitrary(
        txt, key.c_str(), reinterpret_cast<const std::uint8_t *>(value.data()), value.size());
  }
  // Avahi adds each pair at the head of the list, so the finished list is turned round to restore
  // the order.
  txt = avahi_string_list_reverse(txt);
  std::string name;
  {
    std::lock_guard<std::mutex> lock(nameLock_);
    name = name_;
  }
  const std::string type = AvahiType(owner_.GetType());
  int result = AVAHI_OK;
  // A name already registered on this host is refused at once rather than
  // as a collision later.
  for (int attempt = 0; attempt < 16; ++attempt) {
    result = avahi_entry_group_add_service_strlst(
        group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
        name.c_str(), type.c_str(), owner_.GetDomain().empty() ? nullptr : owner_.GetDomain().c_str(),
        nullptr, static_cast<std::uint16_t>(owner_.GetPort()), txt);
    if (result != AVAHI_ERR_COLLISION) {
      break;
    }
    char *alternative = avahi_alternative_service_name(name.c_str());
    name = alternative ? alternative : name + " #2";
    avahi_free(alternative);
    poco_information(logger_, Poco::format("Name taken; registering as '%s'", LogSafe(name)));
  }
  // Every attempt uses the same list, so it is freed only after the loop.
  avahi_string_list_free(txt);
  {
    std::lock_guard<std::mutex> lock(nameLock_);
    // The name that was accepted is stored, so a later collision goes on from it and not from the
    // owner's name.
    name_ = name;
  }
  if (result == AVAHI_OK) {
    result = avahi_entry_group_commit(group_);
  }
  if (result != AVAHI_OK) {
    poco_error(logger_, Poco::format("Register failed %d (%s)", result,
                                     std::string(avahi_strerror(result))));
    return false;
  }
  (void)b;
  return true;
}

void PdrZeroConfAdvertiser::Stop() {
  poco_debug(logger_, "Stop...");
  if (!group_) {
    return;
  }
  Binding &b = GetBinding();
  // With the poll gone or the number changed, group_ points to freed memory and is only forgotten.
  if (b.poll && b.generation == generation_) {
    avahi_threaded_poll_lock(b.poll);
    // Freeing the group withdraws the service.
    avahi_entry_group_free(group_);
    group_ = nullptr;
    avahi_threaded_poll_unlock(b.poll);
  } else {
    // Its client was replaced and freed it.
    group_ = nullptr;
  }
  // Cleared after the group is gone, when no callback can set it to true again.
  registered_.store(false);
  poco_debug(logger_, "Stop... DONE!");
}

// Browser ---------------------------------------------------------------------------------------

struct PdrZeroConfBrowser::Callbacks {
  static void OnClientState(AvahiClient *, AvahiClientState state, void *data) {
    auto *self = static_cast<PdrZeroConfBrowser *>(data);
    // Frees nothing: poll_ stays set, so browsing begins again only after Stop and another Start.
    if (state == AVAHI_CLIENT_FAILURE) {
      poco_error(self->logger_, "The avahi daemon went away; browsing ends");
    }
  }

  static void OnBrowse(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol,
                       AvahiBrowserEvent event, const char *name, const char *type,
                       const char *domain, AvahiLookupResultFlags, void *data) {
    auto *self = static_cast<PdrZeroConfBrowser *>(data);
    // Avahi is a C library, so an exception must not pass through it; it is logged here and the
    // poll thread goes on.
    try {
      self->OnBrowseEvent(interface, protocol, event, name, type, domain);
    } catch (const std::exception &e) {
      poco_error(self->logger_, Poco::format("Browse event failed: %s", std::string(e.what())));
    }
  }

  static void OnResolve(AvahiServiceResolver *, AvahiIfIndex interface, AvahiProtocol,
                        AvahiResolverEvent event, const char *name, const char *type,
                        const char *domain, const char *, const AvahiAddress *address,
                        std::uint16_t port, AvahiStringList *txt, AvahiLookupResultFlags,
                        void *data) {
    auto *self = static_cast<PdrZeroConfBrowser *>(data);
    try {
      // The resolver stays in resolvers_ after a failure and is freed on the path's removal or in
      // Stop.
      if (event != AVAHI_RESOLVER_FOUND) {
        poco_information(GetFrameworkLogger(),
                         Poco::format("Resolving '%s' failed: %s", LogSafe(name ? name : ""),
                                      std::string(avahi_strerror(avahi_client_errno(self->client_)))));
        return;
      }
      if (!self->owner_.IsRunning()) {
        return;
      }
      ZeroConfServiceInfo info;
      info.type = Dotted(type);
      info.name = name ? name : "";
      info.domain = Dotted(domain);
      if (address) {
        char text[AVAHI_ADDRESS_STR_MAX];
        avahi_address_snprint(text, sizeof(text), address);
        std::string host = text;
        // A link-local IPv6 address means nothing without its interface.
        char interfaceName[IF_NAMESIZE];
        // fe80::1 seen on eth0 becomes "fe80::1%eth0".
        if (address->proto == AVAHI_PROTO_INET6 && host.rfind("fe80:", 0) == 0 &&
            if_indextoname(static_cast<unsigned>(interface), interfaceName)) {
          host += "%";
          host += interfaceName;
        }
        Poco::Net::IPAddress ip;
        // An address that cannot be parsed is dropped, but the service is still reported, then
        // without an address.
        if (Poco::Net::IPAddress::tryParse(host, ip)) {
          info.addresses.emplace_back(ip, port);
        }
      }
      for (AvahiStringList *item = txt; item; item = avahi_string_list_get_next(item)) {
        char *key = nullptr;
        char *value = nullptr;
        std::size_t size = 0;
        if (avahi_string_list_get_pair(item, &key, &value, &size) != 0) {
          continue;
        }
        // A key without a value is stored with an empty string. The explicit size keeps zero bytes
        // inside a value.
        info.txt[key] = value ? std::string(value, size) : std::string();
        avahi_free(key);
        avahi_free(value);
      }
      // The info carries the address of this one path at most; other paths of the same service are
      // reported by calls of their own.
      self->owner_.AddOrUpdateService(info);
    } catch (const std::exception &e) {
      poco_error(self->logger_, Poco::format("Resolve event failed: %s", std::string(e.what())));
    }
  }
};

void PdrZeroConfBrowser::OnBrowseEvent(int interface, int protocol, int event, const char *name,
                                       const char *type, const char *domain) {
  if (!name || !type || !domain) {
    return;
  }
  // A path is a service as seen on one interface and protocol; the service key leaves those two
  // out, so all paths of a service share one count in paths_.
  const PathKey path{interface, protocol, name, type, domain};
  const ServiceKey service{name, type, domain};
  switch (event) {
  case AVAHI_BROWSER_NEW: {
    if (!owner_.IsRunning() || resolvers_.count(path) != 0) {
      return;
    }
    // Every path keeps a resolver; a flood of announcements must not.
    if (resolvers_.size() >= kMaxResolvers) {
      poco_debug(logger_, Poco::format("Ignoring '%s': %z paths watched", LogSafe(name),
                                       kMaxResolvers));
      return;
    }
    // The resolver is kept after its first answer, so later changes of address or TXT data reach
    // OnResolve too. It may answer with an IPv4 or an IPv6 address, whichever protocol the path
    // has.
    AvahiServiceResolver *resolver = avahi_service_resolver_new(
        client_, interface, protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
        static_cast<AvahiLookupFlags>(0), &Callbacks::OnResolve, this);
    if (!resolver) {
      poco_information(GetFrameworkLogger(),
                       Poco::format("Resolving '%s' failed: %s", LogSafe(name),
                                    std::string(avahi_strerror(avahi_client_errno(client_)))));
      return;
    }
    // The two maps change together: the count of a service equals the number of its resolvers. A
    // path turned away above enters neither, and its removal is then ignored.
    resolvers_[path] = resolver;
    ++paths_[service];
    break;
  }
  case AVAHI_BROWSER_REMOVE: {
    auto resolver = resolvers_.find(path);
    if (resolver == resolvers_.end()) {
      return;
    }
    avahi_service_resolver_free(resolver->second);
    resolvers_.erase(resolver);
    auto seen = paths_.find(service);
    // A service seen over IPv4 and IPv6 on one interface has count 2. The first removal leaves 1
    // and returns; the second reaches 0, and only then is the owner told.
    if (seen == paths_.end() || --seen->second > 0) {
      return;
    }
    paths_.erase(seen);
    ZeroConfServiceInfo info;
    info.type = Dotted(type);
    info.name = name;
    info.domain = Dotted(domain);
    owner_.RemoveService(info);
    break;
  }
  case AVAHI_BROWSER_FAILURE:
    poco_error(logger_, Poco::format("Browsing failed: %s",
                                     std::string(avahi_strerror(avahi_client_errno(client_)))));
    break;
  default:
    break;
  }
}

PdrZeroConfBrowser::PdrZeroConfBrowser(ZeroConfBrowser &owner)
    : owner_(owner),
      logger_(Log::GetLogger("v.avahi.PdrZeroConfBrowser(" + owner.GetType() + ")")) {
  if (!IsDNSSDLoaded()) {
    LoadDNSSD();
  }
}

PdrZeroConfBrowser::~PdrZeroConfBrowser() {
  Stop();
}

void PdrZeroConfBrowser::Start() {
  poco_debug(logger_, "Start...");
  // poll_ marks a running browser. The failure path below resets it, so Start can be called again.
  if (poll_ || !IsDNSSDLoaded()) {
    return;
  }
  int error = 0;
  poll_ = avahi_threaded_poll_new();
  if (poll_) {
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), static_cast<AvahiClientFlags>(0),
                               &Callbacks::OnClientState, this, &error);
  }
  if (client_) {
    // A null domain means the daemon's default one. The poll thread is not running yet, so no
    // event can arrive before browser_ is set.
    browser_ = avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                         AvahiType(owner_.GetType()).c_str(), nullptr,
                                         static_cast<AvahiLookupFlags>(0), &Callbacks::OnBrowse, this);
    if (!browser_) {
      error = avahi_client_errno(client_);
    }
  }
  if (!browser_ || avahi_threaded_poll_start(poll_) < 0) {
    poco_error(logger_, Poco::format("Browse failed %d (%s)", error,
                                     std::string(avahi_strerror(error))));
    // Freed in the reverse order of creation, since each is built on the next. No lock is needed,
    // as the thread did not start.
    if (browser_) {
      avahi_service_browser_free(browser_);
      browser_ = nullptr;
    }
    if (client_) {
      avahi_client_free(client_);
      client_ = nullptr;
    }
    if (poll_) {
      avahi_threaded_poll_free(poll_);
      poll_ = nullptr;
    }
    return;
  }
  poco_debug(logger_, "Start... DONE!");
}

void PdrZeroConfBrowser::Stop() {
  poco_debug(logger_, "Stop...");
  if (!poll_) {
    return;
  }
  // The lock keeps OnBrowse and OnResolve out while the resolvers and both maps are emptied.
  // browser_ is set whenever poll_ is, because Start keeps either all three objects or none.
  avahi_threaded_poll_lock(poll_);
  for (auto &entry : resolvers_) {
    avahi_service_resolver_free(entry.second);
  }
  resolvers_.clear();
  paths_.clear();
  avahi_service_browser_free(browser_);
  browser_ = nullptr;
  avahi_threaded_poll_unlock(poll_);
  // Stopping waits for the poll thread, which may need the lock to finish, so the lock is released
  // first. With the thread ended, the client is freed without it.
  avahi_threaded_poll_stop(poll_);
  avahi_client_free(client_);
  client_ = nullptr;
  avahi_threaded_poll_free(poll_);
  poll_ = nullptr;
  poco_debug(logger_, "Stop... DONE!");
}

} // namespace v
