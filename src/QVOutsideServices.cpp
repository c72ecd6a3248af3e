/*
 * Turns the crash-reporter and usage-statistics calls into one information line each in the "qv"
 * log, so the caller needs no special case.
 */
#include "QVOutsideServices.h"

#include "v/v_Log.h"

#include "qv_Version.h"

#include <Poco/Format.h>

void QVOutsideServices::SetUpCrashReporter(const std::string &database, const std::string &appName,
                                           const std::string &version) {
  poco_information(v::Log::GetLogger("qv"), Poco::format("Crash reporting not available: %s %s %s",
                                                         database, appName, version));
}

std::string QVOutsideServices::StartUsageStatistics(
    const std::string &storagePath, const std::string &osName, const std::string &osVersion,
    const std::string &device, const std::string &resolution, const std::string &appVersion) {
  // Only tested for being empty; the key itself is not written to the log.
  const std::string key = QV_STATS_APP_KEY;
  // Poco's %s takes a std::string, so the chosen literal is wrapped in one first.
  poco_information(v::Log::GetLogger("qv"),
                   Poco::format("Usage statistics not sent (%s): %s %s %s %s %s in '%s'",
                                std::string(key.empty() ? "no application key" : "no client"),
                                osName, osVersion, device, resolution, appVersion, storagePath));
  return {};
}
