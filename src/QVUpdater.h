#pragma once

#include "UpdateBackend.h"

#include "v/v_Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace v {
class Config;
}

// Decides when the program looks for a newer version and on which feed; the
// back-end does the looking (this platform's NullUpdateBackend downloads
// and runs nothing, whatever a feed would say).
//
// The feed is the build-time base (a secure address ending in
// "/quorvane/appcast/") followed by "linux/", and "beta" while
// "general.update.beta" is set; it is rebuilt before every check, so a
// change of channel needs no restart.
//
// Construction starts the back-end once and, while "general.update" is
// set, runs a silent check when now - "general.update.last" (unsigned 32-bit
// seconds, so a clock set back wraps and checks) exceeds
// "general.update.interval". Every check stores its start time under
// "general.update.last", whatever its outcome. Preference values that cannot
// be read count as absent.
//
// The updater is the event through which it would tell observers that an
// update became available; on this platform it never fires. Main thread.
class QVUpdater : public v::Event<v::VoidEventArg> {
public:
  // Seconds since 1970-01-01 00:00 UTC.
  using Clock = std::function<std::uint32_t()>;

  // The application's preferences, the NullUpdateBackend and the system
  // clock.
  QVUpdater();
  // For tools and tests: the store, the back-end (null: the
  // NullUpdateBackend) and the clock (empty: the system clock).
  QVUpdater(v::Config &config, std::unique_ptr<UpdateBackend> backend, Clock clock);
  ~QVUpdater() override;

  // Checks now, silently (no user interface) or interactively.
  void CheckForUpdates(bool silent);
  // Always false: a back-end shows its findings itself.
  bool IsUpdateAvailable() const { return false; }
  // Rebuilds mURL from the preferences.
  void UpdateURL();

  // The base of the feed URLs, fixed when the program is built.
  static const char *GetFeedBase();
  // The system clock: whole seconds since 1970, cut to 32 bits.
  static std::uint32_t Now();

  std::string mURL;

private:
  v::Config &mConfig;
  std::unique_ptr<UpdateBackend> mBackend;
  Clock mClock;
};
