// The program on its Direct3D 9 back-end (the layer on OpenGL with its HLSL
// compiler): a project written for Direct3D 9 switches to it when opened,
// and its output shows what the same project shows on OpenGL 3.
#include "qvtest_Program.h"

#include <stb_image.h>

#include <stb_image_write.h>

using namespace qvtest;

namespace {

// One render pass drawing its quad with a 2 × 2 image (red, green / blue,
// white) stretched over the output, with sources for OpenGL 3 and for
// Direct3D 9; the root names the back-end it was saved with.
std::string Project(const std::string &renderer, const std::string &image) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n<qvxml v='16' a='" + renderer + R"('>
<document>
  <properties><size><x>1280</x><y>720</y></size></properties>
  <passes>
    <pass type='RENDER'>
      <properties><label><![CDATA[A]]></label><selectedShaderStageIndex>4</selectedShaderStageIndex></properties>
      <stages>
        <stage type='VERTEX'>
          <properties><enabled>1</enabled></properties>
          <params>
            <param type='TRANSFORM_MVP'>
              <displayName><![CDATA[MVP]]></displayName>
              <variableName><![CDATA[mvp]]></variableName>
            </param>
          </params>
          <shader>
          <source profile='GL3'><![CDATA[
#version 150
uniform mat4 mvp;
in vec4 a_position;
in vec2 a_texcoord;
out vec2 v_texcoord;
void main(void)
{
    gl_Position = mvp * a_position;
    v_texcoord = a_texcoord;
}
]]></source>
          <source profile='DX9'><![CDATA[
float4x4 mvp;
struct VS_OUTPUT { float4 position : POSITION; float2 uv : TEXCOORD0; };
VS_OUTPUT vs_main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(position, mvp);
    output.uv = uv;
    return output;
}
]]></source>
          </shader>
        </stage>
        <stage type='FRAGMENT'>
          <properties><enabled>1</enabled></properties>
          <params>
            <param type='CONSTANT_TEXTURE_2D'>
              <displayName><![CDATA[Image]]></displayName>
              <variableName><![CDATA[image]]></variableName>
              <path><![CDATA[)" +
         image + R"(]]></path>
            </param>
          </params>
          <shader>
          <source profile='GL3'><![CDATA[
#version 150
uniform sampler2D image;
in vec2 v_texcoord;
out vec4 fragColor;
void main(void)
{
    fragColor = texture(image, v_texcoord);
}
]]></source>
          <source profile='DX9'><![CDATA[
sampler2D image;
float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(image, uv);
}
]]></source>
          </shader>
        </stage>
      </stages>
    </pass>
  </passes>
</document>
</qvxml>
)";
}

class Direct3D9 : public Program {
protected:
  // Writes the 2 × 2 image and the project saved for `renderer` that shows
  // it into HOME, and removes the log of an earlier start; the project's
  // path, or empty when the image cannot be written.
  std::string QuadProject(const std::string &renderer) {
    const std::string home = std::getenv("HOME");
    const std::string image = home + "quad.png";
    const unsigned char pixels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    if (stbi_write_png(image.c_str(), 2, 2, 3, pixels, 6) == 0)
      return std::string();
    const std::string project = home + "quad_" + renderer + ".qvproj";
    qvtest::WriteFile(project, Project(renderer, image));
    if (Poco::File(logPath).exists())
      Poco::File(logPath).remove();
    return project;
  }
};

// Points of the output right of and below the code.
const std::vector<std::pair<int, int>> kOutputPoints = {
    {700, 600}, {800, 400}, {400, 650}, {900, 300}, {600, 500}};

TEST_F(Direct3D9, ProjectSavedForDX9SwitchesToItAndShowsWhatGL3Shows) {
  // The pictures are taken from the screen: on a server of the test's own,
  // no other test's window shows over the program's.
  ownServer = std::make_unique<PrivateXServer>(std::vector<std::string>{}, "");
  ASSERT_TRUE(ownServer->IsRunning());
  std::map<std::string, Screenshot> shots;
  for (const std::string renderer : {"GL3", "DX9"}) {
    SCOPED_TRACE(renderer);
    const std::string project = QuadProject(renderer);
    ASSERT_FALSE(project.empty());
    Start({"--general.renderer=GL3", "--shader.eval=0", "--general.debug=true", project});
    ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
    if (renderer == "DX9") {
      // The loader switches before it builds the document; the new device
      // says what it runs on.
      ASSERT_TRUE(WaitForLog("SetRenderer: Now using 'DX9'.")) << Log();
      const std::string log = Log();
      EXPECT_THAT(log, HasSubstr("SetRenderer: Switching from 'GL3' to 'DX9'..."));
      EXPECT_THAT(log, HasSubstr("[v.dx9.PdrRenderDevice] Init... DONE!"));
      EXPECT_THAT(log, ::testing::ContainsRegex(
                           R"(\[v.dx9.PdrRenderDevice\] ADAPTER +: Direct3D 9 on OpenGL \()"));
      EXPECT_THAT(log, HasSubstr("[v.dx9.PdrRenderContext] Init... DONE!"));
      EXPECT_THAT(log, Not(HasSubstr("Compile failed")));
    }
    // Looked up after the switch, which makes the window anew.
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    // The image's colours stretch over the output; wait until they show.
    Screenshot shot;
    WaitFor([&] {
      shot = Grab(window, renderer);
      return shot.width > 900 && shot.At(900, 300).r + shot.At(900, 300).g > 60;
    });
    shots[renderer] = shot;
    if (renderer == "DX9") {
      // The HLSL compiler the back-end loaded is the program's own, and the
      // log says so.
      EXPECT_TRUE(WaitForLog("Loading the program's own HLSL compiler (hlsl9)... DONE!")) << Log();
      EXPECT_THAT(Log(), Not(HasSubstr(".dll")));
    }
    EXPECT_EQ(Stop(), 0);
    if (renderer == "DX9") {
      EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr("general.renderer: DX9\r\n"));
    }
  }
  const Screenshot &gl3 = shots["GL3"];
  const Screenshot &dx9 = shots["DX9"];
  ASSERT_EQ(gl3.width, dx9.width);
  ASSERT_EQ(gl3.height, dx9.height);
  for (const auto &[x, y] : kOutputPoints) {
    EXPECT_TRUE(Near(dx9.At(x, y), gl3.At(x, y), 2))
        << x << "," << y << ": " << dx9.At(x, y) << " against " << gl3.At(x, y);
  }
  // Not the clear colour: the image is there.
  EXPECT_FALSE(Near(gl3.At(700, 600), {25, 25, 25}, 10)) << gl3.At(700, 600);
}

// The output window's three images on Direct3D 9 stand as the output does
// on the screen: the combined image shows the output the right way up under
// the code, and the editor image has its first rows of code at the top.
TEST_F(Direct3D9, TheOutputWindowsImagesStandTheRightWayUp) {
  const std::string project = QuadProject("DX9");
  ASSERT_FALSE(project.empty());
  ownServer = std::make_unique<PrivateXServer>(std::vector<std::string>{}, "");
  ASSERT_TRUE(ownServer->IsRunning());

  // The output window (stretched, beside the main window) once it shows
  // more than black somewhere.
  const auto outputWindow = [&](int kind, const std::string &name) {
    if (Poco::File(logPath).exists())
      Poco::File(logPath).remove();
    Start({"--general.renderer=GL3", "--shader.eval=0", "--general.audio.enable=false",
           "--output.ext.type=" + std::to_string(kind), "--output.ext.scaling=2",
           "--general.ui.window.output.position.x=1400",
           "--general.ui.window.output.position.y=780",
           "--general.ui.window.output.size.width=480",
           "--general.ui.window.output.size.height=270", project});
    Screenshot shot;
    if (!WaitForLog("SetRenderer: Now using 'DX9'."))
      return shot;
    const int pid = static_cast<int>(running->id());
    std::string output;
    if (!WaitFor([&] { return !(output = NamedWindow(pid, "^Output$")).empty(); }))
      return shot;
    WaitFor([&] {
      if (!TakeRaised(shot, output) || shot.width < 480 || shot.height < 270)
        return false;
      for (int y = 0; y < 270; y += 2)
        for (int x = 0; x < 480; x += 2)
          if (shot.At(x, y).r + shot.At(x, y).g + shot.At(x, y).b > 300)
            return true;
      return false;
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    shot = Grab(output, name);
    EXPECT_EQ(Stop(), 0) << Log();
    return shot;
  };

  // The output alone, as the existing comparison with OpenGL 3 holds it.
  const Screenshot output = outputWindow(1, "output");
  ASSERT_GE(output.width, 480) << Log();
  // Right of and below the few short rows of code.
  const std::vector<std::pair<int, int>> clear = {{420, 80}, {420, 240}, {40, 240}, {240, 200}};
  const Screenshot combined = outputWindow(3, "combined");
  ASSERT_GE(combined.width, 480) << Log();
  for (const auto &[x, y] : clear)
    EXPECT_TRUE(Near(combined.At(x, y), output.At(x, y), 8))
        << x << "," << y << ": " << combined.At(x, y) << " against " << output.At(x, y);

  // The code on a clear background: its light glyphs in the top rows.
  const Screenshot editor = outputWindow(2, "editor");
  ASSERT_GE(editor.width, 480) << Log();
  const auto lit = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 240; ++x) {
        const Rgb p = editor.At(x, y);
        n += p.r + p.g + p.b > 300 ? 1 : 0;
      }
    return n;
  };
  EXPECT_GT(lit(0, 30), 20) << "no code at the top";
  EXPECT_EQ(lit(240, 270), 0) << "code at the bottom";
}


// The snapshot key writes the output as it stands on the screen on both
// back-ends: on Direct3D 9 the output is kept turned over, and the file
// must not be.
TEST_F(Direct3D9, TheSnapshotStandsAsOnOpenGL3) {
  std::map<std::string, std::vector<Rgb>> corners;
  for (const std::string renderer : {"GL3", "DX9"}) {
    SCOPED_TRACE(renderer);
    const std::string project = QuadProject(renderer);
    ASSERT_FALSE(project.empty());
    const std::string window = StartOnOwnServer(
        {"--general.renderer=GL3", "--shader.eval=0", "--general.audio.enable=false", project});
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(renderer == "GL3" || WaitForLog("SetRenderer: Now using '" + renderer + "'.")) << Log();
    // The folder the pictures go to, as the program reports it.
    Poco::RegularExpression docLine("DOC DIRECTORY +: '([^']*)'");
    std::vector<std::string> groups;
    ASSERT_EQ(docLine.split(Log(), groups), 2) << Log();
    const std::string folder = groups[1];
    const std::string now = WaitForWindow();
    ASSERT_TRUE(TakeKeyboard(now));
    ASSERT_TRUE(SendKeys(now, {"key", "ctrl+alt+s"}));
    std::string written;
    ASSERT_TRUE(WaitFor([&] {
      if (!Poco::File(folder).exists())
        return false;
      std::vector<std::string> names;
      Poco::File(folder).list(names);
      for (const std::string &name : names)
        if (name.size() > 8 && name.compare(name.size() - 8, 8, "0000.png") == 0)
          written = folder + name;
      return !written.empty();
    })) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int width = 0, height = 0, channels = 0;
    unsigned char *data = stbi_load(written.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(data, nullptr) << written;
    for (const auto &[x, y] : {std::pair{20, 20}, {width - 20, 20}, {20, height - 20}}) {
      const unsigned char *p = data + (static_cast<std::size_t>(y) * width + x) * 3;
      corners[renderer].push_back({p[0], p[1], p[2]});
    }
    stbi_image_free(data);
    Poco::File(folder).remove(true);
    EXPECT_EQ(Stop(), 0) << Log();
  }
  ASSERT_EQ(corners["GL3"].size(), 3u);
  ASSERT_EQ(corners["DX9"].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(Near(corners["DX9"][i], corners["GL3"][i], 2))
        << i << ": " << corners["DX9"][i] << " against " << corners["GL3"][i];
}

} // namespace
