/*
 * Turns dialog requests into zenity command lines, runs them and reads the exit status and output
 * back as answers. A file dialog passes through BuildFileDialogArgs, native::RunProgram and
 * ParseFileDialogResult in that order. A message box tries zenity, then kdialog, then standard
 * error. Both look for a display variable before they start a program.
 */
#include "v/native/v_ZenityDialogs_LINUX.h"

#include "v/native/v_Process_LINUX.h"
#include "v/v_Log.h"

#include <Poco/Environment.h>
#include <Poco/Format.h>

#include <algorithm>
#include <iostream>

namespace v {

namespace {

bool HasDesktopDisplay() {
  return !Poco::Environment::get("DISPLAY", "").empty() ||
         !Poco::Environment::get("WAYLAND_DISPLAY", "").empty();
}

bool HasWhiteSpace(const std::string &text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // The characters are compared directly, so the bytes of a non-ASCII UTF-8 pattern do not count
    // as white space, whatever the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  });
}

} // namespace

std::vector<std::string>
ZenityDialogs::BuildFileDialogArgs(const Platform::FileDialogRequest &request) {
  std::vector<std::string> args{"--file-selection", "--title=" + request.title};
  if (request.save) {
    args.emplace_back("--save");
    args.emplace_back("--confirm-overwrite");
  }
  if (!request.startPath.empty()) {
    args.push_back("--filename=" + request.startPath);
  }

  // zenity splits a filter at its first "|" into name and patterns, and the
  // patterns at spaces.
  std::string patterns;
  for (const std::string &pattern : request.patterns) {
    if (pattern.empty() || HasWhiteSpace(pattern)) {
      poco_warning(GetFrameworkLogger(),
                   Poco::format("File dialog: pattern '%s' left out (white space)", pattern));
      continue;
    }
    if (!patterns.empty()) {
      patterns += ' ';
    }
    patterns += pattern;
  }
  if (!patterns.empty()) {
    // Patterns *.png and *.jpg with the description A|B give "--file-filter=A/B | *.png *.jpg";
    // with the bar kept, zenity would end the name at A. Without a description the patterns serve
    // as the name too.
    std::string name = request.description.empty() ? patterns : request.description;
    std::replace(name.begin(), name.end(), '|', '/');
    args.push_back("--file-filter=" + name + " | " + patterns);
  }
  return args;
}

std::vector<std::string> ZenityDialogs::BuildMessageBoxArgs(const std::string &title,
                                                            const std::string &message) {
  // No markup: the message is plain text, "<" and "&" included.
  return {"--error", "--no-markup", "--title=" + title, "--text=" + message};
}

Platform::FileDialogAnswer ZenityDialogs::ParseFileDialogResult(int status,
                                                                const std::string &output) {
  if (status < 0) {
    return {Platform::FileDialogAnswer::Unavailable, {}};
  }
  // A positive status counts as cancelled even when something was printed.
  if (status != 0) {
    return {};
  }
  std::string path = output;
  // One line feed at most is removed, so a file name that itself ends in one keeps it.
  if (!path.empty() && path.back() == '\n') {
    path.pop_back();
  }
  if (!path.empty() && path.back() == '\r') {
    path.pop_back();
  }
  if (path.empty()) {
    return {};
  }
  return {Platform::FileDialogAnswer::Chosen, path};
}

bool ZenityDialogs::ShowMessageBox(const std::string &title, const std::string &message) {
  if (HasDesktopDisplay()) {
    // A status of zero or more means the program ran, and the box then counts as shown whatever
    // the status says; only a negative one moves on to kdialog.
    if (native::RunProgram("zenity", BuildMessageBoxArgs(title, message)) >= 0) {
      return true;
    }
    if (native::RunProgram("kdialog", {"--title", title, "--error", message}) >= 0) {
      return true;
    }
  }
  std::cerr << title << ": " << message << std::endl;
  return false;
}

Platform::FileDialogAnswer ZenityDialogs::RunFileDialog(const Platform::FileDialogRequest &request) {
  if (!HasDesktopDisplay()) {
    poco_warning(GetFrameworkLogger(), "File dialog: no display to show it on");
    return {Platform::FileDialogAnswer::Unavailable, {}};
  }
  std::string output;
  const int status = native::RunProgram("zenity", BuildFileDialogArgs(request), &output);
  if (status < 0) {
    poco_warning(GetFrameworkLogger(), "File dialog: zenity could not be started");
  }
  return ParseFileDialogResult(status, output);
}

} // namespace v
