#include "QVHandOff.h"

#include "qvtest_AllocationCounter.h"
#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"
#include "qvtest_SilentInstance.h"
#include "qvtest_Wait.h"

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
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

// The lock file names the process that holds the lock, as the start that
// finds it held tells the user; a name the file does not hold whole is none.
TEST(QVHandOff, TheLockFileNamesItsHolder) {
  const std::string folder = QVHandOff::RuntimeFolder("QuorvaneTest");
  const std::string path = QVHandOff::LockPath(folder, "QuorvaneTest");
  // A longer name of an earlier holder is written over whole.
  qvtest::WriteFile(path, "4194303-18446744073709551615\n");
  {
    qvtest::SilentInstance holder(folder, "QuorvaneTest", false);
    ASSERT_TRUE(holder.Started());
    EXPECT_EQ(QVHandOff::LockHolder(path), holder.Pid());
    EXPECT_EQ(qvtest::ReadFile(path).find("18446744073709551615"), std::string::npos);
    EXPECT_FALSE(QVHandOff::TakeInstanceLock(path));
    EXPECT_EQ(QVHandOff::LockHolder(path), holder.Pid()) << "a start that failed names no one";
  }

  const struct {
    const char *name;
    std::string text;
    std::int64_t pid;
  } cases[] = {
      {"a name", "123-45\n", 123},
      {"empty", "", 0},
      {"not yet ended", "123-45", 0},
      {"not a name", "abc\n", 0},
      {"no process", "0-45\n", 0},
      {"signed", "-123-45\n", 0},
      {"past a process id", "99999999999-45\n", 0},
      {"longer than a name", std::string(60, '1') + "-45\n", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::WriteFile(path, c.text);
    EXPECT_EQ(QVHandOff::LockHolder(path), c.pid);
  }
  // Followed no further than the file itself.
  const std::string named = folder + "named";
  qvtest::WriteFile(named, "123-45\n");
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(QVHandOff::LockHolder(path), 0) << "no file";
  ASSERT_EQ(symlink(named.c_str(), path.c_str()), 0);
  EXPECT_EQ(QVHandOff::LockHolder(path), 0) << "a link";
}

// Arrive in a child process, so that a lock this start takes goes with it:
// what it returned, and the child's id.
struct ChildArrival {
  QVHandOff::Arrival arrival;
  pid_t pid = -1;
  bool ended = false;
};

class ArrivingStart {
public:
  ArrivingStart(const std::string &folder, const std::string &file) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const QVHandOff::Arrival arrival =
          QVHandOff::Arrive(folder, "QuorvaneTest", {file}, qvtest::kWaitLimitMs);
      const std::string report = std::to_string(static_cast<int>(arrival.outcome)) + "\n" +
                                 std::to_string(arrival.holder) + "\n" + arrival.message;
      (void)!write(fds[1], report.data(), report.size());
      _exit(0);
    }
    close(fds[1]);
    read_ = fds[0];
  }
  ~ArrivingStart() {
    if (read_ >= 0)
      close(read_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // What the start returned, once it has ended.
  ChildArrival Wait() {
    ChildArrival result;
    result.pid = pid_;
    std::string report;
    char buffer[512];
    for (ssize_t n; read_ >= 0 && (n = read(read_, buffer, sizeof(buffer))) > 0;)
      report.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    result.ended = pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status);
    pid_ = -1;
    const std::size_t first = report.find('\n');
    const std::size_t second = report.find('\n', first + 1);
    if (first == std::string::npos || second == std::string::npos)
      return result;
    result.arrival.outcome =
        static_cast<QVHandOff::Arrival::Outcome>(std::stoi(report.substr(0, first)));
    result.arrival.holder = std::stoll(report.substr(first + 1, second - first - 1));
    result.arrival.message = report.substr(second + 1);
    return result;
  }

private:
  pid_t pid_ = -1;
  int read_ = -1;
};

// A start that finds no holder runs as the instance and names itself in
// the lock file; one whose holder stops answering and then ends (a killed
// instance, torn down a moment after) runs in its place.
TEST(QVHandOff, AStartRunsAsTheInstanceWhenTheLockIsFreeOrItsHolderEnds) {
  const std::string folder = QVHandOff::RuntimeFolder("QuorvaneTest");
  const std::string lock = QVHandOff::LockPath(folder, "QuorvaneTest");
  {
    ArrivingStart start(folder, "/a.frag");
    const ChildArrival done = start.Wait();
    ASSERT_TRUE(done.ended);
    EXPECT_EQ(done.arrival.outcome, QVHandOff::Arrival::Outcome::FIRST);
    EXPECT_EQ(done.arrival.holder, 0);
    EXPECT_EQ(done.arrival.message, "");
    EXPECT_EQ(QVHandOff::LockHolder(lock), done.pid);
  }

  qvtest::SilentInstance holder(folder, "QuorvaneTest");
  ASSERT_TRUE(holder.Started());
  ArrivingStart start(folder, "/b.frag");
  // The start has handed its file over and waits; nothing answers, and the
  // holder goes.
  EXPECT_EQ(holder.NextDatagram(), "/b.frag");
  holder.End();
  const ChildArrival done = start.Wait();
  ASSERT_TRUE(done.ended);
  EXPECT_EQ(done.arrival.outcome, QVHandOff::Arrival::Outcome::FIRST);
  EXPECT_EQ(done.arrival.holder, holder.Pid());
  EXPECT_EQ(done.arrival.message,
            Poco::format("QuorvaneTest (process %d) ended while this start waited for it; this "
                         "start runs in its place.",
                         static_cast<int>(holder.Pid())));
  EXPECT_EQ(QVHandOff::LockHolder(lock), done.pid);
}

// The files a start leaves in the runtime folder: none of its own.
std::vector<std::string> FolderEntries(const std::string &folder) {
  std::vector<std::string> names;
  Poco::File(folder).list(names);
  std::sort(names.begin(), names.end());
  return names;
}

// An instance that takes datagrams on a thread of the test, as its main
// loop does, until `count` have come or the start has returned.
class ReceivingInstance {
public:
  ReceivingInstance(QVHandOff &receiver, std::size_t count)
      : thread_([this, &receiver, count] {
          while (!done_.load() && received_.size() < count) {
            if (auto text = receiver.Receive())
              received_.push_back(*text);
            else
              usleep(1000);
          }
        }) {}
  ~ReceivingInstance() { Stop(); }
  // What it took, once the start has returned.
  std::vector<std::string> Stop() {
    done_.store(true);
    if (thread_.joinable())
      thread_.join();
    return received_;
  }

private:
  std::atomic<bool> done_{false};
  std::vector<std::string> received_;
  std::thread thread_;
};

// The running instance answers a start: each file handed over, or with
// none the answer alone; the start names the instance when it has nothing
// to hand over. An empty name is no file.
TEST(QVHandOff, AnInstanceThatAnswersTakesWhatIsHandedOver) {
  const std::string folder = QVHandOff::RuntimeFolder("QuorvaneTest");
  qvtest::SilentInstance holder(folder, "QuorvaneTest", false);
  ASSERT_TRUE(holder.Started());
  QVHandOff receiver;
  ASSERT_TRUE(receiver.Listen(QVHandOff::SocketPath(folder, "QuorvaneTest")));
  const std::vector<std::string> before = FolderEntries(folder);
  const std::string running =
      Poco::format("QuorvaneTest is already running (process %d).", static_cast<int>(holder.Pid()));
  const std::string here = Poco::Path::current();

  const struct {
    const char *name;
    std::vector<std::string> files;
    QVHandOff::Arrival::Outcome outcome;
    std::vector<std::string> received;
    std::string message;
  } cases[] = {
      {"a relative path",
       {"shaders/demo.frag"},
       QVHandOff::Arrival::Outcome::HANDED_OVER,
       {here + "shaders/demo.frag"},
       ""},
      {"two files, in order",
       {"/b.qvproj", "a.qvproj"},
       QVHandOff::Arrival::Outcome::HANDED_OVER,
       {"/b.qvproj", here + "a.qvproj"},
       ""},
      {"a name that begins as an option does",
       {"--odd.qvproj"},
       QVHandOff::Arrival::Outcome::HANDED_OVER,
       {here + "--odd.qvproj"},
       ""},
      {"the same file twice, answered twice",
       {"/same.qvproj", "/same.qvproj"},
       QVHandOff::Arrival::Outcome::HANDED_OVER,
       {"/same.qvproj", "/same.qvproj"},
       ""},
      {"an empty name beside a file",
       {"", "/c.qvproj"},
       QVHandOff::Arrival::Outcome::HANDED_OVER,
       {"/c.qvproj"},
       ""},
      {"nothing", {}, QVHandOff::Arrival::Outcome::ANSWERED, {""}, running},
      {"an empty name alone", {""}, QVHandOff::Arrival::Outcome::ANSWERED, {""}, running},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ReceivingInstance instance(receiver, c.received.size());
    const QVHandOff::Arrival arrival =
        QVHandOff::Arrive(folder, "QuorvaneTest", c.files, qvtest::kWaitLimitMs);
    EXPECT_EQ(instance.Stop(), c.received);
    EXPECT_EQ(arrival.outcome, c.outcome);
    EXPECT_EQ(arrival.holder, holder.Pid());
    EXPECT_EQ(arrival.message, c.message);
    EXPECT_EQ(FolderEntries(folder), before);
  }
}

// A folder made for a test and removed with what it holds when it ends.
struct ScopedFolder {
  explicit ScopedFolder(const std::string &path) : path(path) {
    Poco::File(path).createDirectories();
  }
  ~ScopedFolder() {
    if (Poco::File(path).exists())
      Poco::File(path).remove(true);
  }
  std::string path;
};

// The start's answer socket fits wherever the instance's own socket does:
// at the longest runtime folder whose instance socket fits, a start is
// answered, with or without a file; one folder longer the instance cannot
// listen, and a start says why without naming a file that is none.
TEST(QVHandOff, AStartIsAnsweredWhereverTheInstancesSocketFits) {
  const std::string base = QVHandOff::RuntimeFolder("QuorvaneTest");
  // A socket path holds at most this many bytes before its ending zero.
  constexpr std::size_t kLongestSocketPath = sizeof(sockaddr_un{}.sun_path) - 1;
  const std::size_t room = kLongestSocketPath - std::string("QuorvaneTest.sock").size();
  ASSERT_LT(base.size() + 1, room);
  const std::string longest = base + std::string(room - base.size() - 1, 'r') + "/";
  const std::string tooLong = base + std::string(room - base.size(), 'r') + "/";
  ASSERT_EQ(QVHandOff::SocketPath(longest, "QuorvaneTest").size(), kLongestSocketPath);

  const struct {
    const char *name;
    std::string folder;
    std::vector<std::string> files;
    QVHandOff::Arrival::Outcome outcome;
    std::string message;
  } cases[] = {
      {"the longest folder, a file",
       longest,
       {"/long/way.qvproj"},
       QVHandOff::Arrival::Outcome::HANDED_OVER,
       ""},
      {"the longest folder, nothing",
       longest,
       {},
       QVHandOff::Arrival::Outcome::ANSWERED,
       "QuorvaneTest is already running (process %d)."},
      {"one longer, a file",
       tooLong,
       {"/long/way.qvproj"},
       QVHandOff::Arrival::Outcome::NOT_TAKEN,
       "QuorvaneTest is already running (process %d); '/long/way.qvproj' was not handed over: "
       "its socket path is too long."},
      {"one longer, nothing",
       tooLong,
       {},
       QVHandOff::Arrival::Outcome::NOT_TAKEN,
       "QuorvaneTest is already running (process %d) but cannot be asked whether it answers: its "
       "socket path is too long."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedFolder folder(c.folder);
    qvtest::SilentInstance holder(c.folder, "QuorvaneTest", false);
    ASSERT_TRUE(holder.Started());
    QVHandOff receiver;
    const bool listening = receiver.Listen(QVHandOff::SocketPath(c.folder, "QuorvaneTest"));
    EXPECT_EQ(listening, c.folder == longest);
    ReceivingInstance instance(receiver, 1);
    // A start that cannot hand over waits only for the holder to go.
    const QVHandOff::Arrival arrival = QVHandOff::Arrive(
        c.folder, "QuorvaneTest", c.files, c.folder == longest ? qvtest::kWaitLimitMs : 100);
    EXPECT_EQ(instance.Stop().size(), listening ? 1u : 0u);
    EXPECT_EQ(arrival.outcome, c.outcome);
    EXPECT_EQ(arrival.message, c.message.empty()
                                   ? std::string()
                                   : Poco::format(c.message, static_cast<int>(holder.Pid())));
  }
}

// A live holder that does not answer in time (its window held by a long
// frame) is named, and nothing is taken: what it reads later is dropped,
// since the start has told its user so. A file too long to hand over is not
// sent at all. A holder whose socket file was removed is said to have none,
// not to be slow.
TEST(QVHandOff, AHolderThatDoesNotAnswerInTimeIsNamedAndTakesNothing) {
  const std::string folder = QVHandOff::RuntimeFolder("QuorvaneTest");
  const std::string socket = QVHandOff::SocketPath(folder, "QuorvaneTest");
  const std::string longPath = "/" + std::string(QVHandOff::kMaxDatagram, 'a');
  const std::string slow = "a long frame may be holding its window, or it is still starting.";
  const std::string tooLong =
      "'" + longPath + "' was not handed over: longer than the 255 bytes a hand-over takes.";
  const struct {
    const char *name;
    std::vector<std::string> files;
    bool socketRemoved;
    std::vector<std::string> sent;
    std::string said;
  } cases[] = {
      {"a file",
       {"/x.frag"},
       false,
       {"/x.frag"},
       " but did not take '/x.frag' within 0.1 s: " + slow},
      {"two files",
       {"/x.frag", "/y.frag"},
       false,
       {"/x.frag", "/y.frag"},
       " but did not take '/x.frag' and '/y.frag' within 0.1 s: " + slow +
           " Nothing was handed over."},
      {"nothing", {}, false, {""}, " but did not answer within 0.1 s: " + slow},
      {"a path too long", {longPath}, false, {}, ". " + tooLong},
      {"a path too long beside one that fits",
       {longPath, "/x.frag"},
       false,
       {"/x.frag"},
       " but did not take '/x.frag' within 0.1 s: " + slow + " " + tooLong},
      {"a file, the socket removed",
       {"/x.frag"},
       true,
       {},
       " but has no hand-off socket: '/x.frag' was not handed over. It makes one once it is up, "
       "and again when it finds it removed; start again in a moment."},
      {"nothing, the socket removed",
       {},
       true,
       {},
       " but has no hand-off socket. It makes one once it is up"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::SilentInstance holder(folder, "QuorvaneTest");
    ASSERT_TRUE(holder.Started());
    if (c.socketRemoved) {
      ASSERT_EQ(unlink(socket.c_str()), 0);
    }
    const QVHandOff::Arrival arrival = QVHandOff::Arrive(folder, "QuorvaneTest", c.files, 100);
    EXPECT_EQ(arrival.outcome, QVHandOff::Arrival::Outcome::NOT_TAKEN);
    EXPECT_EQ(arrival.holder, holder.Pid());
    EXPECT_THAT(arrival.message,
                ::testing::HasSubstr(Poco::format("QuorvaneTest is already running (process %d)",
                                                  static_cast<int>(holder.Pid())) +
                                     c.said));
    // Sent before the start returned, if at all.
    for (const std::string &sent : c.sent)
      EXPECT_EQ(holder.NextDatagram(0), sent);
    EXPECT_EQ(holder.NextDatagram(0), std::nullopt);
  }

  // The instance's own receiver, read only after the start has given up.
  qvtest::SilentInstance holder(folder, "QuorvaneTest", false);
  ASSERT_TRUE(holder.Started());
  QVHandOff receiver;
  ASSERT_TRUE(receiver.Listen(QVHandOff::SocketPath(folder, "QuorvaneTest")));
  const std::vector<std::string> before = FolderEntries(folder);
  qvtest::LogCapture::Get().Clear();
  EXPECT_EQ(QVHandOff::Arrive(folder, "QuorvaneTest", {"/late.frag"}, 100).outcome,
            QVHandOff::Arrival::Outcome::NOT_TAKEN);
  EXPECT_EQ(FolderEntries(folder), before) << "the start takes its answer socket along";
  EXPECT_EQ(receiver.Receive(), std::nullopt);
  EXPECT_TRUE(Logged("Ignoring hand-off of '/late.frag': its sender no longer waits"));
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

// An instance whose socket file is removed while it runs (a cleaner of the
// runtime folder) binds a new one at its next look, so the next start
// reaches it; what reached the old one before is still read. Until then a
// start says the instance has no socket.
TEST(QVHandOff, AnInstanceWhoseSocketIsRemovedMakesItAgain) {
  const std::string folder = QVHandOff::RuntimeFolder("QuorvaneTest");
  const std::string path = QVHandOff::SocketPath(folder, "QuorvaneTest");
  qvtest::SilentInstance holder(folder, "QuorvaneTest", false);
  ASSERT_TRUE(holder.Started());
  QVHandOff receiver;
  ASSERT_TRUE(receiver.Listen(path));
  ASSERT_TRUE(QVHandOff::Send("/before.qvproj", path));
  ASSERT_EQ(unlink(path.c_str()), 0);
  qvtest::LogCapture::Get().Clear();

  const QVHandOff::Arrival lost = QVHandOff::Arrive(folder, "QuorvaneTest", {"/lost.qvproj"}, 100);
  EXPECT_EQ(lost.outcome, QVHandOff::Arrival::Outcome::NOT_TAKEN);
  EXPECT_THAT(lost.message,
              ::testing::HasSubstr(Poco::format("QuorvaneTest is already running (process %d) but "
                                                "has no hand-off socket: '/lost.qvproj' was not "
                                                "handed over.",
                                                static_cast<int>(holder.Pid()))));

  // The instance's next look is due: its first read makes the socket again
  // and takes what waited in the old one.
  std::this_thread::sleep_for(std::chrono::milliseconds(QVHandOff::kSocketCheckMilliseconds));
  EXPECT_EQ(receiver.Receive(), "/before.qvproj");
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(Logged("The hand-off socket '" + path + "' was removed; made it again"));

  ReceivingInstance instance(receiver, 1);
  const QVHandOff::Arrival again =
      QVHandOff::Arrive(folder, "QuorvaneTest", {"/again.qvproj"}, qvtest::kWaitLimitMs);
  EXPECT_EQ(instance.Stop(), std::vector<std::string>{"/again.qvproj"});
  EXPECT_EQ(again.outcome, QVHandOff::Arrival::Outcome::HANDED_OVER);

  // A pass of the main loop that finds nothing waiting, its look at the
  // socket file included, allocates nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(QVHandOff::kSocketCheckMilliseconds));
  std::uint64_t allocations = 0;
  bool nothing = false;
  {
    qvtest::AllocationCounter counter;
    nothing = !receiver.Receive().has_value();
    allocations = counter.Count();
  }
  EXPECT_TRUE(nothing);
  EXPECT_EQ(allocations, 0u);
}

} // namespace
