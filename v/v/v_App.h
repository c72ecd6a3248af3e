#pragma once

#include "v/v_Config.h"
#include "v/v_Event.h"
#include "v/v_NotificationHelper.h"
#include "v/v_VarMap.h"
#include "v/v_Version.h"

#include <Poco/Logger.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace v {

class Display;
class EventQueue;
class NotificationQueue;
class Updateable;

// The application base object: one per process. It starts the window system,
// names the application's directories, opens the log file, and owns the
// preference store, the event queue and the lists of displays and
// updateables. The entry point calls Init once, Update and Render once per
// loop pass, and finally Exit. From construction on, every error the window
// library reports is logged on the framework logger.
class App : public NotificationHelper {
public:
  App();
  ~App() override;

  static App *GetInstance();

  // Loads the built-in resources, makes sure the audio library's message
  // manager exists on this thread, keeps the arguments and calls OnInit.
  void Init(const std::vector<std::string> &arguments);
  // One frame of non-drawing work: window-system events and touch contacts,
  // the monitor list every 3000 ms, updateables, the own queue, the event
  // queue, OnUpdate.
  void Update();
  // Draws every display through its render context.
  void Render();
  // Runs OnExit, shuts the touch layer and the window system down and ends
  // the process (code 0).
  [[noreturn]] void Exit();

  // The main notification queue (the platform request queue): receives what
  // PostNotification posts and the preference store's change notifications.
  void SetNotificationQueue(NotificationQueue *queue);
  NotificationQueue *GetMainNotificationQueue() const { return mainQueue_; }
  // Posts to the main queue; without one the notification is released.
  void PostNotification(Notification *notification);

  void AddUpdateable(Updateable *updateable);
  void AddUpdateableFirst(Updateable *updateable);
  void RemoveUpdateable(Updateable *updateable);

  Display *CreateDisplay(int width, int height);
  // Hides the display and takes it out of the list; it is destroyed at the
  // next delivery of the event queue.
  void RemoveDisplay(Display *display);
  const std::vector<Display *> &GetDisplays() const { return displays_; }
  // Counts a display being constructed; its number among the displays made
  // while this application lived (1 for the first). The program's one
  // application lives as long as its process, so this is the process's
  // count there; a process that makes one application after another (a
  // test process) numbers each one's displays from 1.
  int CountNewDisplay() { return ++displaysMade_; }

  void DispatchEvents();

  std::string GetAppID() const;
  // This run's identity: a random (version 4) UUID in text form, 36
  // characters, made at construction. It tells the program's own network
  // advertisements from others' and carries nothing about the machine.
  const std::string &GetInstanceID() const { return instanceID_; }
  std::string GetAppName() const;
  std::string GetConfPath() const;
  std::string GetLogPath() const;
  std::string GetDocPath() const;
  // The user's state folder for the product ($XDG_STATE_HOME, else
  // ~/.local/state, with the product name), with a trailing separator:
  // what the program keeps between runs that is neither a preference nor a
  // document. Not made at start-up; whoever writes there first makes it.
  std::string GetStatePath() const;
  std::string GetResPath() const;
  Version GetVersion() const;
  std::string GetAppVersion() const;
  std::string GetSystemInfo() const;

  Config &GetConfig() { return config_; }
  EventQueue &GetEventQueue() { return *eventQueue_; }
  VarMap &GetProperties() { return properties_; }
  const std::vector<std::string> &GetArguments() const { return arguments_; }
  std::recursive_mutex &GetLock() { return lock_; }
  bool IsExiting() const { return exiting_.load() != 0; }

  void OnQuit(QuitNotification *notification) override;
  void OnContact(ContactNotification *notification) override;

protected:
  virtual void OnInit() {}
  virtual void OnUpdate() {}
  virtual void OnRender(Display *) {}
  // After every display's frame of a pass was rendered and swapped.
  virtual void OnRendered() {}
  virtual void OnExit() {}

private:
  bool OnDisplayReleased(void *sender, Display *&display);
  void SetUpDirectories();
  void OpenLogFile();
  void LogSummary();

  std::atomic<int> exiting_{0};
  std::vector<Display *> displays_;
  std::vector<Updateable *> updateables_;
  std::unique_ptr<EventQueue> eventQueue_;
  NotificationQueue *mainQueue_ = nullptr;
  Config config_;
  VarMap properties_;
  std::vector<std::string> arguments_;
  Event<Display *> displayEvent_;
  std::recursive_mutex lock_;
  Poco::Logger &logger_;
  // The "app.log" channel, taken off the process's pipeline again when the
  // application goes.
  Poco::Channel::Ptr logFile_;
  std::string instanceID_;
  double monitorRefresh_ = -1.0;
  std::atomic<int> displaysMade_{0};
};

// The display whose frame App::Render is drawing; render contexts read its
// height and content scale while they draw into a window. Main thread only.
extern Display *RenderingDisplay;

} // namespace v
