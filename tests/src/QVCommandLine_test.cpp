#include "QVCommandLine.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Four keys that begin alike, as the updater's preferences do, and two
// others. The first key is named in full by the cases; the store hands its
// keys over in no particular order, so every order of the four is tried.
const std::vector<std::string> kSharingKeys = {"general.update", "general.update.beta",
                                               "general.update.interval", "general.update.last"};
const std::vector<std::string> kOtherKeys = {"shader.eval", "general.ui.scale"};

TEST(CommandLine, AKeyNamedInFullSetsItAmongKeysThatBeginWithItAndAnAmbiguousPrefixSetsNothing) {
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    std::string properties;
    std::vector<std::string> ignored = {};
  };
  const std::vector<Case> cases = {
      {"a key that longer keys begin with", {"--general.update=false"}, "general.update: false\n"},
      {"a longer key named in full", {"--general.update.beta=true"}, "general.update.beta: true\n"},
      {"in capitals", {"--GENERAL.UPDATE=false"}, "general.update: false\n"},
      {"with a colon", {"--general.update:false"}, "general.update: false\n"},
      {"its value the next argument", {"--general.update", "false"}, "general.update: false\n"},
      {"a prefix of one key", {"--shader.ev=1"}, "shader.eval: 1\n"},
      {"a prefix of one of the keys alike",
       {"--general.update.b=true"},
       "general.update.beta: true\n"},
      {"a prefix of several keys",
       {"--general.up=false"},
       "",
       {"Ignoring argument: Ambiguous option specified: '--general.up=false'"}},
      {"a prefix of the longer keys alone",
       {"--general.update.=1"},
       "",
       {"Ignoring argument: Ambiguous option specified: '--general.update.=1'"}},
      {"no key", {"--nokey=1"}, "", {"Ignoring argument: Unknown option specified: '--nokey=1'"}},
      {"a longer name than a key",
       {"--general.updates=false"},
       "",
       {"Ignoring argument: Unknown option specified: '--general.updates=false'"}},
      {"the keys beside an ambiguous prefix still apply",
       {"--shader.eval=0", "--general.up=1", "--general.update=false"},
       "shader.eval: 0\ngeneral.update: false\n",
       {"Ignoring argument: Ambiguous option specified: '--general.up=1'"}},
      {"a key given twice is taken once",
       {"--general.update=false", "--general.update=true"},
       "general.update: false\n",
       {"Ignoring argument: Option must not be given more than once: '--general.update=true'"}},
      {"the value missing at the end",
       {"--general.update=false", "--general.ui.scale"},
       "general.update: false\n",
       {"Ignoring argument: Missing option argument: '--general.ui.scale'"}},
  };
  std::vector<std::string> sharing = kSharingKeys;
  std::sort(sharing.begin(), sharing.end());
  do {
    std::vector<std::string> keys = sharing;
    keys.insert(keys.begin() + 1, kOtherKeys.begin(), kOtherKeys.end());
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", keys " + ::testing::PrintToString(keys));
      const QVCommandLine line = ReadCommandLine(keys, c.arguments);
      EXPECT_EQ(line.properties, c.properties);
      EXPECT_EQ(line.ignored, c.ignored);
      EXPECT_THAT(line.projects, IsEmpty());
    }
  } while (std::next_permutation(sharing.begin(), sharing.end()));
}

TEST(CommandLine, ProjectsAreKeptInOrderAndOtherNamesAreIgnored) {
  const QVCommandLine line = ReadCommandLine(
      kOtherKeys, {"b.qvproj", "notes.txt", "--shader.eval=1", "/home/a/a.qvproj", "qvproj"});
  EXPECT_THAT(line.projects, ElementsAre("b.qvproj", "/home/a/a.qvproj"));
  EXPECT_EQ(line.properties, "shader.eval: 1\n");
  EXPECT_THAT(line.ignored,
              ElementsAre("Ignoring argument: 'notes.txt'", "Ignoring argument: 'qvproj'"));
}

TEST(CommandLine, NoArgumentsSetNothing) {
  const QVCommandLine line = ReadCommandLine(kSharingKeys, {});
  EXPECT_EQ(line.properties, "");
  EXPECT_THAT(line.projects, IsEmpty());
  EXPECT_THAT(line.ignored, IsEmpty());
}

// What a start that finds the program running hands over (the files) and
// what it says the instance does not take (the options, as written), read
// as a first start reads them.
TEST(CommandLine, FilesAreToldFromOptionsAndTheirValues) {
  const std::vector<std::string> keys = {"general.debug", "general.autosaveload.path",
                                         "general.ui.scale"};
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    std::vector<std::string> files;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"an option before the file",
       {"--general.debug=true", "a.qvproj"},
       {"a.qvproj"},
       {"--general.debug=true"}},
      {"options only",
       {"--general.debug=true", "--general.ui.scale:2"},
       {},
       {"--general.debug=true", "--general.ui.scale:2"}},
      {"a value in the next argument is no file",
       {"--general.autosaveload.path", "a.qvproj", "b.qvproj"},
       {"b.qvproj"},
       {"--general.autosaveload.path a.qvproj"}},
      {"files that are not projects", {"x.png", "notes.txt"}, {"x.png", "notes.txt"}, {}},
      {"an unknown option", {"--nokey=1", "a.qvproj"}, {"a.qvproj"}, {"--nokey=1"}},
      {"an ambiguous option", {"--general=1"}, {}, {"--general=1"}},
      {"a short option", {"-x", "a.qvproj"}, {"a.qvproj"}, {"-x"}},
      {"the value missing at the end",
       {"a.qvproj", "--general.ui.scale"},
       {"a.qvproj"},
       {"--general.ui.scale"}},
      {"an empty argument", {"", "a.qvproj"}, {"a.qvproj"}, {}},
      {"names after \"--\"",
       {"--general.debug=true", "--", "--odd.qvproj"},
       {"--odd.qvproj"},
       {"--general.debug=true"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QVCommandLine line = ReadCommandLine(keys, c.arguments);
    EXPECT_EQ(line.files, c.files);
    EXPECT_EQ(line.options, c.options);
  }
}

// The keys are the preferences': the program's own start options among
// them are options, not files, for every start.
TEST(CommandLine, PreferenceKeysAreThePreferencesKeys) {
  const std::vector<std::string> keys = PreferenceKeys();
  EXPECT_THAT(keys, ::testing::IsSupersetOf({"general.debug", "general.ui.scale", "shader.eval"}));
  const QVCommandLine line = ReadCommandLine(
      keys, {"--general.renderer.noprobe=true", "--general.debug", "true", "P.qvproj"});
  EXPECT_THAT(line.files, ElementsAre("P.qvproj"));
  EXPECT_THAT(line.options, ElementsAre("--general.renderer.noprobe=true", "--general.debug true"));
  EXPECT_EQ(line.properties, "general.debug: true\n");
}

} // namespace
