// End-to-end tests of the program's texture sharing: its output image
// received by another process with qvshare-recv, on the back-ends that
// share and the one that does not. Every test has a sender list of its own.
#include "qvtest_Program.h"
#include "qvtest_Share.h"

#include <cstdio>

using namespace qvtest;

namespace {

std::string ToolPath(const std::string &tool) {
  Poco::Path program(ProgramPath());
  return program.parent().popDirectory().pushDirectory("tools").setFileName(tool).toString();
}

// What qvshare-recv printed about one pixel: "pixel X,Y R G B A".
std::optional<Rgb> Sample(const std::string &out, int x, int y) {
  const std::string key = "pixel " + std::to_string(x) + "," + std::to_string(y) + " ";
  const std::size_t at = out.find(key);
  Rgb p;
  int a = 0;
  if (at == std::string::npos ||
      std::sscanf(out.c_str() + at + key.size(), "%d %d %d %d", &p.r, &p.g, &p.b, &a) != 4)
    return std::nullopt;
  return p;
}

class Sharing : public Program {
protected:
  void SetUp() override {
    Program::SetUp();
    // The program and the tools find each other in this list only.
    env.Set("QV_SHARE_REGISTRY", registry.Name());
  }
  // The names qvshare-recv lists now.
  std::string Senders() { return Capture(ToolPath("qvshare-recv"), {}).second; }

  qvtest::share::ScopedRegistryName registry;
};

// With sharing on, another process receives 30 new frames of the output at
// 1280 × 720 within 3 s, the top row first: the live default shader, whose
// picture at the receiver's five samples fits one time of its clock the
// right way up (and not upside down).
TEST_F(Sharing, OutputReachesAnotherProcessUpright) {
  Start({"--output.sharing.server=true", "--general.ui.dialbaypanel=false"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  ASSERT_TRUE(WaitFor([&] { return Senders().find("\"Quorvane[Output]\" 1280x720") !=
                                   std::string::npos; }))
      << Senders() << Log();
  EXPECT_THAT(Senders(), Not(HasSubstr("Quorvane[Editor]")));
  EXPECT_THAT(Senders(), Not(HasSubstr("Quorvane[Combined]")));

  auto [status, out] = Capture(ToolPath("qvshare-recv"), {"--name", "Quorvane[Output]", "--frames",
                                                         "30", "--timeout", "3000"});
  EXPECT_EQ(status, 0) << out;
  EXPECT_THAT(out, HasSubstr("receiving \"Quorvane[Output]\" 1280x720\nframes 30 "));

  // The samples: (1, 1), the centre, the other three corners.
  const std::pair<int, int> points[] = {{1, 1}, {640, 360}, {1279, 0}, {0, 719}, {1279, 719}};
  std::vector<Rgb> seen;
  for (const auto &[x, y] : points) {
    const std::optional<Rgb> p = Sample(out, x, y);
    ASSERT_TRUE(p) << out;
    seen.push_back(*p);
  }
  // The pixel's centre in -1..1, y pointing up.
  const auto at = [](int x, int y, bool flipped) {
    const double ux = (x + 0.5) / 640.0 - 1.0;
    const double uy = 1.0 - (y + 0.5) / 360.0;
    return std::pair{ux, flipped ? -uy : uy};
  };
  const auto fits = [&](bool flipped) {
    const Rgb centre = seen[1];
    const double t0 = std::atan2(centre.r, centre.g);
    const double pi = std::acos(-1.0);
    for (double t : {t0, -t0, pi - t0, pi + t0}) {
      bool all = true;
      for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto [ux, uy] = at(points[i].first, points[i].second, flipped);
        all = all && Near(seen[i], DefaultShader(t, ux, uy), 12);
      }
      if (all)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(fits(false)) << out;
  EXPECT_FALSE(fits(true)) << out;

  EXPECT_EQ(Stop(), 0);
  // The sender withdrew at exit.
  EXPECT_THAT(Log(), HasSubstr("[qv.share.QVSharingServer.Quorvane[Output]] Server thread exiting"));
  EXPECT_EQ(Senders(), "senders 0\n");
}

// Only the OpenGL 2 and 3 back-ends share: with OpenGL ES 3 no sender shows
// while the program runs, with the same preferences.
TEST_F(Sharing, OnlyOpenGLBackEndsShare) {
  const struct {
    const char *renderer;
    bool shares;
  } cases[] = {{"ES3", false}, {"GL2", true}, {"GL3", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.renderer);
    if (Poco::File(logPath).exists())
      Poco::File(logPath).remove();
    Start({std::string("--general.renderer=") + c.renderer, "--output.sharing.server=true"});
    ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    // Frames are being drawn before the senders are looked at.
    WaitForFirstFrame(window, 640, 500);
    const bool listed = WaitFor(
        [&] { return Senders().find("\"Quorvane[Output]\"") != std::string::npos; },
        c.shares ? 30 : 3);
    EXPECT_EQ(listed, c.shares) << Senders();
    EXPECT_EQ(Stop(), 0);
  }
}

} // namespace
