#pragma once

#include <string>

// Stand-ins for the crash reporter and the usage-statistics client, which
// have no counterpart here: they take the entry point's calls, log them and
// send nothing.
class QVOutsideServices {
public:
  static void SetUpCrashReporter(const std::string &database, const std::string &appName,
                                 const std::string &version);
  // Returns the statistics device identifier: always empty, so nothing is
  // added to the application's properties.
  static std::string StartUsageStatistics(const std::string &storagePath, const std::string &osName,
                                          const std::string &osVersion, const std::string &device,
                                          const std::string &resolution,
                                          const std::string &appVersion);
};
