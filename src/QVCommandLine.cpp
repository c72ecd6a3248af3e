#include "QVCommandLine.h"

#include "v/v_Config.h"
#include "v/v_Preferences.h"

#include <Poco/String.h>
#include <Poco/Util/OptionProcessor.h>
#include <Poco/Util/OptionSet.h>

#include <algorithm>
#include <exception>

QVCommandLine ReadCommandLine(const std::vector<std::string> &keys,
                              const std::vector<std::string> &arguments) {
  // Poco's set goes through its options in the order they were added and
  // decides at the first two that begin with the name: when the second is
  // not the name in full, the name is ambiguous, even if the key named in
  // full comes later. In name order (case aside, as the set compares) a key
  // comes before every longer key it begins, so a key named in full is the
  // first of them.
  std::vector<std::string> sorted(keys);
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string &a, const std::string &b) { return Poco::icompare(a, b) < 0; });
  Poco::Util::OptionSet options;
  for (const std::string &key : sorted) {
    options.addOption(
        Poco::Util::Option(key, "").required(false).repeatable(false).argument("value", true));
  }
  Poco::Util::OptionProcessor processor(options);
  processor.setUnixStyle(true);
  QVCommandLine result;
  // An option that waits for its value in the next argument, as written.
  std::string waiting;
  const auto optionEnds = [&](const std::string &argument) {
    result.options.push_back(waiting.empty() ? argument : waiting + " " + argument);
    waiting.clear();
  };
  for (const std::string &argument : arguments) {
    try {
      std::string name, value;
      if (processor.process(argument, name, value)) {
        // An option without "=" takes the next argument as its value: it
        // comes with that one. "--" alone ends the options and is none.
        if (!name.empty()) {
          result.properties += name + ": " + value + "\n";
          optionEnds(argument);
        } else if (argument != "--") {
          waiting = argument;
        }
      } else {
        if (Poco::endsWith(argument, std::string(".qvproj")))
          result.projects.push_back(argument);
        else
          result.ignored.push_back("Ignoring argument: '" + argument + "'");
        if (!argument.empty())
          result.files.push_back(argument);
      }
    } catch (const std::exception &e) {
      result.ignored.push_back("Ignoring argument: " + std::string(e.what()) + ": '" + argument +
                               "'");
      optionEnds(argument);
    }
  }
  // An option that takes its value from the next argument and came last
  // still waits for it; the processor reports it only when asked.
  try {
    processor.checkRequired();
  } catch (const std::exception &e) {
    result.ignored.push_back("Ignoring argument: " + std::string(e.what()) + ": '" +
                             arguments.back() + "'");
  }
  if (!waiting.empty())
    result.options.push_back(waiting);
  return result;
}

std::vector<std::string> PreferenceKeys() {
  v::Config config;
  v::SetDefaultPreferences(config);
  std::vector<std::string> keys;
  for (const auto &entry : config.GetValues())
    keys.push_back(entry.first);
  return keys;
}
