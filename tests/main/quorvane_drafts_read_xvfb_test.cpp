// End-to-end tests of drafts whose fields this build cannot use as they
// are: a file's digest in capitals or one that is no digest, a reason to
// hold that this build does not know, a damaged mark. None of them lets a
// project that ran slow draw again unasked, and unsaved work whose text
// reads still opens from the Drafts box.
//
// Slow frames on demand: the program's test hook makes every frame of a
// text carrying a marker take three seconds, over the stall limit.
//
// Each start runs on an X server of the test's own, with a log of its own.
#include "qvtest_Drafts.h"
#include "qvtest_EndedProcess.h"
#include "qvtest_Program.h"

#include "QVDraft.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace qvtest;

namespace {

const std::string kCompiled = "EvaluateShaders: pass 0 stage 4 compiled";
const std::string kSlowMarker = "slow frames (test)";
const std::string kSlowFrame = "Drafts: a frame runs slow on purpose (test)";
// The Drafts box sits at the middle of the 1280 x 720 window, its buttons
// on the bottom row: Later, Put Aside, Open.
constexpr int kButtonsY = 420;
constexpr int kOpenX = 787;

// Red, every frame of it slow.
const std::string kSlowShader = "#version 150\n"
                                "out vec4 fragColor;\n"
                                "// " +
                                kSlowMarker +
                                "\n"
                                "void main(void) { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

std::string OnePassProject(const std::string &fragment) {
  return "<?xml version='1.0' encoding='UTF-8'?><qvxml v='21' a='GL3'><document><passes>"
         "<pass type='RENDER'><properties><label><![CDATA[Only]]></label></properties><stages>"
         "<stage type='VERTEX'><shader><source profile='GL3'><![CDATA[#version 150\nin vec4 "
         "a_position;\nvoid main() { gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n"
         "]]></source></shader></stage><stage type='FRAGMENT'><shader><source profile='GL3'>"
         "<![CDATA[" +
         fragment + "]]></source></shader></stage></stages></pass></passes></document></qvxml>";
}

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

enum class Read {
  // The mark of a project held for slow frames, its file's digest in
  // capitals, the file touched since (the same bytes, a later time).
  DIGEST_IN_CAPITALS,
  // The same mark, its digest no digest, the file as it was.
  DIGEST_DAMAGED,
  // A mark of the project damaged in a held text's stage type.
  MARK_DAMAGED,
  // A draft of unsaved work held for a reason of a later version, not put
  // back (another project named), opened from the Drafts box.
  REASON_UNKNOWN,
};

struct ReadCase {
  const char *name;
  Read read;
  // What the held project says in the log, and what the box says of the
  // draft (none offered when empty).
  const char *held;
  const char *offered;
};

std::ostream &operator<<(std::ostream &out, const ReadCase &c) {
  return out << c.name;
}

class DraftsRead : public DraftsProgram, public ::testing::WithParamInterface<ReadCase> {
protected:
  // A draft of the project as a process that ended leaves it, held for
  // slow frames, in JSON for a case to change.
  static std::string LeftJSON(const std::string &project, bool work) {
    QVDraft draft;
    draft.owner = EndedProcess();
    draft.written = 1000;
    draft.documentPath = project;
    draft.fileStamp = QVDraft::StampOf(project);
    EXPECT_TRUE(draft.fileStamp && !draft.fileStamp->digest.empty());
    draft.renderer = "GL3";
    draft.drawn = true;
    draft.fileDrawn = true;
    draft.held = QVDraft::Held::SLOW;
    if (work)
      draft.project = OnePassProject(kSlowShader + "// unsaved work\n");
    return draft.ToJSON();
  }
  static void Touch(const std::string &path) {
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    struct timespec times[2] = {{0, UTIME_OMIT}, {info.st_mtim.tv_sec + 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
};

// What a start does with each: the project opens held as a whole and says
// why, nothing of it compiled and no slow frame drawn; the box offers what
// the start did not take, calling a draft without unsaved work a mark.
TEST_P(DraftsRead, NoUnreadFieldFreesTheProjectOrHidesTheWork) {
  const ReadCase &c = GetParam();
  const std::string project = Home() + "slow.qvproj";
  qvtest::WriteFile(project, OnePassProject(kSlowShader));
  env.Set("QV_TEST_DRAFTS_SLOW_FRAMES", "3000:" + kSlowMarker);
  Poco::File(Folder()).createDirectories();
  const std::string file = Folder() + "left.draft";
  std::vector<std::string> args = {project};
  switch (c.read) {
  case Read::DIGEST_IN_CAPITALS: {
    const std::string json = LeftJSON(project, false);
    const std::string digest = QVDraft::Digest(qvtest::ReadFile(project));
    std::string upper = digest;
    for (char &ch : upper)
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    qvtest::WriteFile(file, Replaced(json, digest, upper));
    ASSERT_NO_FATAL_FAILURE(Touch(project));
    break;
  }
  case Read::DIGEST_DAMAGED:
    qvtest::WriteFile(file, Replaced(LeftJSON(project, false),
                                     QVDraft::Digest(qvtest::ReadFile(project)), "no digest"));
    break;
  case Read::MARK_DAMAGED:
    qvtest::WriteFile(file, Replaced(LeftJSON(project, false), "\"fileHolds\":[]",
                                     "\"fileHolds\":[{\"pass\":0,\"type\":9}]"));
    break;
  case Read::REASON_UNKNOWN: {
    qvtest::WriteFile(
        file, Replaced(LeftJSON(project, true), "\"held\":\"slow\"", "\"held\":\"frozen\""));
    const std::string other = Home() + "other.qvproj";
    qvtest::WriteFile(other, OnePassProject("#version 150\nout vec4 c;\nvoid main() { c = "
                                            "vec4(0.0, 1.0, 0.0, 1.0); }\n"));
    args = {other};
    break;
  }
  }
  const std::string window = StartRun(Args(args));
  ASSERT_FALSE(window.empty()) << Log();
  if (c.offered[0] != '\0') {
    ASSERT_TRUE(WaitForLog("Drafts: offered '" + file + "'")) << Log();
    EXPECT_THAT(Log(), HasSubstr(c.offered));
  }
  if (c.read == Read::REASON_UNKNOWN) {
    // Offered to open, and opened once the project asked for is open.
    EXPECT_THAT(Log(), Not(HasSubstr("(it cannot be opened)")));
    ASSERT_TRUE(WaitForLog("OpenFile: '" + Home() + "other.qvproj'")) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(ClickOn(window, kOpenX, kButtonsY));
    ASSERT_TRUE(WaitForLog("from the draft '" + file + "'")) << Log();
  }
  // (The line that names a damaged draft says "opens held" too: the reason
  // is what is waited for.)
  ASSERT_TRUE(WaitForLog(c.held)) << Log();
  EXPECT_THAT(Log(), HasSubstr("opens held"));
  EXPECT_THAT(Log(), Not(HasSubstr("its file changed since")));
  std::this_thread::sleep_for(std::chrono::seconds(4));
  // What was logged since the held project opened (the project asked for
  // before it compiled).
  const std::string log = Log();
  const std::string since = log.substr(
      log.find("Drafts: put back") != std::string::npos ? log.find("Drafts: put back") : 0);
  EXPECT_EQ(Count(since, kSlowFrame), 0) << "a held project draws nothing\n" << log;
  EXPECT_EQ(Count(since, kCompiled), 0) << log;
  if (c.offered[0] == '\0') {
    EXPECT_THAT(Log(), Not(HasSubstr("Drafts: offered")));
  }
  Kill();
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, DraftsRead,
    ::testing::Values(
        ReadCase{"ADigestInCapitalsIsTheSameDigest", Read::DIGEST_IN_CAPITALS,
                 "took over 2 seconds a frame when the program was last quit", ""},
        ReadCase{"ADigestThatIsNoneLeavesSizeAndTimeToDecide", Read::DIGEST_DAMAGED,
                 "took over 2 seconds a frame when the program was last quit", ""},
        ReadCase{"ADamagedMarkHoldsItsFile", Read::MARK_DAMAGED, "its mark could not be read",
                 "(it cannot be opened): A mark of what had not drawn in a project was not taken:"},
        ReadCase{"WorkHeldForAnUnknownReasonOpensFromTheBoxHeld", Read::REASON_UNKNOWN,
                 "its draft names a reason to hold it that this version does not know",
                 ": A draft of unsaved work was not put back:"}),
    CaseName());

} // namespace
