/*
 * Answers a silent update check with an information line in the log that names the stored feed,
 * and an interactive one with a fixed message box.
 */
#include "NullUpdateBackend.h"

#include "v/v_Log.h"
#include "v/v_Platform.h"

#include <Poco/Format.h>

void NullUpdateBackend::CheckWithoutUI() {
  poco_information(v::Log::GetLogger("qv"),
                   Poco::format("QVUpdater: no check of '%s': updates come from the system's "
                                "package manager",
                                mURL));
}

void NullUpdateBackend::CheckWithUI() {
  v::Platform::ShowMessageBox("Updates",
                              "Updates of Quorvane come from the system's package manager.");
}
