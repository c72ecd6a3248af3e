#include "QVHandOff.h"

#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <cstring>
#include <functional>
#include <string>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

bool Logged(const std::string &text) {
  return qvtest::LogCapture::Get().Contains(text);
}

sockaddr_un Address(const std::string &path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof(address.sun_path) - 1));
  return address;
}

// Sends raw bytes to the socket as `uid` (a child process that gives up
// this user first; only the superuser can). The child's answer: 0 sent,
// 1 refused by the system, 2 could not become that user.
int SendAs(uid_t uid, const std::string &path, const std::string &bytes) {
  const sockaddr_un address = Address(path);
  const pid_t child = fork();
  if (child == 0) {
    // Only system calls between fork and _exit: the parent's other threads
    // may hold locks the child would wait on for ever.
    if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
        setresuid(uid, uid, uid) != 0)
      _exit(2);
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    const ssize_t sent = sendto(fd, bytes.data(), bytes.size(), 0,
                                reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    _exit(sent == static_cast<ssize_t>(bytes.size()) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without a runtime folder, the instance's folder in /tmp is taken only
// when it is this user's private folder: one that someone else put there
// first could be read or answered by them.
TEST(QVHandOff, WithoutARuntimeFolderAPrivateFolderInTmpIsUsed) {
  EXPECT_EQ(QVHandOff::RuntimeFolder("QuorvaneTest"),
            Poco::Path(std::getenv("XDG_RUNTIME_DIR")).makeDirectory().toString());

  qvtest::ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", std::nullopt);
  const std::string name = Poco::format("QuorvaneTest%d", static_cast<int>(getpid()));
  const std::string folder = Poco::format("/tmp/%s-%u", name, static_cast<unsigned>(getuid()));
  const std::string elsewhere = folder + "-elsewhere";
  const auto clean = [&] {
    for (const std::string &path : {folder, elsewhere}) {
      struct stat info {};
      if (lstat(path.c_str(), &info) == 0)
        S_ISDIR(info.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
    }
  };
  clean();

  const struct {
    const char *name;
    std::function<void()> prepare;
    bool taken;
  } cases[] = {
      {"made here", [] {}, true},
      {"already there and private", [&] { mkdir(folder.c_str(), 0700); }, true},
      {"open to others",
       [&] {
         mkdir(folder.c_str(), 0700);
         chmod(folder.c_str(), 0755);
       },
       false},
      {"a link to a private folder",
       [&] {
         mkdir(elsewhere.c_str(), 0700);
         ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
       },
       false},
      {"a file", [&] { qvtest::WriteFile(folder, ""); }, false},
      {"another user's",
       [&] {
         mkdir(folder.c_str(), 0700);
         // Only the superuser can give it away; for others it stays theirs.
         (void)lchown(folder.c_str(), kNobody, kNobody);
       },
       getuid() != 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::LogCapture::Get().Clear();
    c.prepare();
    const std::string taken = QVHandOff::RuntimeFolder(name);
    if (c.taken) {
      EXPECT_EQ(taken, folder + "/");
      struct stat info {};
      ASSERT_EQ(lstat(folder.c_str(), &info), 0);
      EXPECT_TRUE(S_ISDIR(info.st_mode));
      EXPECT_EQ(info.st_mode & 0777, 0700u);
    } else {
      EXPECT_EQ(taken, "");
      EXPECT_TRUE(Logged("The runtime folder '" + folder + "' is not this user's private folder"));
    }
    clean();
  }
}

TEST(QVHandOff, TheLockIsHeldByOneOpenerAtATime) {
  const std::string folder = QVHandOff::RuntimeFolder("QuorvaneTest");
  const std::string path = QVHandOff::LockPath(folder, "QuorvaneTest");
  EXPECT_EQ(path, folder + "QuorvaneTest.lock");
  EXPECT_TRUE(QVHandOff::TakeInstanceLock(path));
  EXPECT_FALSE(QVHandOff::TakeInstanceLock(path));
}

class HandOffSocket : public ::testing::Test {
protected:
  void SetUp() override {
    qvtest::LogCapture::Get().Clear();
    // The test process's own runtime folder: parallel tests do not meet.
    path = QVHandOff::SocketPath(QVHandOff::RuntimeFolder("QuorvaneTest"), "QuorvaneTest");
    ASSERT_TRUE(receiver.Listen(path));
  }
  std::optional<std::string> ReceiveSoon() {
    for (int i = 0; i < 100; ++i) {
      if (auto text = receiver.Receive())
        return text;
      usleep(10000);
    }
    return std::nullopt;
  }
  std::string path;
  QVHandOff receiver;
};

TEST_F(HandOffSocket, RelativePathsArriveAbsoluteAndEmptyDatagramsAsEmptyPaths) {
  EXPECT_FALSE(receiver.Receive().has_value()); // nothing waiting: no block
  ASSERT_TRUE(QVHandOff::Send("shaders/demo.qvproj", path));
  EXPECT_EQ(ReceiveSoon(), Poco::Path::current() + "shaders/demo.qvproj");
  ASSERT_TRUE(QVHandOff::Send("/abs/x.qvproj", path));
  EXPECT_EQ(ReceiveSoon(), "/abs/x.qvproj");
  ASSERT_TRUE(QVHandOff::Send("", path));
  EXPECT_EQ(ReceiveSoon(), "");
}

TEST_F(HandOffSocket, ASecondListenKeepsTheFirst) {
  EXPECT_FALSE(receiver.Listen(path + "2"));
  EXPECT_TRUE(Logged("already listening at '" + path + "'"));
  ASSERT_TRUE(QVHandOff::Send("/still/here.qvproj", path));
  EXPECT_EQ(ReceiveSoon(), "/still/here.qvproj");
}

TEST_F(HandOffSocket, OverlongDatagramsAreDroppedNotCut) {
  ASSERT_TRUE(QVHandOff::Send("/" + std::string(300, 'a'), path));
  const std::string exact = "/" + std::string(254, 'b');
  ASSERT_TRUE(QVHandOff::Send(exact, path));
  // The long one is dropped (and logged); the next one arrives whole.
  EXPECT_EQ(receiver.Receive(), std::nullopt);
  EXPECT_TRUE(Logged("Ignoring hand-off of 301 bytes (at most 255)"));
  EXPECT_EQ(ReceiveSoon(), exact);
}

TEST_F(HandOffSocket, OnlyThisUserReachesTheSocket) {
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  if (getuid() != 0)
    GTEST_SKIP() << "only the superuser can send as another user";

  // The socket file keeps others out; the folder around it does too, where
  // the system made it.
  EXPECT_EQ(SendAs(kNobody, path, "/not/through/the/file.qvproj"), 1);
  // Were the file open to all, the receiver still takes this user's only.
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(Poco::Path(path).parent().toString().c_str(), 0755), 0);
  EXPECT_EQ(SendAs(kNobody, path, "/from/another/user.qvproj"), 0);
  ASSERT_TRUE(QVHandOff::Send("/from/this/user.qvproj", path));
  EXPECT_EQ(ReceiveSoon(), "/from/this/user.qvproj");
  EXPECT_TRUE(Logged(Poco::format("Ignoring hand-off from user %u", kNobody)));
  EXPECT_EQ(receiver.Receive(), std::nullopt);
}

TEST(QVHandOff, ASocketLeftByAnEndedInstanceIsReplacedAndNothingElse) {
  const std::string folder = QVHandOff::RuntimeFolder("QuorvaneTest");
  const std::string stale = QVHandOff::SocketPath(folder, "QuorvaneStale");
  {
    const sockaddr_un address = Address(stale);
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    close(fd); // the file stays, as after a crash
  }
  EXPECT_FALSE(QVHandOff::Send("/to/nobody.qvproj", stale));
  {
    QVHandOff receiver;
    ASSERT_TRUE(receiver.Listen(stale));
    ASSERT_TRUE(QVHandOff::Send("/after/restart.qvproj", stale));
    EXPECT_EQ(receiver.Receive(), "/after/restart.qvproj");
  }
  EXPECT_FALSE(Poco::File(stale).exists()) << "a receiver takes its socket file along";

  const std::string file = QVHandOff::SocketPath(folder, "QuorvaneFile");
  qvtest::WriteFile(file, "kept");
  qvtest::LogCapture::Get().Clear();
  QVHandOff receiver;
  EXPECT_FALSE(receiver.Listen(file));
  EXPECT_TRUE(Logged("Cannot listen for other instances at '" + file + "'"));
  EXPECT_EQ(qvtest::ReadFile(file), "kept");
  EXPECT_FALSE(receiver.Listen(folder + std::string(120, 'x')));
  EXPECT_FALSE(QVHandOff::Send("/x", folder + std::string(120, 'x')));
}

} // namespace
