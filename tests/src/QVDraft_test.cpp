#include "QVDraft.h"

#include "QVLoader.h"

#include "qvtest_Env.h"

#include <Poco/File.h>

#include <gmock/gmock.h>

#include <cctype>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Everything a shader's text may hold: quotes, backslashes, tabs, control
// characters, a byte order mark and text beyond ASCII.
const std::string kOddText = "#version 150\n\t// \"quoted\" \\ back\r\n\x01\x1f\xEF\xBB\xBF"
                             "\xE3\x81\x82 \xF0\x9F\x98\x80\nvoid main(){}";

QVDraft Sample() {
  QVDraft draft;
  draft.owner = {4242, 123456789012ull, "0b1d2c3e-aaaa-bbbb-cccc-000000000000"};
  draft.written = 1797120000123;
  draft.documentPath = "/home/user/projects/wave \"one\".qvproj";
  draft.renderer = "GL3";
  draft.drawn = true;
  draft.project = "<?xml version='1.0'?><qvxml v='21' a='GL3'><document><![CDATA[" + kOddText +
                  "]]></document></qvxml>";
  QVDraftHold fragment;
  fragment.pass = 0;
  fragment.type = 4;
  fragment.renderer = "GL3";
  fragment.digest = QVDraft::Digest(kOddText);
  fragment.good = "#version 150\nvoid main(){}";
  QVDraftHold compute;
  compute.pass = 2;
  compute.type = 5;
  compute.renderer = "ES3";
  compute.digest = QVDraft::Digest("");
  draft.holds = {fragment, compute};
  draft.fileDrawn = false;
  draft.fileHolds = {compute};
  return draft;
}

// What is written reads back the same, whatever the texts hold; a good text
// never known reads back as none rather than as empty, and a mark reads
// back without a project.
TEST(Draft, EveryFieldRoundTripsExactly) {
  const QVDraft draft = Sample();
  QVDraft read;
  std::string error;
  ASSERT_TRUE(QVDraft::FromJSON(draft.ToJSON(), read, error)) << error;
  EXPECT_EQ(read.owner.pid, draft.owner.pid);
  EXPECT_EQ(read.owner.startTicks, draft.owner.startTicks);
  EXPECT_EQ(read.owner.bootId, draft.owner.bootId);
  EXPECT_EQ(read.written, draft.written);
  EXPECT_EQ(read.documentPath, draft.documentPath);
  EXPECT_EQ(read.renderer, "GL3");
  EXPECT_FALSE(read.ended);
  EXPECT_TRUE(read.drawn);
  EXPECT_EQ(read.project, draft.project);
  EXPECT_EQ(read.holds, draft.holds);
  EXPECT_FALSE(read.holds[1].good.has_value());
  EXPECT_FALSE(read.fileDrawn);
  EXPECT_EQ(read.fileHolds, draft.fileHolds);

  QVDraft mark = Sample();
  mark.project.reset();
  mark.ended = true;
  ASSERT_TRUE(QVDraft::FromJSON(mark.ToJSON(), read, error)) << error;
  EXPECT_FALSE(read.project.has_value());
  EXPECT_TRUE(read.ended);

  // The stall and the put-back marks, each alone, the stall with the texts
  // of its run; a draft of an earlier build has none of them, and reads as
  // without them.
  const struct {
    bool stalled;
    bool recovered;
  } marks[] = {{true, false}, {false, true}, {false, false}};
  for (const auto &m : marks) {
    SCOPED_TRACE(::testing::Message() << "stalled " << m.stalled << ", recovered " << m.recovered);
    QVDraft marked = Sample();
    marked.stalled = m.stalled;
    marked.recovered = m.recovered;
    if (m.stalled)
      marked.runTexts = {marked.holds[1]};
    QVDraft back;
    back.stalled = !m.stalled;
    back.recovered = !m.recovered;
    back.runTexts = Sample().holds;
    ASSERT_TRUE(QVDraft::FromJSON(marked.ToJSON(), back, error)) << error;
    EXPECT_EQ(back.stalled, m.stalled);
    EXPECT_EQ(back.recovered, m.recovered);
    EXPECT_EQ(back.runTexts, marked.runTexts);
  }
  const std::string older = Sample().ToJSON();
  EXPECT_EQ(older.find("stalled"), std::string::npos);
  EXPECT_EQ(older.find("recovered"), std::string::npos);
  EXPECT_EQ(older.find("\"held\""), std::string::npos);
  EXPECT_EQ(older.find("\"slow\""), std::string::npos);
  EXPECT_EQ(older.find("runTexts"), std::string::npos);

  // Why a document was held, each reason; and a text held for running slow.
  for (const QVDraft::Held held : {QVDraft::Held::STALLED, QVDraft::Held::SLOW,
                                   QVDraft::Held::STOPPED_AGAIN, QVDraft::Held::NONE}) {
    SCOPED_TRACE(static_cast<int>(held));
    QVDraft marked = Sample();
    marked.held = held;
    marked.fileHolds[0].slow = held == QVDraft::Held::SLOW;
    QVDraft back;
    ASSERT_TRUE(QVDraft::FromJSON(marked.ToJSON(), back, error)) << error;
    EXPECT_EQ(back.held, held);
    EXPECT_EQ(back.fileHolds, marked.fileHolds);
  }
}

// A draft read from disk is outside input: anything that is not a whole
// draft of this program is refused, with a reason, and leaves the target as
// it was. A draft of the first format is refused as such.
TEST(Draft, AnythingButAWholeDraftIsRefusedWithAReason) {
  const std::string good = Sample().ToJSON();
  QVDraft twice = Sample();
  twice.holds[1] = twice.holds[0];
  const auto replace = [&good](const std::string &from, const std::string &to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const struct {
    const char *what;
    std::string text;
    const char *reason;
  } cases[] = {
      {"empty", "", "no JSON object"},
      {"not JSON", "draft: yes", "no JSON object"},
      {"a JSON array", "[1, 2]", "no JSON object"},
      {"cut short", good.substr(0, good.size() / 2), "no JSON object"},
      {"another program's", replace("quorvane-draft", "other-draft"), "not a draft"},
      {"the first format", replace("\"version\":2", "\"version\":1"), "earlier version"},
      {"a later version", replace("\"version\":2", "\"version\":3"), "another version"},
      {"no owner", replace("\"owner\"", "\"ownr\""), "'owner'"},
      {"a process id of 0", replace("\"pid\":4242", "\"pid\":0"), "'pid'"},
      {"a process id as text", replace("\"pid\":4242", "\"pid\":\"4242\""), "'pid'"},
      {"no time of writing", replace("\"written\"", "\"writen\""), "'written'"},
      {"drawn as a number", replace("\"drawn\":true", "\"drawn\":1"), "'drawn'"},
      {"stalled as text", replace("\"drawn\":true", "\"drawn\":true,\"stalled\":\"yes\""),
       "'stalled'"},
      {"recovered as a number", replace("\"drawn\":true", "\"drawn\":true,\"recovered\":1"),
       "'recovered'"},
      {"no holds", replace("\"holds\"", "\"holdz\""), "'holds'"},
      {"a pass past the limit", replace("\"pass\":2", "\"pass\":1024"), "out of range"},
      {"a negative pass", replace("\"pass\":2", "\"pass\":-1"), "out of range"},
      {"a stage type past compute", replace("\"type\":5", "\"type\":6"), "out of range"},
      {"a digest as a number", replace("\"digest\":\"", "\"digest\":7,\"x\":\""), "'digest'"},
      {"a good text as a number", replace("\"good\":null", "\"good\":7"), "'good'"},
      {"a project as a number", replace("\"project\":\"", "\"project\":7,\"x\":\""), "'project'"},
      {"one stage held twice", twice.ToJSON(), "named twice"},
      {"invalid UTF-8", replace("\\u0001", "\xC3\x28"), "UTF-8"},
      {"a path's bytes not hex", replace(",\"ended\"", ",\"documentBytes\":\"2f7g\",\"ended\""),
       "'documentBytes'"},
      {"a path's bytes cut in half", replace(",\"ended\"", ",\"documentBytes\":\"2f7\",\"ended\""),
       "'documentBytes'"},
      {"a path's bytes as a number", replace(",\"ended\"", ",\"documentBytes\":7,\"ended\""),
       "'documentBytes'"},
      {"a path longer than a path",
       replace(",\"ended\"", ",\"documentBytes\":\"" +
                                 std::string(2 * QVDraft::kMaxPathBytes + 2, 'a') + "\",\"ended\""),
       "'documentBytes'"},
      {"a file stamp without a size",
       replace(",\"ended\"", ",\"fileStamp\":{\"modified\":1},\"ended\""), "'size'"},
      {"a file stamp of a negative size",
       replace(",\"ended\"", ",\"fileStamp\":{\"size\":-1,\"modified\":1},\"ended\""), "'size'"},
      {"a file stamp as text", replace(",\"ended\"", ",\"fileStamp\":\"1\",\"ended\""),
       "'fileStamp'"},
      {"a held text's digest that is no MD5",
       replace("\"digest\":\"" + Sample().holds[0].digest,
               "\"digest\":\"" + Sample().holds[0].digest.substr(1)),
       "'digest'"},
      {"a reason to hold as a number", replace(",\"ended\"", ",\"held\":1,\"ended\""), "'held'"},
      {"a slow text as text", replace("\"good\":null", "\"good\":null,\"slow\":\"yes\""), "'slow'"},
      {"the texts of a run as an object", replace(",\"project\"", ",\"runTexts\":{},\"project\""),
       "'runTexts'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QVDraft draft;
    draft.renderer = "untouched";
    std::string error;
    EXPECT_FALSE(QVDraft::FromJSON(c.text, draft, error));
    EXPECT_THAT(error, HasSubstr(c.reason));
    EXPECT_EQ(draft.renderer, "untouched");
  }
}

// Fields a draft holds besides its texts, read as this build can use them:
// a file's digest in capitals is the same digest (hexadecimal case is no
// difference); one that is no MD5 is none, so that size and time decide as
// for a draft of an earlier build; a reason to hold that this build does
// not know (a later version's, or damage) still holds, as UNKNOWN, and is
// written back as a name no build knows. A held text's digest in capitals
// names the same text.
TEST(Draft, UnreadValuesReadAsAbsentOrAsAnUnknownReason) {
  const std::string md5 = QVDraft::Digest("the file's bytes");
  std::string upper = md5;
  for (char &c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, md5);
  const auto stamped = [](const std::string &digest) {
    return ",\"fileStamp\":{\"size\":5,\"modified\":7,\"digest\":" + digest + "}";
  };
  const auto held = [](const std::string &name) { return ",\"held\":\"" + name + "\""; };
  const struct {
    const char *what;
    std::string added; // after "ended"
    std::string digest;
    QVDraft::Held held;
  } cases[] = {
      {"a digest in capitals", stamped("\"" + upper + "\""), md5, QVDraft::Held::NONE},
      {"a digest in mixed case", stamped("\"" + upper.substr(0, 16) + md5.substr(16) + "\""), md5,
       QVDraft::Held::NONE},
      {"a digest too short", stamped("\"abc\""), "", QVDraft::Held::NONE},
      {"a digest of 32 letters past f", stamped("\"" + std::string(32, 'g') + "\""), "",
       QVDraft::Held::NONE},
      {"a digest as a number", stamped("7"), "", QVDraft::Held::NONE},
      {"a reason of a later version", held("tired"), "", QVDraft::Held::UNKNOWN},
      {"a reason in capitals", held("STALLED"), "", QVDraft::Held::UNKNOWN},
      {"a reason this build writes for one it does not know", held("unknown"), "",
       QVDraft::Held::UNKNOWN},
      {"a known reason", held("stopped-again"), "", QVDraft::Held::STOPPED_AGAIN},
      {"the reason a damaged draft leaves", held("unreadable"), "", QVDraft::Held::UNREADABLE},
  };
  const std::string good = Sample().ToJSON();
  const std::size_t at = good.find(",\"ended\"");
  ASSERT_NE(at, std::string::npos);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string json = good;
    json.insert(at, c.added);
    QVDraft read;
    std::string error;
    ASSERT_TRUE(QVDraft::FromJSON(json, read, error)) << error;
    EXPECT_EQ(read.fileStamp.has_value(), c.added.find("fileStamp") != std::string::npos);
    if (read.fileStamp) {
      EXPECT_EQ(read.fileStamp->digest, c.digest);
      EXPECT_EQ(read.fileStamp->size, 5);
    }
    EXPECT_EQ(read.held, c.held);
    EXPECT_TRUE(read.damage.empty());
    // Written again, it reads the same.
    QVDraft again;
    ASSERT_TRUE(QVDraft::FromJSON(read.ToJSON(), again, error)) << error;
    EXPECT_EQ(again.held, c.held);
    EXPECT_EQ(again.fileStamp, read.fileStamp);
  }

  // A held text's digest in capitals.
  std::string json = good;
  const std::string digest = Sample().holds[0].digest;
  std::string capitals = digest;
  for (char &c : capitals)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  json.replace(json.find(digest), digest.size(), capitals);
  QVDraft read;
  std::string error;
  ASSERT_TRUE(QVDraft::FromJSON(json, read, error)) << error;
  EXPECT_EQ(read.holds, Sample().holds);
}

// A damaged draft that still names its project file is read for what can
// be used (DAMAGED): the file it names, its owner and time where they read,
// and its unsaved work when that reads; nothing of what had drawn. One that
// names no file, or is no draft of this build, is refused as before.
TEST(Draft, ADamagedDraftIsReadForWhatItStillHolds) {
  qvtest::TempHome home;
  const std::string good = Sample().ToJSON();
  QVDraft mark = Sample();
  mark.project.reset();
  const std::string markJSON = mark.ToJSON();
  const auto replace = [](std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const struct {
    const char *what;
    std::string text;
    QVDraft::ReadResult result;
    bool work;       // its project text read
    bool workUnread; // it held one that does not read
    bool owner;      // its owner read
  } cases[] = {
      {"whole", good, QVDraft::ReadResult::OK, true, false, true},
      {"a held text of no stage", replace(good, "\"type\":5", "\"type\":9"),
       QVDraft::ReadResult::DAMAGED, true, false, true},
      {"a held text's digest cut", replace(good, "\"digest\":\"", "\"digest\":\"x"),
       QVDraft::ReadResult::DAMAGED, true, false, true},
      {"a mark with a held text of no stage", replace(markJSON, "\"type\":5", "\"type\":9"),
       QVDraft::ReadResult::DAMAGED, false, false, true},
      {"a mark with drawn as a number", replace(markJSON, "\"drawn\":true", "\"drawn\":1"),
       QVDraft::ReadResult::DAMAGED, false, false, true},
      {"no owner", replace(good, "\"owner\"", "\"ownr\""), QVDraft::ReadResult::DAMAGED, true,
       false, false},
      {"a reason to hold as a number", replace(good, ",\"ended\"", ",\"held\":1,\"ended\""),
       QVDraft::ReadResult::DAMAGED, true, false, true},
      {"a project as a number", replace(good, "\"project\":\"", "\"project\":7,\"x\":\""),
       QVDraft::ReadResult::DAMAGED, false, true, true},
      {"no document", replace(good, "\"document\"", "\"documnt\""), QVDraft::ReadResult::CORRUPT,
       false, false, false},
      {"cut short", good.substr(0, good.size() / 2), QVDraft::ReadResult::CORRUPT, false, false,
       false},
      {"another program's", replace(good, "quorvane-draft", "other-draft"),
       QVDraft::ReadResult::CORRUPT, false, false, false},
      {"the first format", replace(good, "\"version\":2", "\"version\":1"),
       QVDraft::ReadResult::OLD_FORMAT, false, false, false},
  };
  const std::string path = home.Path() + "d.draft";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    qvtest::WriteFile(path, c.text);
    QVDraft draft;
    draft.renderer = "untouched";
    std::string error;
    ASSERT_EQ(QVDraft::Read(path, draft, error), c.result) << error;
    if (c.result == QVDraft::ReadResult::CORRUPT || c.result == QVDraft::ReadResult::OLD_FORMAT) {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(draft.renderer, "untouched");
      continue;
    }
    EXPECT_EQ(draft.file, path);
    EXPECT_EQ(draft.documentPath, Sample().documentPath);
    EXPECT_EQ(draft.project.has_value(), c.work);
    if (c.work) {
      EXPECT_EQ(draft.project, Sample().project);
    }
    EXPECT_EQ(draft.workUnread, c.workUnread);
    EXPECT_EQ(draft.owner.pid, c.owner ? Sample().owner.pid : 0);
    EXPECT_EQ(draft.written, Sample().written);
    const bool damaged = c.result == QVDraft::ReadResult::DAMAGED;
    EXPECT_EQ(draft.damage.empty(), !damaged);
    EXPECT_EQ(error.empty(), !damaged);
    if (damaged) {
      EXPECT_EQ(draft.damage, error);
      // Nothing of what had drawn is read from it.
      EXPECT_FALSE(draft.drawn);
      EXPECT_FALSE(draft.fileDrawn);
      EXPECT_TRUE(draft.holds.empty());
      EXPECT_TRUE(draft.fileHolds.empty());
      EXPECT_FALSE(draft.fileStamp.has_value());
    }
  }
}

// A project file's name is any bytes but '/' and NUL: a name that is not
// UTF-8 reads back byte for byte (its draft would otherwise name another
// file), as does the file's stamp. A draft of an earlier build, without
// either field, reads as before: the text path, no stamp.
TEST(Draft, ThePathAndTheFileStampRoundTripExactly) {
  const struct {
    const char *what;
    std::string path;
  } cases[] = {
      {"Latin-1", "/home/user/caf\xe9.qvproj"},
      {"a lone continuation byte", "/tmp/\x80\x80/a.qvproj"},
      {"a cut sequence before a quote", "/tmp/\xE3\x81\"x.qvproj"},
      {"UTF-8", "/home/user/\xE3\x81\x82 \"one\".qvproj"},
      {"untitled", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QVDraft draft = Sample();
    draft.documentPath = c.path;
    for (const std::string digest : {"", "0123456789abcdef0123456789abcdef"}) {
      draft.fileStamp = QVDraft::FileStamp{12345, 1797120000123456, digest};
      const std::string json = draft.ToJSON();
      QVDraft read;
      std::string error;
      ASSERT_TRUE(QVDraft::FromJSON(json, read, error)) << error;
      EXPECT_EQ(read.documentPath, c.path);
      ASSERT_TRUE(read.fileStamp.has_value());
      EXPECT_EQ(*read.fileStamp, *draft.fileStamp);
    }
  }

  const std::string earlier = Sample().ToJSON();
  ASSERT_EQ(earlier.find("documentBytes"), std::string::npos);
  ASSERT_EQ(earlier.find("fileStamp"), std::string::npos);
  QVDraft read;
  std::string error;
  ASSERT_TRUE(QVDraft::FromJSON(earlier, read, error)) << error;
  EXPECT_EQ(read.documentPath, Sample().documentPath);
  EXPECT_FALSE(read.fileStamp.has_value());
}

// The stamp tells a file changed since: another size or another time of
// change; none for a file that is not there.
TEST(Draft, AFileStampChangesWithTheFile) {
  qvtest::TempHome home;
  const std::string path = home.Path() + "p.qvproj";
  EXPECT_FALSE(QVDraft::StampOf(path).has_value());
  EXPECT_FALSE(QVDraft::StampOf(home.Path()).has_value());
  qvtest::WriteFile(path, "one");
  const std::optional<QVDraft::FileStamp> first = QVDraft::StampOf(path);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 3);
  EXPECT_EQ(QVDraft::StampOf(path), first);
  qvtest::WriteFile(path, "two!");
  EXPECT_NE(QVDraft::StampOf(path), first);
  // The same size, written at another time.
  qvtest::WriteFile(path, "one");
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_NE(QVDraft::StampOf(path), first);
}

// A file is the same file when its bytes are: touched, synced or checked
// out again with the same bytes, it is the file its draft was taken of.
// The same size and time answer without reading it; a stamp of an earlier
// build (no digest) is the same file only at the same size and time.
TEST(Draft, AFileIsTheSameFileWhenItsBytesAreTheSame) {
  qvtest::TempHome home;
  const std::string path = home.Path() + "p.qvproj";
  enum class Then { WITH_DIGEST, WITHOUT_DIGEST };
  const struct {
    const char *what;
    const char *bytes; // null: the file removed
    bool touched;      // another time of change
    Then then;
    std::optional<bool> same;
  } cases[] = {
      {"as it was", "<qvxml>one</qvxml>", false, Then::WITH_DIGEST, true},
      {"the same bytes at another time", "<qvxml>one</qvxml>", true, Then::WITH_DIGEST, true},
      {"the same size, other bytes", "<qvxml>two</qvxml>", true, Then::WITH_DIGEST, false},
      {"another size", "<qvxml>three</qvxml>", true, Then::WITH_DIGEST, false},
      {"missing", nullptr, false, Then::WITH_DIGEST, std::nullopt},
      {"an earlier build's stamp, as it was", "<qvxml>one</qvxml>", false, Then::WITHOUT_DIGEST,
       true},
      {"an earlier build's stamp, the same bytes at another time", "<qvxml>one</qvxml>", true,
       Then::WITHOUT_DIGEST, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    qvtest::WriteFile(path, "<qvxml>one</qvxml>");
    struct timespec at[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), at, 0), 0);
    std::optional<QVDraft::FileStamp> then = QVDraft::StampOf(path);
    ASSERT_TRUE(then.has_value());
    EXPECT_EQ(then->digest, QVDraft::Digest("<qvxml>one</qvxml>"));
    if (c.then == Then::WITHOUT_DIGEST)
      then->digest.clear();
    if (c.bytes == nullptr) {
      ASSERT_EQ(unlink(path.c_str()), 0);
    } else {
      qvtest::WriteFile(path, c.bytes);
      at[1].tv_sec += c.touched ? 60 : 0;
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), at, 0), 0);
    }
    EXPECT_EQ(QVDraft::SameFileAt(path, *then), c.same);
    const std::optional<QVDraft::FileStamp> now = QVDraft::StampOf(path);
    EXPECT_EQ(now.has_value(), c.bytes != nullptr);
    if (now) {
      EXPECT_EQ(QVDraft::SameFile(*then, *now), *c.same);
    }
  }
}

// A file larger than a project file the loader reads is not read for its
// digest: its stamp is its size and time alone, and another time is
// another file.
TEST(Draft, AFileLargerThanTheLoaderReadsIsNotReadForItsDigest) {
  qvtest::TempHome home;
  const std::string path = home.Path() + "huge.qvproj";
  qvtest::WriteFile(path, "");
  // Sparse: nothing of it is on the disk.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(QVLoader::kMaxFileBytes + 1)), 0);
  std::optional<QVDraft::FileStamp> then = QVDraft::StampOf(path);
  ASSERT_TRUE(then.has_value());
  EXPECT_EQ(then->size, static_cast<std::int64_t>(QVLoader::kMaxFileBytes + 1));
  EXPECT_TRUE(then->digest.empty());
  EXPECT_EQ(QVDraft::SameFileAt(path, *then), true);
  then->modified -= 1000000;
  EXPECT_EQ(QVDraft::SameFileAt(path, *then), false);
}

// The bound a draft is read under holds what is written for the largest
// document the loader reads: its project text and the good texts of both
// lists of holds, each escaped to at most twice its size, whatever of the
// characters JSON escapes it is made of (the texts hold no other control
// characters). Measured at a smaller size, scaled.
TEST(Draft, TheSizeBoundHoldsTheLargestDraftOfALoadableDocument) {
  constexpr std::size_t kText = std::size_t{1} << 20;
  constexpr std::size_t kFields = std::size_t{16} << 20;
  static_assert(QVDraft::kMaxFileBytes >= 2 * 3 * QVDraft::kMaxTextBytes + kFields);
  for (const char c : std::string("\"\\\n\t\ra")) {
    SCOPED_TRACE(static_cast<int>(c));
    QVDraft draft = Sample();
    draft.project = std::string(kText, c);
    draft.holds[0].good = std::string(kText / 2, c);
    draft.holds[1].good = std::string(kText / 2, c);
    draft.fileHolds[0].good = std::string(kText, c);
    const std::size_t bytes = draft.ToJSON().size();
    EXPECT_LE(bytes, 2 * 3 * kText + kFields);
    EXPECT_GE(bytes, (c == 'a' ? 1 : 2) * 3 * kText);
  }
}

// A draft larger than the 64 MiB a project file may be on the disk is
// written and read back: a project's text may be four times that.
TEST(Draft, ADraftOverSixtyFourMiBIsReadBack) {
  qvtest::TempHome home;
  const std::string path = home.Path() + "large.draft";
  QVDraft draft = Sample();
  // Line feeds, each written as two bytes.
  draft.project = "<?xml version='1.0'?><qvxml v='21' a='GL3'><document><![CDATA[" +
                  std::string(std::size_t{40} << 20, '\n') + "]]></document></qvxml>";
  std::string error;
  ASSERT_TRUE(draft.Write(path, error)) << error;
  ASSERT_GT(Poco::File(path).getSize(), std::size_t{64} << 20);
  QVDraft read;
  ASSERT_EQ(QVDraft::Read(path, read, error), QVDraft::ReadResult::OK) << error;
  EXPECT_EQ(read.project, draft.project);
}

// A draft is written whole and private, over an earlier one, with nothing
// left beside it; it reads back from its file. A file of the first format
// reads as one, so the start can say why it is not put back.
TEST(Draft, IsWrittenWholeAndPrivate) {
  qvtest::TempHome home;
  const std::string path = home.Path() + "a.draft";
  // An earlier file anyone could read.
  qvtest::WriteFile(path, "earlier");
  chmod(path.c_str(), 0644);
  std::string error;
  ASSERT_TRUE(Sample().Write(path, error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_THAT(QVDraft::List(home.Path()), ElementsAre(path));
  QVDraft read;
  ASSERT_EQ(QVDraft::Read(path, read, error), QVDraft::ReadResult::OK) << error;
  EXPECT_EQ(read.file, path);
  EXPECT_EQ(read.project, Sample().project);

  qvtest::WriteFile(path, "{\"format\":\"quorvane-draft\",\"version\":1,\"stages\":[]}");
  EXPECT_EQ(QVDraft::Read(path, read, error), QVDraft::ReadResult::OLD_FORMAT);
  EXPECT_THAT(error, HasSubstr("earlier version"));
}

// Only the user's own regular files in the folder are read: a link is not
// followed out of it (even to a good draft), and another user's file, a
// folder or a file too large to be a draft is refused. The temporary files
// of writes are no drafts.
TEST(Draft, OnlyTheUsersOwnFilesAreRead) {
  qvtest::TempHome home;
  const std::string folder = home.Path() + "drafts/";
  const std::string outside = home.Path() + "elsewhere.draft";
  Poco::File(folder).createDirectories();
  std::string error;
  ASSERT_TRUE(Sample().Write(outside, error)) << error;
  ASSERT_EQ(symlink(outside.c_str(), (folder + "link.draft").c_str()), 0);
  Poco::File(folder + "folder.draft").createDirectories();
  // Sparse: the bound is checked before anything is read.
  qvtest::WriteFile(folder + "huge.draft", "");
  ASSERT_EQ(
      truncate((folder + "huge.draft").c_str(), static_cast<off_t>(QVDraft::kMaxFileBytes + 1)), 0);
  qvtest::WriteFile(folder + "note.txt", "not a draft by its name");
  qvtest::WriteFile(folder + ".a.draft.12-34.Ab12Cd", "a write under way");
  const bool superuser = geteuid() == 0;
  if (superuser) {
    ASSERT_TRUE(Sample().Write(folder + "foreign.draft", error)) << error;
    ASSERT_EQ(chown((folder + "foreign.draft").c_str(), 65534, 65534), 0);
  }
  const struct {
    const char *name;
    QVDraft::ReadResult result;
  } cases[] = {
      {"link.draft", QVDraft::ReadResult::UNREADABLE},
      {"folder.draft", QVDraft::ReadResult::UNREADABLE},
      {"huge.draft", QVDraft::ReadResult::UNREADABLE},
      {"missing.draft", QVDraft::ReadResult::UNREADABLE},
      {"foreign.draft", superuser ? QVDraft::ReadResult::FOREIGN : QVDraft::ReadResult::UNREADABLE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QVDraft draft;
    EXPECT_EQ(QVDraft::Read(folder + c.name, draft, error), c.result);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(draft.project.has_value());
  }
  // The listing names drafts by their names alone; Read decides.
  std::vector<std::string> expected = {folder + "folder.draft"};
  if (superuser)
    expected.push_back(folder + "foreign.draft");
  expected.push_back(folder + "huge.draft");
  expected.push_back(folder + "link.draft");
  EXPECT_EQ(QVDraft::List(folder), expected);
  EXPECT_TRUE(QVDraft::List(home.Path() + "no such folder/").empty());
}

} // namespace
