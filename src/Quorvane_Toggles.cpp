// The panel toggles the menus and shortcuts call: each inverts its
// preference, and the root view and the panels follow the resulting
// configuration notification.
#include "Quorvane.h"

#include "v/v_Log.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

namespace {

// Read and stored under the store's lock, so a change from another thread
// cannot fall between the read and the write. A value that is no bool is
// left alone with a warning.
void InvertBool(v::Config &config, const std::string &key, Poco::Logger &logger) {
  const auto lock = config.Lock();
  try {
    config.SetBool(key, !config.GetBool(key, false));
  } catch (const Poco::Exception &e) {
    poco_warning(logger, Poco::format("Cannot toggle '%s': %s", key, e.displayText()));
  }
}

} // namespace

void Quorvane::ToggleDialbayPanel() {
  InvertBool(GetConfig(), v::Pref::GeneralUiDialbaypanel, mLogger);
}

void Quorvane::ToggleMappingPanel() {
  InvertBool(GetConfig(), v::Pref::GeneralUiMappingpanel, mLogger);
}
