/*
 * Keeps the state of DNS-SD advertisers and browsers and leaves the network work to the platform
 * object each holds in impl_. The browse thread reports through AddOrUpdateService and
 * RemoveService, which change the lists under lock_ and then raise events. A removed service moves
 * from services_ to removals_ and stays there until RemovalDelivered comes round to
 * OnRemovalDelivered. Reports count only between Start and Stop, as both methods check running_
 * once they hold the lock.
 */
#include "v/v_ZeroConf.h"

#include "v/native/v_ZeroConf_AVAHI.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_Log.h"

#include <Poco/Format.h>
#include <Poco/UUIDGenerator.h>

#include <algorithm>

namespace v {

namespace {

const char *const kInstanceKey = "IID";

} // namespace

// Works on bytes, so UTF-8 text passes whole: "a\nb" gives "ab", while the bytes C3 A9 both stay.
// The unsigned cast matters where char is signed, as C3 would otherwise compare as negative and be
// dropped.
std::string LogSafe(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out += c;
    }
  }
  return out;
}

const std::string &ZeroConfInstanceID() {
  if (App *app = App::GetInstance()) {
    return app->GetInstanceID();
  }
  // Made at the first call without an application and kept from then on, so later calls without
  // one return the same id.
  static const std::string processID =
      Poco::UUIDGenerator::defaultGenerator().createRandom().toString();
  return processID;
}

// Advertiser -----------------------------------------------------------------------------------

ZeroConfAdvertiser::ZeroConfAdvertiser(const std::string &type, std::int32_t port,
                                       const std::string &name, const std::string &domain,
                                       const std::map<std::string, std::string> &txt)
    : type_(type), port_(port), name_(name), domain_(domain),
      logger_(Log::GetLogger("v.ZeroConfAdvertiser(" + type + ":" + std::to_string(port) + ")")),
      txt_(txt) {
  // The caller's own "IID" stands.
  txt_.emplace(kInstanceKey, ZeroConfInstanceID());
  impl_ = std::make_unique<PdrZeroConfAdvertiser>(*this);
}

ZeroConfAdvertiser::~ZeroConfAdvertiser() {
  // Stop goes through impl_, so it has to run before the reset.
  Stop();
  impl_.reset();
}

void ZeroConfAdvertiser::Start() {
  poco_debug(logger_, "Start...");
  impl_->Start();
  poco_debug(logger_, "Start... DONE!");
}

void ZeroConfAdvertiser::Stop() {
  poco_debug(logger_, "Stop...");
  impl_->Stop();
  poco_debug(logger_, "Stop... DONE!");
}

bool ZeroConfAdvertiser::IsRegistered() const {
  return impl_->IsRegistered();
}

std::string ZeroConfAdvertiser::GetRegisteredName() const {
  return impl_->GetRegisteredName();
}

// Browser --------------------------------------------------------------------------------------

ZeroConfBrowser::ZeroConfBrowser(const std::string &type)
    : type_(type), logger_(Log::GetLogger("v.ZeroConfBrowser(" + type + ")")) {
  if (App *app = App::GetInstance()) {
    ServiceAdded.SetEventQueue(&app->GetEventQueue());
    ServiceUpdated.SetEventQueue(&app->GetEventQueue());
    ServiceRemoved.SetEventQueue(&app->GetEventQueue());
    RemovalDelivered.SetEventQueue(&app->GetEventQueue());
  }
  RemovalDelivered.AddHandler(
      EventHandler<ZeroConfBrowser, ZeroConfServiceInfo>(this, &ZeroConfBrowser::OnRemovalDelivered));
  impl_ = std::make_unique<PdrZeroConfBrowser>(*this);
}

ZeroConfBrowser::~ZeroConfBrowser() {
  Stop();
  impl_.reset();
}

void ZeroConfBrowser::Start() {
  if (IsRunning()) {
    return;
  }
  poco_debug(logger_, "Start...");
  // Set before impl_ starts, since a report that finds it 0 is dropped. The lock then holds early
  // reports back until Start is through.
  running_.store(1);
  std::lock_guard<std::recursive_mutex> lock(lock_);
  impl_->Start();
  poco_debug(logger_, "Start... DONE!");
}

void ZeroConfBrowser::Stop() {
  if (!IsRunning()) {
    return;
  }
  poco_debug(logger_, "Stop...");
  // Cleared first, so a report already waiting for the lock gives up instead of adding to the
  // list.
  running_.store(0);
  // Not under the lock: the browse thread may be waiting for it.
  impl_->Stop();
  std::lock_guard<std::recursive_mutex> lock(lock_);
  services_.clear();
  removals_.clear();
  fullLogged_ = false;
  poco_debug(logger_, "Stop... DONE!");
}

std::vector<ZeroConfServiceInfo> ZeroConfBrowser::GetServices() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return services_;
}

std::vector<ZeroConfServiceInfo> ZeroConfBrowser::GetPendingRemovals() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return removals_;
}

void ZeroConfBrowser::AddOrUpdateService(const ZeroConfServiceInfo &info) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!IsRunning()) {
    return;
  }
  auto known = std::find_if(services_.begin(), services_.end(),
                            [&](const ZeroConfServiceInfo &s) { return s.IsSameService(info); });
  if (known != services_.end()) {
    // A service seen on several interfaces or protocols resolves once per
    // path: each resolve adds its addresses rather than hiding the others.
    for (const auto &address : info.addresses) {
      if (std::find(known->addresses.begin(), known->addresses.end(), address) ==
          known->addresses.end()) {
        known->addresses.push_back(address);
      }
    }
    // TXT values are replaced whole while addresses add up: resolves with A and then B leave both
    // A and B.
    known->txt = info.txt;
    ServiceUpdated.Notify(this, *known);
    return;
  }
  // Checked only for services not yet listed; one without an "IID" is added like any other.
  const auto iid = info.txt.find(kInstanceKey);
  if (iid != info.txt.end() && iid->second == ZeroConfInstanceID()) {
    poco_debug(logger_, "Skipping ZeroConfServiceInfo with own app instance ID!");
    return;
  }
  // A flood of announcements must not grow the list without end.
  if (services_.size() >= kMaxServices) {
    // Only new services are turned away: with 256 listed, the 257th is dropped, yet known ones
    // still update above. The flag keeps the log to one line until Stop resets it.
    if (!fullLogged_) {
      fullLogged_ = true;
      poco_information(logger_, Poco::format("%z services known; ignoring '%s' and further ones",
                                             kMaxServices, LogSafe(info.name)));
    }
    return;
  }
  services_.push_back(info);
  ServiceAdded.Notify(this, services_.back());
}

void ZeroConfBrowser::RemoveService(const ZeroConfServiceInfo &info) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!IsRunning()) {
    return;
  }
  auto known = std::find_if(services_.begin(), services_.end(),
                            [&](const ZeroConfServiceInfo &s) { return s.IsSameService(info); });
  if (known == services_.end()) {
    return;
  }
  services_.erase(known);
  ZeroConfServiceInfo removed;
  removed.type = info.type;
  removed.name = info.name;
  removed.domain = info.domain;
  // Listed before the events go out, so a ServiceRemoved handler can still find it among the
  // pending ones; RemovalDelivered, raised second, takes it off.
  removals_.push_back(removed);
  ServiceRemoved.Notify(this, removals_.back());
  RemovalDelivered.Notify(this, removals_.back());
}

bool ZeroConfBrowser::OnRemovalDelivered(void *, ZeroConfServiceInfo &info) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  auto it = std::find_if(removals_.begin(), removals_.end(),
                         [&](const ZeroConfServiceInfo &s) { return s.IsSameService(info); });
  // Nothing is found when Stop emptied the list first. A service removed twice before delivery has
  // two entries, and each delivery takes one.
  if (it != removals_.end()) {
    removals_.erase(it);
  }
  return true;
}

} // namespace v
