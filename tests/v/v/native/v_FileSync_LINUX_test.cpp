#include "v/native/v_FileSync_LINUX.h"

#include "qvtest_Env.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;

std::vector<std::string> Names(const std::string &folder) {
  std::vector<std::string> names;
  for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
    names.push_back(it.name());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat Stat(const std::string &path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

// Folders flush; a missing one, or a file, says why.
TEST(FileSync, FoldersFlushAndFailuresSayWhy) {
  qvtest::TempHome home;
  const std::string file = home.Path() + "app.cfg";
  qvtest::WriteFile(file, "general.debug: true\r\n");
  const struct {
    const char *what;
    std::string path;
    bool ok;
  } cases[] = {
      {"a folder", home.Path(), true},
      {"the working folder", "", true},
      {"a missing folder", home.Path() + "missing/", false},
      {"a file taken for a folder", file, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error = "untouched";
    EXPECT_EQ(v::native::SyncFolder(c.path, &error), c.ok);
    EXPECT_EQ(error, c.ok ? "untouched" : error);
    if (!c.ok) {
      EXPECT_EQ(error.rfind("cannot open", 0), 0u) << error;
    }
  }
}

// A replaced file is still the file its user made: its mode (a private file
// stays private), and its owner where the process may give it.
TEST(FileSync, AReplacedFileKeepsItsModeAndOwner) {
  qvtest::TempHome home;
  const bool superuser = geteuid() == 0;
  const struct {
    const char *what;
    mode_t mode;
    uid_t owner; // who owns the earlier file
  } cases[] = {
      {"private", 0600, geteuid()},
      {"executable and group-readable", 0750, geteuid()},
      {"read-only for the group, set-group-id", 02640, geteuid()},
      {"another user's", 0640, superuser ? 65534u : geteuid()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = home.Path() + "project.qvproj";
    qvtest::WriteFile(file, "earlier");
    ASSERT_EQ(chown(file.c_str(), c.owner, c.owner == geteuid() ? getegid() : c.owner), 0);
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    std::string error;
    ASSERT_TRUE(v::native::ReplaceFile(file, "new content", &error)) << error;
    EXPECT_EQ(qvtest::ReadFile(file), "new content");
    const struct stat info = Stat(file);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(info.st_uid, c.owner);
    unlink(file.c_str());
  }

  // A new file gets what the user's mask leaves of read and write for all.
  const mode_t mask = umask(027);
  const std::string fresh = home.Path() + "fresh.qvproj";
  std::string error;
  const bool made = v::native::ReplaceFile(fresh, "first", &error);
  umask(mask);
  ASSERT_TRUE(made) << error;
  EXPECT_EQ(Stat(fresh).st_mode & 07777, 0640u);
  EXPECT_EQ(qvtest::ReadFile(fresh), "first");
}

// The new bytes go to a file of a random name beside the target, made there
// by this call (so never one that someone put there before, a link to
// another file say) and gone afterwards, whether the replacing worked or
// not.
TEST(FileSync, TheBytesGoThroughAFileOfARandomNameBesideTheTarget) {
  qvtest::TempHome home;
  const std::string folder = home.Path() + "work/";
  Poco::File(folder).createDirectories();
  const std::string target = folder + "scene.qvproj";
  qvtest::WriteFile(target, "earlier");

  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
  for (const char *bytes : {"one", "two"}) {
    std::string error;
    ASSERT_TRUE(v::native::ReplaceFile(target, bytes, &error)) << error;
    EXPECT_EQ(qvtest::ReadFile(target), bytes);
  }
  std::vector<std::string> created;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char *at = buffer; at < buffer + n;) {
      const auto *event = reinterpret_cast<const inotify_event *>(at);
      created.push_back(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  ASSERT_EQ(created.size(), 2u);
  for (const std::string &name : created) {
    EXPECT_EQ(name.rfind(".scene.qvproj.", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string(".scene.qvproj.").size() + 6) << name;
  }
  EXPECT_NE(created[0], created[1]);
  EXPECT_THAT(Names(folder), ElementsAre("scene.qvproj"));

  // Failures part-way: nothing of the attempt is left, the earlier file
  // stays as it was.
  Poco::File(folder + "folder.qvproj").createDirectories();
  const struct {
    const char *what;
    std::string target;
    std::function<bool(const std::string &, std::string &)> replace;
    const char *why;
  } failures[] = {
      {"the target is a folder", folder + "folder.qvproj",
       [](const std::string &path, std::string &error) {
         return v::native::ReplaceFile(path, "x", &error);
       },
       "cannot rename over it"},
      {"the folder is missing", folder + "missing/x.qvproj",
       [](const std::string &path, std::string &error) {
         return v::native::ReplaceFile(path, "x", &error);
       },
       "cannot create a file beside it"},
      {"the disk takes no more", target,
       [](const std::string &path, std::string &error) {
         qvtest::FileSizeLimit limit(4);
         return limit.Ok() && v::native::ReplaceFile(path, "longer than four", &error);
       },
       "cannot write"},
  };
  for (const auto &f : failures) {
    SCOPED_TRACE(f.what);
    std::string error;
    EXPECT_FALSE(f.replace(f.target, error));
    EXPECT_EQ(error.rfind(f.why, 0), 0u) << error;
  }
  EXPECT_EQ(qvtest::ReadFile(target), "two");
  EXPECT_THAT(Names(folder), ElementsAre("folder.qvproj", "scene.qvproj"));
}

} // namespace
