// Project files of versions 1 to 3, written by hand as those releases wrote
// them: the passes and sources they keep, the back-end they name, and the
// parameters the readers add.

#include "QVLoader.h"

#include "QVModelTestSupport.h"
#include "QVParameterPrevPass.h"
#include "QVParameterTransformMVP.h"

#include "../v/v/v_RenderTestSupport.h"
#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

using Documents = std::vector<std::unique_ptr<QVDocument>>;

// Takes ownership of the raw pointers the loader returns. In each test the documents are locals,
// so they are deleted before TearDown destroys the render device.
Documents Load(const std::string &text) {
  Documents owned;
  for (QVDocument *document : QVLoader::LoadString(text)) {
    owned.emplace_back(document);
  }
  return owned;
}

// The id is the same for every shader, so these tests rely on the type alone to tell the shaders
// of a file apart.
std::string Shader(const std::string &type, const std::string &sources) {
  return "<shader id='1' type='" + type + "'>" + sources + "</shader>";
}

// CDATA lets the text hold line breaks, tabs and markup characters without escapes, which the
// white space checks depend on. The text must not contain the CDATA end mark itself.
std::string Source(const std::string &profile, const std::string &text) {
  return "<source profile='" + profile + "'><![CDATA[" + text + "]]></source>";
}

// Every test starts on GL2 with an empty log. A file that names GL3 therefore shows a real switch,
// and one that names nothing shows that the back-end stays.
class OldProjects : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    // A fatal failure or skip in the base SetUp returns from that function only, so it has to be
    // looked for here before app is used.
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    ASSERT_TRUE(app->SetRenderer("GL2"));
    // Cleared after the renderer is chosen, so that messages from the set-up cannot satisfy or
    // distort the log checks of a test.
    qvtest::LogCapture::Get().Clear();
  }
  void TearDown() override {
    // The device goes first, before the base fixture is taken down and while the fake factories,
    // being members, still exist.
    v::RenderDevice::DestroyDefaultRenderDevice();
    modeltest::ModelTest::TearDown();
  }

  static bool Logged(const std::string &text) { return qvtest::LogCapture::Get().Contains(text); }
  // Counts lines, not occurrences: a line that holds the text twice adds 1.
  static int CountLogged(const std::string &text) {
    int count = 0;
    for (const std::string &line : qvtest::LogCapture::Get().Lines()) {
      count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
  }

  // The stage holds just a shader id; the text comes from the shared resources, which keep one per
  // profile. Asking for another profile shows where a source was stored.
  static std::string Text(QVPass *pass, int stage, const std::string &profile) {
    return v::Resources::GetInstance().GetShaderSource(pass->GetShaderStage(stage)->GetShaderId(),
                                                       profile);
  }

  // As members, the factories are built before SetUp selects GL2 and outlive TearDown.
  rdtest::FakeFactory gl2{"GL2"};
  rdtest::FakeFactory gl3{"GL3"};
};

QVRenderPass &RenderPass(QVDocument &document, std::size_t index) {
  auto *pass = dynamic_cast<QVRenderPass *>(document.GetPass(index));
  EXPECT_NE(pass, nullptr);
  return *pass;
}

// Version 3 ---------------------------------------------------------------------------

TEST_F(OldProjects, Version3ReadsEachPassWithItsSwitchesSourcesAndParameters) {
  // The first pass has a GL2 and a GL3 vertex source, so the choice between them can be seen. The
  // second wraps its shader in a group and has no GL3 source at all.
  const std::string text =
      "<?xml version='1.0'?><project v='3' a='GL3'><passes>"
      "<pass n='Qmx1cg==' e1='true' e2='1' cc='#ff000080'>" +
      Shader("VERTEX", Source("GL2", "old vertex") + Source("GL3", "\n\n\tvertex 3")) +
      Shader("FRAGMENT", Source("GL3", "fragment 3")) +
      "</pass>"
      "<pass e='no' pi='5' e3='1'><group>" +
      Shader("FRAGMENT", Source("GL2", "only GL2")) + "</group></pass></passes></project>";
  Documents loaded = Load(text);
  ASSERT_EQ(loaded.size(), 1u);
  QVDocument &document = *loaded[0];
  EXPECT_EQ(app->GetRendererName(), "GL3");
  // The loader adds passes, sources and parameters, yet a freshly loaded document must not count
  // as changed.
  EXPECT_FALSE(document.IsModified());
  EXPECT_TRUE(Logged("QVLoader: Loading version 3 project file..."));
  EXPECT_TRUE(Logged("QVLoader: Loading project: DONE!"));

  ASSERT_EQ(document.GetPasses().size(), 2u);
  QVRenderPass &blur = RenderPass(document, 0);
  QVRenderPass &second = RenderPass(document, 1);
  EXPECT_TRUE(blur.IsMaster());
  EXPECT_FALSE(second.IsMaster());
  EXPECT_EQ(blur.GetName(), "Blur");
  // This pass has no e attribute, so being enabled is the default; the second is off through
  // e='no'.
  EXPECT_TRUE(blur.IsEnabled());
  EXPECT_FALSE(second.IsEnabled());
  EXPECT_TRUE(blur.IsShaderStageEnabled(v::ShaderStage::TessControl));
  EXPECT_TRUE(blur.IsShaderStageEnabled(v::ShaderStage::TessEval));
  EXPECT_FALSE(blur.IsShaderStageEnabled(v::ShaderStage::Geometry));
  EXPECT_TRUE(second.IsShaderStageEnabled(v::ShaderStage::Geometry));
  // The digits are red, green, blue, alpha: ff gives 1.0, 00 gives 0.0, and 80 is 128, hence
  // 128/255.
  EXPECT_EQ(blur.clearColor, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
  EXPECT_EQ(second.GetPrimitiveIndex(), 5);
  EXPECT_EQ(second.GetPrimitivePath(), "") << "no pf keeps the path";

  // The two line breaks and the tab before the text are stripped, and the GL2 source that comes
  // first is passed over.
  EXPECT_EQ(Text(&blur, v::ShaderStage::Vertex, "GL3"), "vertex 3");
  EXPECT_EQ(Text(&blur, v::ShaderStage::Fragment, "GL3"), "fragment 3");
  EXPECT_EQ(Text(&second, v::ShaderStage::Fragment, "GL3"), "")
      << "no source of the file's back-end: the empty text";

  // The document's four are added once per pass.
  EXPECT_THAT(modeltest::VariableNames(document.GetParameters()),
              ElementsAre("time", "mouse", "resolution", "spectrum", "time", "mouse",
                          "resolution", "spectrum"));
  for (QVPass *pass : document.GetPasses()) {
    EXPECT_TRUE(pass->GetParameters().empty());
    const QVShaderStage *vertex = pass->GetShaderStage(v::ShaderStage::Vertex);
    const QVShaderStage *fragment = pass->GetShaderStage(v::ShaderStage::Fragment);
    EXPECT_THAT(modeltest::VariableNames(vertex->GetParameters()), ElementsAre("mvp", "minv"));
    EXPECT_THAT(modeltest::VariableNames(fragment->GetParameters()),
                ElementsAre("texture0", "texture1", "texture2", "texture3", "prevFrame",
                            "prevPass"));
    // The cast relies on mvp being first in the list. Each pass needs its own transform parameter
    // that points back to that pass, not to the master.
    EXPECT_EQ(static_cast<QVParameterTransformMVP *>(vertex->GetParameters()[0])->GetRenderPass(),
              pass);
    // Index 5 is prevPass, the last of the six fragment parameters.
    const auto *previous = dynamic_cast<QVParameterPrevPass *>(fragment->GetParameters()[5]);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->GetDisplayName(), "Previous Render Pass");
    // No pass is chosen on load, not even for the second pass, which does have one before it.
    EXPECT_EQ(previous->GetRenderPass(), nullptr);
    // Parameters go to the vertex and fragment stages; the geometry stage gets none, even in the
    // second pass where it is switched on.
    EXPECT_TRUE(
        pass->GetShaderStage(v::ShaderStage::Geometry)->GetParameters().empty());
  }
}

TEST_F(OldProjects, Version3AttributesReadByTheirRules) {
  // Each row puts its attributes on the single pass of a small file and checks that pass, so a new
  // rule needs just a new row.
  const struct {
    const char *name;
    std::string attributes;
    std::function<void(QVRenderPass &)> check;
  } cases[] = {
      {"missing attributes take their defaults", "",
       [](QVRenderPass &p) {
         EXPECT_TRUE(p.IsEnabled());
         EXPECT_FALSE(p.IsShaderStageEnabled(v::ShaderStage::TessControl));
         EXPECT_EQ(p.GetPrimitiveIndex(), 0);
         EXPECT_EQ(p.clearColor, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
       }},
      {"a number other than 0 is true; empty attributes count as missing",
       "e='2' e3='' n='' cc=''",
       [](QVRenderPass &p) {
         EXPECT_TRUE(p.IsEnabled());
         EXPECT_FALSE(p.IsShaderStageEnabled(v::ShaderStage::Geometry));
         EXPECT_EQ(p.GetName(), "A");
       }},
      {"the control stage alone ends off: a missing e2 switches both off", "e1='1'",
       [](QVRenderPass &p) {
         // The two tessellation stages are switched together and e2 is applied after e1, so its
         // default of off undoes e1='1'.
         EXPECT_FALSE(p.IsShaderStageEnabled(v::ShaderStage::TessControl));
         EXPECT_FALSE(p.IsShaderStageEnabled(v::ShaderStage::TessEval));
       }},
      {"a colour that does not read is transparent black", "cc='zz'",
       [](QVRenderPass &p) {
         // Differs from a missing colour in alpha: missing gives opaque black with alpha 1,
         // unreadable gives alpha 0.
         EXPECT_EQ(p.clearColor, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
       }},
      {"the mesh path is read for index 5 only", "pi='1' pf='L20ub3doZXJlL20ub2Jq'",
       [](QVRenderPass &p) {
         EXPECT_EQ(p.GetPrimitiveIndex(), 1);
         EXPECT_EQ(p.GetPrimitivePath(), "");
       }},
      {"a mesh path in Base64", "pi='5' pf='L25vd2hlcmUvbS5vYmo='",
       [](QVRenderPass &p) {
         EXPECT_EQ(p.GetPrimitiveIndex(), 5);
         EXPECT_EQ(p.GetPrimitivePath(), "/nowhere/m.obj");
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The root is called p here and project elsewhere; the reader does not depend on its name.
    Documents loaded = Load("<p v='3'><pass " + c.attributes + "/></p>");
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_EQ(loaded[0]->GetPasses().size(), 1u);
    c.check(RenderPass(*loaded[0], 0));
  }
}

TEST_F(OldProjects, BadBase64KeepsTheNameAndPathAndTheLoadGoesOn) {
  // Both values of the first pass hold characters outside the Base64 alphabet. The second pass is
  // valid and shows that reading continues after them.
  Documents loaded = Load("<p v='3'><pass n='B!ur' pi='5' pf='%%%'/><pass n='T2s='/></p>");
  ASSERT_EQ(loaded.size(), 1u);
  ASSERT_EQ(loaded[0]->GetPasses().size(), 2u);
  QVRenderPass &bad = RenderPass(*loaded[0], 0);
  EXPECT_EQ(bad.GetName(), "A") << "the name a first pass is given";
  EXPECT_EQ(bad.GetPrimitiveIndex(), 5);
  EXPECT_EQ(bad.GetPrimitivePath(), "");
  EXPECT_EQ(loaded[0]->GetPass(1)->GetName(), "Ok");
  // Exactly one line per bad attribute, quoting the raw value so that it can be found in the file.
  EXPECT_EQ(CountLogged("QVLoader: Attribute 'n' is not valid Base64: 'B!ur'"), 1);
  EXPECT_EQ(CountLogged("QVLoader: Attribute 'pf' is not valid Base64: '%%%'"), 1);
  EXPECT_TRUE(Logged("QVLoader: Loading project: DONE!"));
}

TEST_F(OldProjects, Version3WithoutPassesGivesAnEmptyDocument) {
  // Document parameters are added as passes are read, so with no pass there are none, rather than
  // the usual four.
  Documents loaded = Load("<p v='3' a='GL3'><other/></p>");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_TRUE(loaded[0]->GetPasses().empty());
  EXPECT_TRUE(loaded[0]->GetParameters().empty());
}

// Versions 1 and 2 ----------------------------------------------------------------------

TEST_F(OldProjects, Version2IsOneRenderPassWithTheSourcesOfTheFilesBackEnd) {
  // The switches sit on the root instead of a pass. The COMPUTE and typeless shaders must not end
  // up in the vertex or geometry stage, and the second FRAGMENT shader competes with the first.
  const std::string text =
      "<project v='2' a='GL3' s1='true' s2='false' s3='1'><shaders>" +
      Shader("VERTEX", Source("GL2", "gl2 vertex") + Source("GL3", "\r\n\n vertex 3  \n")) +
      Shader("COMPUTE", Source("GL3", "compute")) + Shader("", Source("GL3", "typeless")) +
      Shader("FRAGMENT", Source("GL3", "first fragment")) +
      "<nested>" + Shader("FRAGMENT", "<wrap>" + Source("GL3", "last fragment") + "</wrap>") +
      "</nested>" + Shader("GEOMETRY", Source("GL2", "gl2 only")) + "</shaders></project>";
  Documents loaded = Load(text);
  ASSERT_EQ(loaded.size(), 1u);
  QVDocument &document = *loaded[0];
  EXPECT_EQ(app->GetRendererName(), "GL3");
  EXPECT_TRUE(Logged("QVLoader: Loading version 2 project file..."));
  EXPECT_FALSE(document.IsModified());
  ASSERT_EQ(document.GetPasses().size(), 1u);
  QVRenderPass &pass = RenderPass(document, 0);
  EXPECT_TRUE(pass.IsMaster());
  EXPECT_FALSE(pass.IsShaderStageEnabled(v::ShaderStage::TessControl))
      << "s1 switched both on, s2 both off";
  EXPECT_FALSE(pass.IsShaderStageEnabled(v::ShaderStage::TessEval));
  EXPECT_TRUE(pass.IsShaderStageEnabled(v::ShaderStage::Geometry));

  EXPECT_EQ(Text(&pass, v::ShaderStage::Vertex, "GL3"), "vertex 3  \n")
      << "leading white space goes, trailing stays";
  // Of two shaders of one type the later in the file wins. Shaders and sources are found at any
  // depth, here inside nested and wrap.
  EXPECT_EQ(Text(&pass, v::ShaderStage::Fragment, "GL3"), "last fragment");
  // A shader without a GL3 source leaves the stage with empty text.
  EXPECT_EQ(Text(&pass, v::ShaderStage::Geometry, "GL3"), "");
  EXPECT_NE(Text(&pass, v::ShaderStage::Vertex, "GL2"), "gl2 vertex")
      << "only the file's back-end is read";

  EXPECT_THAT(modeltest::VariableNames(document.GetParameters()),
              ElementsAre("time", "mouse", "resolution", "spectrum"));
  EXPECT_THAT(modeltest::VariableNames(
                  pass.GetShaderStage(v::ShaderStage::Vertex)->GetParameters()),
              ElementsAre("mvp", "minv"));
  // One fewer than in version 3: prevPass is not added here.
  EXPECT_THAT(modeltest::VariableNames(
                  pass.GetShaderStage(v::ShaderStage::Fragment)->GetParameters()),
              ElementsAre("texture0", "texture1", "texture2", "texture3", "prevFrame"));
}

TEST_F(OldProjects, VersionsBelow3AndUnreadableVersionsGoToTheVersion2Reader) {
  // Zero, text that is no number, a missing attribute, 1 and a negative number all take the same
  // route.
  for (const std::string root : {"v='0'", "v='abc'", "", "v='1'", "v='-4'"}) {
    SCOPED_TRACE(root);
    qvtest::LogCapture::Get().Clear();
    // A version 3 reader would take the name from n; that it stays A below proves which reader
    // ran.
    Documents loaded = Load("<p " + root + "><pass n='Qmx1cg=='/></p>");
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_EQ(loaded[0]->GetPasses().size(), 1u) << "one pass whatever the file holds";
    EXPECT_EQ(loaded[0]->GetPass(0)->GetName(), "A") << "pass elements are version 3's";
    EXPECT_EQ(loaded[0]->GetParameters().size(), 4u);
    EXPECT_EQ(app->GetRendererName(), "GL2") << "no a, no switch";
  }
}

TEST_F(OldProjects, AnEmptyBackEndTakesTheSourcesWithoutAProfile) {
  // With no a, the source that has no profile is the match. The GL2 source is passed over although
  // GL2 is the device in use.
  Documents loaded = Load("<p v='2'>" +
                          Shader("FRAGMENT", Source("GL2", "named") +
                                                 "<source><![CDATA[  nameless]]></source>") +
                          "</p>");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(Text(loaded[0]->GetPass(0), v::ShaderStage::Fragment, "GL2"), "nameless")
      << "stored for the current device";
}

TEST_F(OldProjects, ABackEndThatCannotBeUsedKeepsTheCurrentOneAndTheLoadGoesOn) {
  // Covers two ways to fail: NOPE has no factory in this test, while ES3 has one that was built
  // with false.
  rdtest::FakeFactory broken("ES3", false);
  for (const std::string renderer : {"NOPE", "ES3"}) {
    for (const std::string version : {"2", "3"}) {
      SCOPED_TRACE(renderer + " in version " + version);
      // One text serves both readers: version 3 takes the pass element as a pass, version 2 just
      // finds the shader inside it.
      Documents loaded = Load("<p v='" + version + "' a='" + renderer + "'><pass>" +
                              Shader("FRAGMENT", Source(renderer, "text")) + "</pass></p>");
      ASSERT_EQ(loaded.size(), 1u);
      ASSERT_EQ(loaded[0]->GetPasses().size(), 1u);
      EXPECT_EQ(app->GetRendererName(), "GL2");
      // The name held by app is not enough: after the failed switch a GL2 device must still exist
      // as well.
      ASSERT_NE(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);
      EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false)->GetName(), "GL2");
      // The source is looked up by the name in the file, such as NOPE, but stored under GL2, so
      // the text survives on a machine without that back-end.
      EXPECT_EQ(Text(loaded[0]->GetPass(0), v::ShaderStage::Fragment, "GL2"), "text")
          << "the file's source, stored for the device in use";
    }
  }
}

} // namespace
