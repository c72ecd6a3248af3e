// End-to-end tests of the program's media inputs: a project whose shader
// shows its video parameter plays the file it names.
#include "qvtest_MediaFiles.h"
#include "qvtest_Program.h"

using namespace qvtest;

namespace {

class Media : public Program {};

// A project of one pass whose fragment stage shows the middle of its video
// parameter, which names the file.
std::string VideoProject(const std::string &video) {
  return "<?xml version='1.0' encoding='UTF-8'?><qvxml v='21'><document>"
         "<params><param type='CONSTANT_AVPLAYER'><displayName><![CDATA[Video]]></displayName>"
         "<variableName><![CDATA[video]]></variableName><path><![CDATA[" +
         video +
         "]]></path></param></params>"
         "<passes><pass type='RENDER'><properties/><stages>"
         "<stage type='VERTEX'><shader><source profile='GL3'><![CDATA[#version 150\n"
         "in vec4 a_position;\nvoid main() { gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n"
         "]]></source></shader></stage>"
         "<stage type='FRAGMENT'><shader><source profile='GL3'><![CDATA[#version 150\n"
         "uniform sampler2D video;\nout vec4 color;\n"
         "void main() { color = texture(video, vec2(0.5)); }\n]]></source></shader></stage>"
         "</stages></pass></passes></document></qvxml>";
}

TEST_F(Media, AProjectsVideoParameterShowsItsFileHeldOnTheFirstFrame) {
  const std::string home = std::getenv("HOME");
  // Frame 0 is grey 200; the frames after it darker, so a playing video
  // would not read 200.
  ASSERT_TRUE(WriteVideo(home + "grey.avi", "avi", 64, 36, 10, 30,
                         [](int frame) { return 200 - 15 * frame; }));
  const std::string project = home + "video.qvproj";
  qvtest::WriteFile(project, VideoProject(home + "grey.avi"));
  Start({"--general.renderer=GL3", "--general.ui.dialbaypanel=false", project});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());

  // Points of the output away from the code, above the bottom panel.
  const std::pair<int, int> points[] = {{900, 400}, {1200, 550}, {1200, 100}};
  Screenshot shot;
  const bool grey = WaitFor(
      [&] {
        if (!shot.Take(window))
          return false;
        for (const auto &[x, y] : points) {
          const Rgb p = shot.At(x, y);
          if (std::abs(p.r - 200) > 2 || std::abs(p.g - 200) > 2 || std::abs(p.b - 200) > 2)
            return false;
        }
        return true;
      },
      20);
  shot = Grab(window, "video");
  EXPECT_TRUE(grey) << shot.At(900, 400) << shot.At(1200, 550) << shot.At(1200, 100) << "\n"
                    << Log();
  // Still the first frame a second later: a new file starts paused.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  shot = Grab(window, "video-later");
  EXPECT_LE(std::abs(shot.At(900, 400).r - 200), 2) << shot.At(900, 400);
  const std::string log = Log();
  EXPECT_THAT(log, Not(HasSubstr("Failed!")));
  EXPECT_THAT(log, Not(HasSubstr("No video decoding")));
  EXPECT_EQ(Stop(), 0) << Log();
}

} // namespace
