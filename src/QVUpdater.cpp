#include "QVUpdater.h"

#include "NullUpdateBackend.h"
#include "Quorvane.h"

#include "v/v_Config.h"
#include "v/v_Log.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Timestamp.h>

// A packager may point the program at its own feed.
#ifndef QV_UPDATE_FEED_BASE
#define QV_UPDATE_FEED_BASE "https://www.quorvane.org/quorvane/appcast/"
#endif

namespace {

// The segment of this platform's feeds.
constexpr const char *kPlatformSegment = "linux/";

// A typed read that treats a value the store cannot convert (an empty one
// from a hand-edited file) as absent, so it cannot end the start-up.
template <class T, class Read> T ReadOr(const v::Config &config, const std::string &key,
                                        T fallback, Read read) {
  try {
    return read(config, key, fallback);
  } catch (const Poco::Exception &e) {
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("QVUpdater: ignoring '%s': %s", key, e.displayText()));
    return fallback;
  }
}

bool ReadBool(const v::Config &config, const std::string &key, bool fallback) {
  return ReadOr(config, key, fallback,
                [](const v::Config &c, const std::string &k, bool f) { return c.GetBool(k, f); });
}

std::uint32_t ReadUInt(const v::Config &config, const std::string &key, std::uint32_t fallback) {
  return ReadOr(config, key, fallback,
                [](const v::Config &c, const std::string &k, std::uint32_t f) {
                  return static_cast<std::uint32_t>(c.GetUInt(k, f));
                });
}

} // namespace

QVUpdater::QVUpdater() : QVUpdater(Quorvane::GetInstance()->GetConfig(), nullptr, {}) {}

QVUpdater::QVUpdater(v::Config &config, std::unique_ptr<UpdateBackend> backend, Clock clock)
    : mConfig(config), mBackend(std::move(backend)), mClock(std::move(clock)) {
  if (!mBackend)
    mBackend = std::make_unique<NullUpdateBackend>();
  if (!mClock)
    mClock = &QVUpdater::Now;

  UpdateURL();
  mBackend->SetFeedURL(mURL);
  mBackend->Init();

  if (ReadBool(mConfig, v::Pref::GeneralUpdate, false)) {
    const std::uint32_t interval = ReadUInt(mConfig, v::Pref::GeneralUpdateInterval, 0);
    const std::uint32_t last = ReadUInt(mConfig, v::Pref::GeneralUpdateLast, 0);
    // Unsigned on purpose: a clock set back before the last check wraps to a
    // large difference, and the check runs.
    const std::uint32_t elapsed = mClock() - last;
    if (elapsed > interval)
      CheckForUpdates(true);
  }
}

QVUpdater::~QVUpdater() = default;

const char *QVUpdater::GetFeedBase() {
  return QV_UPDATE_FEED_BASE;
}

std::uint32_t QVUpdater::Now() {
  return static_cast<std::uint32_t>(Poco::Timestamp().epochMicroseconds() / 1000000);
}

void QVUpdater::UpdateURL() {
  std::string url = GetFeedBase();
  url += kPlatformSegment;
  if (ReadBool(mConfig, v::Pref::GeneralUpdateBeta, false))
    url += "beta";
  mURL = url;
  poco_debug(v::GetFrameworkLogger(), Poco::format("QVUpdater: URL is '%s'", mURL));
}

void QVUpdater::CheckForUpdates(bool silent) {
  UpdateURL();
  mBackend->SetFeedURL(mURL);
  if (silent)
    mBackend->CheckWithoutUI();
  else
    mBackend->CheckWithUI();
  const std::uint32_t now = mClock();
  try {
    mConfig.SetUInt(v::Pref::GeneralUpdateLast, now);
  } catch (const Poco::Exception &) {
    // The setter compares with the stored value, which an unreadable text
    // makes throw; that value is replaced.
    mConfig.Remove(v::Pref::GeneralUpdateLast);
    mConfig.SetUInt(v::Pref::GeneralUpdateLast, now);
  }
}
