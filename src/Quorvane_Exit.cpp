// The exit hook: the application's last chance to keep its state and to
// leave outside devices in a clean state. The framework ends the process
// after it without destroying the application.
#include "Quorvane.h"

#include "QVMapping.h"
#include "QVSharingServers_SHM_LINUX.h"

#include "v/v_GUIMenu.h"
#include "v/v_Log.h"
#include "v/v_Preferences.h"

void Quorvane::OnExit() {
  // 1.
  poco_notice(mLogger, "Exit...");

  // 2. Debug logging and full screen are for this run only. No
  // notification is posted, so the log level stays as it is to the end.
  v::Config &config = GetConfig();
  config.SetNotifying(false);
  config.SetBool(v::Pref::GeneralDebug, false);
  config.SetBool(v::Pref::GeneralUiFullscreen, false);
  config.SetNotifying(true);

  // 3. Autosave path, device set-ups, splits, windows, "app.cfg".
  SaveState();

  // 4. The application's references to its popup menus.
  for (v::GUIMenu **menu : {&mConfirmMenu, &mAddPassMenu}) {
    if (*menu != nullptr) {
      (*menu)->Release();
      *menu = nullptr;
    }
  }

  // 5. No sender thread outlives the hook.
  StopSharingSenders();

  // 6. Controllers should not keep showing values of a program that has
  // gone: every mapped MIDI and OSC output is sent 0.
  if (mMapping)
    mMapping->ResetOutputs();

  // 7. No device reaches the engine once the services begin to end.
  DetachMappingInputs();

  // 8.
  poco_notice(mLogger, "Exit... DONE!");
}

void Quorvane::StopSharingSenders() {
  // The senders' threads must not outlive the exit.
  if (mSharingServers)
    mSharingServers->Stop();
}
