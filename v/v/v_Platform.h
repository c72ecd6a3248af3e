#pragma once

#include "v/v_FileDialogFilter.h"

#include <string>
#include <vector>

namespace v {

// Operations whose implementation depends on the operating system. Strings
// cross this interface as UTF-8. Everything is called on the main thread.
class Platform {
public:
  // One open or save dialog as the desktop shows it: the title, the path it
  // starts at, the patterns ("*.frag") it lists and the description of the
  // pattern group (empty for none).
  struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string startPath;
    std::vector<std::string> patterns;
    std::string description;

    bool operator==(const FileDialogRequest &) const = default;
  };

  // How a file dialog ended: a path chosen, cancelled by the user, or no
  // dialog could be shown at all (no display, no dialog program), which a
  // caller may answer another way.
  struct FileDialogAnswer {
    enum Status { Chosen, Cancelled, Unavailable };
    Status status = Cancelled;
    std::string path; // only when Chosen

    bool operator==(const FileDialogAnswer &) const = default;
  };

  // Shows the modal dialogs. The default one runs the desktop's dialog
  // program; tests install their own to answer without a person.
  class DialogProvider {
  public:
    virtual ~DialogProvider() = default;
    // Returns when the user has dismissed the box: true, or false at once
    // when no box could be shown on the screen.
    virtual bool ShowMessageBox(const std::string &title, const std::string &message) = 0;
    virtual FileDialogAnswer RunFileDialog(const FileDialogRequest &request) = 0;
  };

  // Replaces the dialog provider (not owned; null restores the default) and
  // returns the one that was in place.
  static DialogProvider *SetDialogProvider(DialogProvider *provider);

  // The system call behind KeepDisplayAwake; returns whether the request
  // reached the system. Replaceable so the calls can be counted.
  using KeepAwakeFunction = bool (*)(bool keep);
  static KeepAwakeFunction SetKeepAwakeFunction(KeepAwakeFunction function);

  // Logs the title and then the message on the framework logger, then shows
  // a modal box with an OK button; false when no box could be shown (no
  // dialog program on this desktop), so the caller can tell the user
  // another way.
  static bool ShowMessageBox(const std::string &title, const std::string &message);

  // Modal open and save dialogs.
  static FileDialogAnswer OpenFileDialog(const FileDialogFilter &filter);
  static FileDialogAnswer SaveFileDialog(const FileDialogFilter &filter);

  // How a filter is shown: the start path is the default folder with the
  // default file name appended (a folder alone keeps a trailing separator so
  // the dialog opens inside it); one "*.<extension>" pattern per type in
  // order; a save dialog describes the patterns with the first non-empty
  // description, an open dialog with none.
  static FileDialogRequest MakeFileDialogRequest(const FileDialogFilter &filter, bool save);

  // Clipboard text with every line break turned into a line feed; false (and
  // text untouched) when the clipboard holds no text.
  static bool GetClipboardText(std::string &text);
  // Puts the text on the clipboard with this platform's line ends; true.
  static bool SetClipboardText(const std::string &text);

  // Opens a web address or file with the desktop's default handler; does not
  // wait and reports no failure. The address reaches the handler as one
  // argument, never through a shell.
  static void OpenURL(const std::string &url);
  // The call behind OpenURL (null restores the desktop's handler); returns
  // the one in place. Replaceable so tests can see what would be opened.
  using OpenURLFunction = void (*)(const std::string &url);
  static OpenURLFunction SetOpenURLFunction(OpenURLFunction function);

  static std::string GetOSName();
  // "major.minor" of the running kernel, for example "6.1".
  static std::string GetOSVersion();
  static std::string GetOSArchitecture();
  static int GetArchBits();
  // Lower-case language code of the user, for example "en".
  static std::string GetUserLocale();

  // An installed font file: its path and the index of the face inside it
  // (font collections hold several).
  struct FontFile {
    std::string path;
    int index = 0;
  };
  // The installed font whose family is exactly the given name; an empty
  // path when no installed font has that family (the system's substitutes
  // for a missing family do not count).
  static FontFile FindFontFile(const std::string &family);
  // Starts looking the family up on a thread of its own: fontconfig reads
  // its configuration and caches first, milliseconds that need not wait for
  // the window. The next FindFontFile of that family takes the answer
  // (waiting for it if need be); later ones look up afresh. Once per
  // process; calls after the first do nothing.
  static void PrefetchFontFile(const std::string &family);

  // Keeps the display from blanking while keep is true; one system call per
  // change of the request.
  static void KeepDisplayAwake(bool keep);
  static bool IsDisplayKeptAwake();

  static void SetInterfaceVisible(bool visible);
  static void PromptForReview();
  static void Vibrate();

  // The pieces of GetOSVersion and GetUserLocale that read no system state.
  // A kernel release such as "6.1.0-18-amd64" gives "6.1"; empty when it
  // does not start with a number.
  static std::string ParseKernelVersion(const std::string &release);
  // The leading letters of a locale name, at most two, in lower case:
  // "en_US.UTF-8" gives "en", "C.UTF-8" gives "c".
  static std::string LanguageCodeFromLocale(const std::string &name);

private:
  static FileDialogAnswer RunFileDialog(const FileDialogRequest &request);
};

} // namespace v
