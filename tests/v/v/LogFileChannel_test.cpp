/*
 * Runs a Poco log channel that writes to two files in turn, and checks the bytes it leaves on disk
 * in a temporary home. A message goes to the current file while that file is below the rotation
 * size; once the size is reached, the next message empties the other file and continues there.
 * Opening resumes the more recently written file and appends to it. Calling open explicitly
 * reports a failure as an exception, while logging opens the file when needed and drops the
 * message if that fails.
 */
#include "v/v_LogFileChannel.h"

#include "qvtest_Env.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/Message.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class LogFileChannelTest : public ::testing::Test {
protected:
  // Must stay ahead of the two paths, whose initialisers call it. File names are appended to
  // Path() directly, so it has to end in a separator.
  qvtest::TempHome home;
  std::string primary = home.Path() + "app.log";
  std::string secondary = home.Path() + "app.log.0";

  // Returns a channel that is not open yet. The AutoPtr takes over the reference that new creates,
  // so no release is needed.
  Poco::AutoPtr<v::LogFileChannel> Make(const std::string &rotation = "256 K") {
    Poco::AutoPtr<v::LogFileChannel> channel(new v::LogFileChannel(primary));
    channel->setProperty("rotation", rotation);
    return channel;
  }
  // Calls the channel directly, with no logger or formatter between. The text alone reaches the
  // file; the source and priority do not appear there.
  static void Log(v::LogFileChannel &channel, const std::string &text) {
    channel.log(Poco::Message("v", text, Poco::Message::PRIO_INFORMATION));
  }
  static bool Exists(const std::string &path) { return fs::exists(path); }
};

TEST_F(LogFileChannelTest, LineFeedsBecomeCrLfAndEachMessageIsFlushed) {
  auto channel = Make();
  channel->open();
  // The inner line feed becomes CR LF, and another CR LF is added after the text.
  Log(*channel, "[10:00:00.000][I][v] first\nsecond");
  // Flushed per message: visible to another reader before close.
  EXPECT_EQ(qvtest::ReadFile(primary), "[10:00:00.000][I][v] first\r\nsecond\r\n");
  // An empty message still writes its line ending.
  Log(*channel, "");
  EXPECT_EQ(qvtest::ReadFile(primary), "[10:00:00.000][I][v] first\r\nsecond\r\n\r\n");
  EXPECT_FALSE(Exists(secondary));
}

TEST_F(LogFileChannelTest, RotatesOnlyOnceTheFileHasReachedTheSize) {
  const struct {
    // "256 K" means 256 * 1024 = 262144 bytes, so the cases are one byte short of the size and
    // exactly at it.
    std::size_t size;
    bool rotates;
  } cases[] = {{262143, false}, {262144, true}};
  for (const auto &c : cases) {
    const std::string full(c.size, 'x');
    qvtest::WriteFile(primary, full);
    qvtest::WriteFile(secondary, "old lines\r\n");
    // Opening picks the newer file, so the secondary is aged by an hour to make the channel start
    // on the full primary.
    fs::last_write_time(secondary, fs::last_write_time(primary) - std::chrono::hours(1));

    auto channel = Make("256 K");
    channel->open();
    Log(*channel, "a");
    if (c.rotates) {
      EXPECT_EQ(qvtest::ReadFile(primary), full) << c.size;
      EXPECT_EQ(qvtest::ReadFile(secondary), "a\r\n") << c.size << ": the other file starts empty";
      continue;
    }
    EXPECT_EQ(qvtest::ReadFile(primary), full + "a\r\n") << c.size;
    EXPECT_EQ(qvtest::ReadFile(secondary), "old lines\r\n") << c.size;

    // The previous message took the primary from 262143 to 262146 bytes, past the limit, so this
    // one goes to the secondary and its old lines are lost.
    Log(*channel, "b");
    EXPECT_EQ(qvtest::ReadFile(primary), full + "a\r\n") << c.size;
    EXPECT_EQ(qvtest::ReadFile(secondary), "b\r\n") << c.size << ": the other file starts empty";
    EXPECT_EQ(channel->GetCurrentPath(), secondary);
  }
}

TEST_F(LogFileChannelTest, FilesAlternate) {
  // A number without a unit is a size in bytes.
  auto channel = Make("12");
  // Each message is 6 bytes: two fill a file exactly to the rotation size.
  const struct {
    const char *text;
    std::string primary, secondary;
  } steps[] = {
      {"m1..", "m1..\r\n", ""},
      {"m2..", "m1..\r\nm2..\r\n", ""},
      {"m3..", "m1..\r\nm2..\r\n", "m3..\r\n"},
      {"m4..", "m1..\r\nm2..\r\n", "m3..\r\nm4..\r\n"},
      {"m5..", "m5..\r\n", "m3..\r\nm4..\r\n"},
      {"m6..", "m5..\r\nm6..\r\n", "m3..\r\nm4..\r\n"},
      {"m7..", "m5..\r\nm6..\r\n", "m7..\r\n"},
  };
  // The channel opens itself on the first message. By m3 the primary holds 12 bytes, so the
  // secondary takes over; by m5 the secondary is full too, and the primary is emptied and reused.
  for (const auto &step : steps) {
    Log(*channel, step.text);
    EXPECT_EQ(qvtest::ReadFile(primary), step.primary) << step.text;
    // The secondary does not exist until the first switch, so a missing file counts as empty.
    EXPECT_EQ(Exists(secondary) ? qvtest::ReadFile(secondary) : "", step.secondary) << step.text;
  }
}

TEST_F(LogFileChannelTest, OpensTheMostRecentlyWrittenFile) {
  enum Newer { kNone, kPrimary, kSecondary, kSame };
  const struct {
    const char *name;
    bool hasPrimary, hasSecondary;
    Newer newer;
    bool expectSecondary;
  } cases[] = {
      {"neither exists", false, false, kNone, false},
      {"only the primary", true, false, kNone, false},
      {"only the secondary", false, true, kNone, true},
      {"primary newer", true, true, kPrimary, false},
      {"secondary newer", true, true, kSecondary, true},
      {"same time", true, true, kSame, false},
  };
  for (const auto &c : cases) {
    // Clears what the last case left; removing a file that is not there is no error.
    fs::remove(primary);
    fs::remove(secondary);
    if (c.hasPrimary)
      qvtest::WriteFile(primary, "p\r\n");
    if (c.hasSecondary)
      qvtest::WriteFile(secondary, "s\r\n");
    if (c.hasPrimary && c.hasSecondary) {
      auto now = fs::file_time_type::clock::now();
      // Times are set explicitly, since two files written in quick succession could carry the same
      // one. With kSame both get the same time, and the primary wins.
      auto earlier = now - std::chrono::seconds(5);
      fs::last_write_time(primary, c.newer == kSecondary ? earlier : now);
      fs::last_write_time(secondary, c.newer == kPrimary ? earlier : now);
    }

    auto channel = Make();
    channel->open();
    const std::string &expected = c.expectSecondary ? secondary : primary;
    EXPECT_EQ(channel->GetCurrentPath(), expected) << c.name;
    Log(*channel, "new");
    // Opening must keep the old content, so the new line is expected after it. Where neither file
    // existed there is nothing before it.
    std::string before = c.expectSecondary ? "s\r\n" : (c.hasPrimary ? "p\r\n" : "");
    EXPECT_EQ(qvtest::ReadFile(expected), before + "new\r\n") << c.name << ": appended";
  }
}

TEST_F(LogFileChannelTest, OpenFailureRaisesAndLoggingDoesNot) {
  Poco::AutoPtr<v::LogFileChannel> channel(new v::LogFileChannel(home.Path() + "no/dir/app.log"));
  EXPECT_THROW(channel->open(), Poco::FileException);
  EXPECT_NO_THROW(Log(*channel, "dropped"));
  // After a failed open there is no current file, and the path reads as empty.
  EXPECT_EQ(channel->GetCurrentPath(), "");

  Poco::AutoPtr<v::LogFileChannel> unnamed(new v::LogFileChannel);
  EXPECT_THROW(unnamed->open(), Poco::FileException);
}

TEST_F(LogFileChannelTest, WriteFailureDropsTheMessageAndRecovers) {
  // Writes to this Linux device fail as if the disk were full. Where it is missing the whole test
  // is skipped, the second half included.
  if (!fs::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  Poco::AutoPtr<v::LogFileChannel> full(new v::LogFileChannel("/dev/full"));
  EXPECT_NO_THROW(Log(*full, "lost"));
  EXPECT_NO_THROW(Log(*full, "lost too"));

  // A file that cannot be opened yet: the next message tries again.
  const std::string folder = home.Path() + "logs/";
  Poco::AutoPtr<v::LogFileChannel> channel(new v::LogFileChannel(folder + "app.log"));
  EXPECT_NO_THROW(Log(*channel, "lost"));
  // Creating the folder is the one thing that changes between the two messages. The first is not
  // kept for later, so the file holds just the second.
  fs::create_directories(folder);
  Log(*channel, "kept");
  EXPECT_EQ(qvtest::ReadFile(folder + "app.log"), "kept\r\n");
}

TEST_F(LogFileChannelTest, RotationProperty) {
  auto channel = Make();
  for (const char *valid : {"never", "10", "256 K", "2K", "1 M"}) {
    EXPECT_NO_THROW(channel->setProperty("rotation", valid)) << valid;
    // The property returns the text as it was given, so "2K" does not come back as "2 K" or as a
    // byte count.
    EXPECT_EQ(channel->getProperty("rotation"), valid);
  }
  for (const char *invalid : {"", "K", "-1", "5 G", "ten"})
    EXPECT_THROW(channel->setProperty("rotation", invalid), Poco::InvalidArgumentException)
        << invalid;
  EXPECT_EQ(channel->getProperty("path"), primary);
  // The second path was not set by the test; the channel derives it from the first by adding ".0".
  EXPECT_EQ(channel->getProperty("secondaryPath"), secondary);
}

TEST_F(LogFileChannelTest, MessagesFromSeveralThreadsStayWhole) {
  // Without rotation all the lines stay in the primary, where they can be counted.
  auto channel = Make("never");
  const int threads = 4, perThread = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i)
        Log(*channel, "thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto &w : workers)
    w.join();

  std::istringstream lines(qvtest::ReadFile(primary));
  std::string line;
  int count = 0;
  // getline splits at the line feed and leaves the carriage return, so an intact line ends in CR.
  while (std::getline(lines, line)) {
    ++count;
    // Must abort the test, because back() on an empty string is undefined.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\r');
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
  }
  // 4 threads with 200 lines each must give 800, so no message may be lost or split.
  EXPECT_EQ(count, threads * perThread);
}

} // namespace
