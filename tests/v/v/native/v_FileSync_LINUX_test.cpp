#include "v/native/v_FileSync_LINUX.h"

#include "qvtest_Env.h"

#include <Poco/File.h>
#include <Poco/FileStream.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Files and folders flush; a missing one, or the wrong kind, says why.
TEST(FileSync, FilesAndFoldersFlushAndFailuresSayWhy) {
  qvtest::TempHome home;
  const std::string file = home.Path() + "app.cfg";
  {
    Poco::FileOutputStream out(file);
    out << "general.debug: true\r\n";
  }
  struct Case {
    const char *what;
    bool folder;
    std::string path;
    bool ok;
    const char *why;
  } cases[] = {
      {"a file", false, file, true, ""},
      {"a folder", true, home.Path(), true, ""},
      {"a missing file", false, home.Path() + "missing.cfg", false, "cannot open"},
      {"a missing folder", true, home.Path() + "missing/", false, "cannot open"},
      {"a file taken for a folder", true, file, false, "cannot open"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error = "untouched";
    const bool ok =
        c.folder ? v::native::SyncFolder(c.path, &error) : v::native::SyncFile(c.path, &error);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(error, "untouched");
    } else {
      EXPECT_EQ(error.rfind(c.why, 0), 0u) << error;
    }
  }
}

} // namespace
