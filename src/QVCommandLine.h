#pragma once

#include <string>
#include <vector>

// The program's arguments read against the preference keys, as the start-up
// applies them over the loaded preferences:
//   --key=value, --key:value or --key value   sets the preference;
//   a name ending in ".qvproj"                is a project to open;
//   anything else                             is ignored, with a reason.
// "--" ends the options: every argument after it is a name.
// A key is named in full or by a prefix that no other key begins with, in
// any case. A key named in full is that key even when longer keys begin
// with it (general.update beside general.update.beta and
// general.update.interval); a prefix of several keys names none of them
// ("Ambiguous option specified"), and so does a name no key begins with. A
// key given twice is taken the first time only.
struct QVCommandLine {
  // "key: value" lines in the order given, for v::Config::LoadString.
  std::string properties;
  // The projects named, in order.
  std::vector<std::string> projects;
  // One line per argument not taken, as the log shows it ("Ignoring
  // argument: ...").
  std::vector<std::string> ignored;
  // Every argument that is neither an option nor an option's value, in
  // order, empty ones left out: the files the command line names, the
  // projects among them. A start that finds the program running hands
  // these to it, as a file dropped on its window.
  std::vector<std::string> files;
  // Every option as written, in order, whether it names a key or not; one
  // that takes its value from the next argument is that argument with it
  // ("--general.ui.scale 2").
  std::vector<std::string> options;
};

// `arguments` leaves out the program's own name.
QVCommandLine ReadCommandLine(const std::vector<std::string> &keys,
                              const std::vector<std::string> &arguments);

// The keys a command line may set: every preference's, as the store holds
// them once its defaults are in.
std::vector<std::string> PreferenceKeys();
