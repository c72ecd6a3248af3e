// Shader evaluation of the application object: from the stage editors' text
// to the sources the render device draws with.
#include "Quorvane.h"
#include "QVComputePass.h"
#include "QVDocument.h"
#include "QVDocumentPropertiesView.h"
#include "QVDraftKeeper.h"
#include "QVEditorDocumentView.h"
#include "QVEditorPassView.h"
#include "QVEditorShaderStageView.h"
#include "QVParameter.h"
#include "QVPass.h"
#include "QVRenderPass.h"
#include "QVRootView.h"
#include "QVShaderEvaluation.h"
#include "QVShaderStage.h"
#include "QVUtil.h"

#include "v/sc_Glslang.h"
#include "v/v_Resource.h"
#include "v/v_Log.h"
#include "v/v_Mesh.h"
#include "v/v_RenderDevice.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Text.h"
#include "v/v_Texture.h"
#include "v/v_Time.h"
#include "v/v_VertexFormat.h"

#include <Poco/Format.h>
#include <Poco/RegularExpression.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// A compute pass's source as the OpenGL family compiles it: its work-group
// size defined after the version line. Any other pass's text as it is.
std::string WithLocalSize(const QVPass &pass, const std::string &text) {
  const auto *compute = dynamic_cast<const QVComputePass *>(&pass);
  if (compute == nullptr)
    return text;
  const std::array<std::uint32_t, 3> &size = compute->GetThreads();
  return QVShaderEvaluation::InsertLocalSize(text, size[0], size[1], size[2]);
}

std::int64_t NowMicroseconds() {
  return static_cast<std::int64_t>(v::GetElapsedMilliseconds() * 1000.0);
}

bool IsOpenGLFamily(const std::string &rendererName) {
  return rendererName.rfind("GL", 0) == 0 || rendererName.rfind("ES", 0) == 0;
}

using StageTexts = std::array<std::string, v::ShaderStage::kCount>;

// The texts a pass would draw with once `text` is the source of stage
// `edited`: each other enabled, supported stage's held text (when
// `withHeld`; `held` gets its bit) or else the text it draws with; the
// rest empty.
StageTexts PassSources(const QVPass &pass, const QVEditorPassView *view, std::uint32_t supported,
                       std::int32_t edited, const std::string &text, bool withHeld,
                       std::uint32_t &held) {
  StageTexts sources;
  const v::Resources &resources = v::Resources::GetInstance();
  for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
    const auto i = static_cast<std::size_t>(type);
    if (type == edited) {
      sources[i] = text;
      continue;
    }
    const QVShaderStage *stage = pass.GetShaderStage(i);
    if (stage == nullptr || !pass.IsShaderStageEnabled(type) || (supported & (1u << type)) == 0)
      continue;
    const QVEditorShaderStageView *editor = view != nullptr ? view->GetStageView(type) : nullptr;
    if (const std::string *heldText = editor != nullptr && withHeld ? editor->GetHeldText() : nullptr) {
      sources[i] = *heldText;
      held |= 1u << type;
    } else if (const v::ShaderResource *shader = resources.GetShaderResource(stage->GetShaderId())) {
      // What the device draws with: a stored text no evaluation has taken
      // (a save stores the editors' texts as they are) is not.
      sources[i] = shader->GetDrawnSource("");
    }
  }
  return sources;
}

// A driver's link log names neither the stages it linked nor which stage
// declares the uniform or version it speaks of: the lines that say so
// follow it, with the stages by their tab names.
std::string WithLinkNote(std::string log, const StageTexts &sources) {
  std::array<std::string, v::ShaderStage::kCount> names;
  for (std::size_t i = 0; i < names.size(); ++i)
    names[i] = QVUtil::GetShaderStageName(static_cast<std::int32_t>(i));
  if (!log.empty() && log.back() != '\n')
    log += '\n';
  return log + QVShaderEvaluation::DescribeLinkFailure(log, sources, names);
}

// Whether the device links the texts. A set that links is remembered on
// the pass's editor page with what its program reads (Links' skip
// compares with it), and `reads` gets that; when not, `log` gets the
// program's log, or the failing stage's with `failed` that stage (-1 for
// the program's).
bool CheckLink(v::RenderDevice &device, QVEditorPassView *view, const StageTexts &sources,
               std::string &log, std::int32_t &failed, v::ProgramReads &reads) {
  StageTexts stageLogs;
  std::string programLog;
  v::ProgramReads linked;
  if (device.CheckShaderProgram(sources, stageLogs, programLog, &linked)) {
    if (view != nullptr) {
      view->mLinkedDevice = device.GetName();
      view->mLinkedTexts = sources;
      view->mLinkedReads = linked;
    }
    reads = std::move(linked);
    return true;
  }
  // A failure without any log still says what happened.
  log = programLog;
  failed = -1;
  for (std::size_t i = 0; log.empty() && i < stageLogs.size(); ++i) {
    log = stageLogs[i];
    failed = log.empty() ? -1 : static_cast<std::int32_t>(i);
  }
  if (log.empty())
    log = "error: the pass's stages do not link";
  if (failed < 0)
    log = WithLinkNote(log, sources);
  return false;
}

// Whether the texts link on the device; when they do, `reads` gets what
// their program reads, and when not, `log` gets the program's log (or the
// failing stage's). The driver is not asked again for a set that differs
// from the one that last linked in the pass only in the edited stage, and
// there only inside function bodies that use no global name anew
// (QVShaderEvaluation::LinkInterface): a link's answer does not turn on
// those, and most live edits change nothing else; nor does what the
// program reads, since the bodies use the same inputs and blocks. Every
// other stage must be the very text that linked: a text stored around the
// evaluation (a save stores the editors' texts as they are) may not even
// compile.
bool Links(v::RenderDevice &device, QVEditorPassView *view, std::int32_t edited,
           const StageTexts &sources, std::string &log, v::ProgramReads &reads) {
  const auto slot = static_cast<std::size_t>(edited);
  if (view != nullptr && !view->mLinkedDevice.empty() && view->mLinkedDevice == device.GetName()) {
    bool same = true;
    for (std::size_t i = 0; same && i < sources.size(); ++i)
      same = i == slot || sources[i] == view->mLinkedTexts[i];
    if (same && QVShaderEvaluation::LinkInterface(sources[slot]) ==
                    QVShaderEvaluation::LinkInterface(view->mLinkedTexts[slot])) {
      view->mLinkedTexts[slot] = sources[slot];
      reads = view->mLinkedReads;
      return true;
    }
  }
  std::int32_t failed = -1;
  return CheckLink(device, view, sources, log, failed, reads);
}

// The stages that take part in a link of the texts, a bit per type.
std::uint32_t StagesOf(const StageTexts &sources) {
  std::uint32_t stages = 0;
  for (std::size_t i = 0; i < sources.size(); ++i)
    stages |= sources[i].empty() ? 0u : 1u << i;
  return stages;
}

// --- what the program reads and the pass does not feed --------------------------------------

// The names of the attributes a render pass draws with, and what they
// belong to: its model, or the full-screen quad. False for a compute pass
// and for a render pass with neither (it draws nothing).
bool FedAttributes(const QVPass &pass, std::vector<std::string> &names, std::string &what) {
  if (pass.GetType() != QVPass::RENDER)
    return false;
  const v::Mesh *mesh = static_cast<const QVRenderPass &>(pass).GetMesh();
  const v::VertexFormat *format =
      mesh != nullptr ? mesh->vertexFormat : QVRenderPass::GetQuadFormat();
  if (format == nullptr)
    return false;
  what = mesh != nullptr ? "the pass's model" : "the full-screen quad";
  for (std::size_t i = 0; i < format->GetAttributeCount(); ++i)
    names.push_back(format->GetAttribute(i)->name);
  return true;
}

// A parameter's value as a warning shows it: its numbers, or whether it
// holds a texture.
std::string ValueText(const v::ShaderParameter &value) {
  const v::ShaderParameterType type = value.GetType();
  if (type == v::ShaderParameterType::Sampler || type == v::ShaderParameterType::Image)
    return value.GetTexture() != nullptr ? "a texture" : "no texture";
  const bool ints = type == v::ShaderParameterType::Int1 || type == v::ShaderParameterType::Int2 ||
                    type == v::ShaderParameterType::Int3 || type == v::ShaderParameterType::Int4;
  const std::size_t count = value.GetDataSize() / 4;
  std::ostringstream text;
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t n = 0;
    float f = 0.0f;
    text << (i == 0 ? "" : ", ");
    if (ints) {
      std::memcpy(&n, value.GetData() + i * 4, 4);
      text << n;
    } else {
      std::memcpy(&f, value.GetData() + i * 4, 4);
      text << f;
    }
  }
  return count == 1 ? text.str() : "(" + text.str() + ")";
}

// Two textures are one value when they show one image: two parameters that
// load the same file each hold a texture object of their own over it.
bool SameTexture(const v::Texture *a, const v::Texture *b) {
  const auto *a2D = dynamic_cast<const v::Texture2D *>(a);
  const auto *b2D = dynamic_cast<const v::Texture2D *>(b);
  return a == b || (a2D != nullptr && b2D != nullptr && a2D->GetResource() != nullptr &&
                    a2D->GetResource() == b2D->GetResource());
}

// A parameter without data (a texture) has no buffer at all, and memcmp may
// not be handed a null pointer even for no bytes.
bool SameValue(const v::ShaderParameter &a, const v::ShaderParameter &b) {
  if (a.GetType() != b.GetType() || a.GetDataSize() != b.GetDataSize() ||
      !SameTexture(a.GetTexture(), b.GetTexture()))
    return false;
  return a.GetDataSize() == 0 || std::memcmp(a.GetData(), b.GetData(), a.GetDataSize()) == 0;
}

// A line for each uniform name that parameters of two or more of the
// `stages` of the pass (a bit per type) set, stage `type` among them, with
// values that differ as the evaluation runs. The stages of a pass share one
// uniform of a name, in one linked program as in a pipeline of stage
// programs: the value of the last of those stages (in the order vertex to
// fragment) is sent last, and every stage reads it.
std::string ParameterWarnings(const QVPass &pass, std::int32_t type, std::uint32_t stages) {
  std::map<std::string, std::vector<std::pair<std::int32_t, const v::ShaderParameter *>>> byName;
  for (std::int32_t s = 0; s < v::ShaderStage::Compute; ++s) {
    const QVShaderStage *stage = pass.GetShaderStage(static_cast<std::size_t>(s));
    if (stage == nullptr || (stages & (1u << s)) == 0)
      continue;
    for (const QVParameter *parameter : stage->GetParameters()) {
      for (std::size_t u = 0; u < parameter->GetUniformCount(); ++u) {
        const v::ShaderParameter *value = parameter->GetUniform(u);
        auto &setters = byName[value->GetName()];
        // One value a stage: the first parameter of a name in its list.
        if (setters.empty() || setters.back().first != s)
          setters.emplace_back(s, value);
      }
    }
  }
  std::string warnings;
  for (const auto &[name, setters] : byName) {
    const bool involved = std::any_of(setters.begin(), setters.end(),
                                      [type](const auto &setter) { return setter.first == type; });
    // Captured through an initializer: Clang 14 cannot capture a structured
    // binding by name.
    const bool differ =
        std::any_of(setters.begin(), setters.end(), [&list = setters](const auto &setter) {
          return !SameValue(*setter.second, *list.front().second);
        });
    if (!involved || !differ)
      continue;
    std::string attached;
    for (std::size_t i = 0; i < setters.size(); ++i) {
      attached += i == 0 ? "" : i + 1 == setters.size() ? " and to " : ", ";
      attached += "the " + QVUtil::GetShaderStageName(setters[i].first) + " stage (" +
                  ValueText(*setters[i].second) + ")";
    }
    const auto &[last, value] = setters.back();
    warnings += "warning: parameter `" + name + "` is attached to " + attached +
                " with different values: the stages of a pass share one uniform of a name, "
                "and each stage reads the " +
                QVUtil::GetShaderStageName(last) + " stage's value (" + ValueText(*value) +
                ")\n";
  }
  return warnings;
}

// The value of the first parameter in `list` that sets a uniform of the
// name, or null.
const v::ShaderParameter *FirstOfName(const std::vector<QVParameter *> &list,
                                      const std::string &name) {
  for (const QVParameter *parameter : list) {
    for (std::size_t u = 0; u < parameter->GetUniformCount(); ++u) {
      if (parameter->GetUniform(u)->GetName() == name)
        return parameter->GetUniform(u);
    }
  }
  return nullptr;
}

// The parameter lists whose values reach stage `type` of a pass, in the
// order they are declared and applied: the project's, the pass's, the
// stage's own. Of one uniform name the first parameter decides the type
// the stage declares; a parameter of another type never reaches it. Of
// those of that type, each value is copied in when it changes and all of
// them again after the declarations are rebuilt (opening a project,
// attaching a parameter), in this order: the nearest one's then stays
// until a farther one's changes.
std::array<const std::vector<QVParameter *> *, 3> ReachingLists(const QVPass &pass,
                                                                std::int32_t type) {
  const QVDocument *document = pass.GetDocument();
  const QVShaderStage *stage = pass.GetShaderStage(static_cast<std::size_t>(type));
  return {document != nullptr ? &document->GetParameters() : nullptr, &pass.GetParameters(),
          stage != nullptr ? &stage->GetParameters() : nullptr};
}

bool Reads(const std::vector<v::ProgramVariable> &uniforms, const std::string &name) {
  return std::any_of(uniforms.begin(), uniforms.end(),
                     [&name](const v::ProgramVariable &uniform) { return uniform.name == name; });
}

// "the project's, the pass's and the Fragment stage's"; each item after the
// first with `to` before it ("to ") when given.
std::string Listed(const std::vector<std::string> &items, const std::string &to = "") {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " + to : ", " + to) + items[i];
  return text;
}

// A line for each uniform name that a parameter of stage `type` sets and a
// parameter of its pass or of the project sets too, or that one of the pass
// and one of the project set and the stage's program reads (`uniforms`),
// with values that differ as the evaluation runs: which one the stage reads
// (ReachingLists).
std::string HiddenParameterWarnings(const QVPass &pass, std::int32_t type,
                                    const std::vector<v::ProgramVariable> &uniforms) {
  const std::array<const std::vector<QVParameter *> *, 3> lists = ReachingLists(pass, type);
  const std::string stageName = QVUtil::GetShaderStageName(type);
  const std::array<std::string, 3> owners = {"the project", "the pass",
                                             "the " + stageName + " stage"};
  const std::array<std::string, 3> whose = {"the project's", "the pass's", "its own"};
  constexpr std::size_t kStage = 2;
  std::map<std::string, std::array<const v::ShaderParameter *, 3>> byName;
  for (std::size_t level = 0; level < lists.size(); ++level) {
    if (lists[level] == nullptr)
      continue;
    for (const QVParameter *parameter : *lists[level]) {
      for (std::size_t u = 0; u < parameter->GetUniformCount(); ++u) {
        const v::ShaderParameter *value = parameter->GetUniform(u);
        auto &setters = byName[value->GetName()];
        if (setters[level] == nullptr)
          setters[level] = value;
      }
    }
  }
  std::string warnings;
  for (const auto &[name, setters] : byName) {
    std::vector<std::size_t> levels;
    for (std::size_t level = 0; level < setters.size(); ++level) {
      if (setters[level] != nullptr)
        levels.push_back(level);
    }
    if (levels.size() < 2 || (setters[kStage] == nullptr && !Reads(uniforms, name)))
      continue;
    const v::ShaderParameterType declared = setters[levels.front()]->GetType();
    std::size_t read = levels.front();
    for (std::size_t level : levels)
      read = setters[level]->GetType() == declared ? level : read;
    if (std::all_of(levels.begin(), levels.end(),
                    [&](std::size_t level) { return SameValue(*setters[level], *setters[read]); }))
      continue;
    std::vector<std::string> attached, later, never;
    for (std::size_t level : levels) {
      attached.push_back(owners[level] + " (" + ValueText(*setters[level]) + ")");
      if (level == read)
        continue;
      (setters[level]->GetType() == declared ? later : never).push_back(owners[level] + "'s");
    }
    std::string line = "warning: parameter `" + name + "` is attached to " +
                       Listed(attached, "to ") + " with different values: the " + stageName +
                       " stage reads " + whose[read] + " (" + ValueText(*setters[read]) + ")";
    if (!later.empty())
      line += ", and " + Listed(later) + " only once " +
              (later.size() == 1 ? "it changes" : "they change");
    if (!never.empty())
      line += "; " + Listed(never) + " never, being of another type than " +
              owners[levels.front()] + "'s, which declares the name";
    warnings += line + "\n";
  }
  return warnings;
}

// A line for each uniform that stage `type` reads (`uniforms`) whose
// parameter, the first of its name (ReachingLists), has a value of another
// type: GL does not take it, and the uniform reads zero.
std::string TypeWarnings(const QVPass &pass, std::int32_t type,
                         const std::vector<v::ProgramVariable> &uniforms) {
  const std::array<const std::vector<QVParameter *> *, 3> lists = ReachingLists(pass, type);
  std::string warnings;
  for (const v::ProgramVariable &uniform : uniforms) {
    const v::ShaderParameter *value = nullptr;
    for (auto list = lists.begin(); value == nullptr && list != lists.end(); ++list)
      value = *list != nullptr ? FirstOfName(**list, uniform.name) : nullptr;
    if (value != nullptr && !v::ShaderParameterSetsUniform(value->GetType(), uniform.type))
      warnings += "warning: " +
                  v::ShaderParameterMismatchText(uniform.name, value->GetType(), uniform.type) +
                  "\n";
  }
  return warnings;
}

// A line for each fragment output of fewer than four components: its alpha
// is never written, and what the pass shows then turns on the alpha the
// target is left with.
std::string OutputWarnings(const std::vector<v::ProgramVariable> &outputs) {
  std::string warnings;
  for (const v::ProgramVariable &output : outputs) {
    if (output.type.empty() || output.type.back() == '4')
      continue;
    const char *article = output.type.front() == 'i' ? "an " : "a ";
    warnings += "warning: fragment output `" + output.name + "` is " + article + output.type +
                ": its alpha is not written, so what the pass shows depends on the alpha the "
                "driver leaves in its target (write a vec4 with the alpha you mean, 1.0 for "
                "opaque)\n";
  }
  return warnings;
}

// The warnings of stage `type` of a pass whose `stages` (a bit per type)
// linked into a program that reads `reads`: what that program reads and
// the pass does not feed, a line each. Parameters of one name in two
// stages meet in one uniform on the OpenGL family only (`openGL`).
std::string ReadWarnings(const QVPass &pass, std::int32_t type, std::uint32_t stages,
                         const v::ProgramReads &reads, bool openGL) {
  std::string warnings;
  std::vector<std::string> fed;
  std::string what;
  if (type == v::ShaderStage::Vertex && FedAttributes(pass, fed, what))
    warnings += QVShaderEvaluation::UnfedInputWarnings(reads.attributes, fed, what);
  if (type < 0 || type >= v::ShaderStage::kCount)
    return warnings;
  const auto slot = static_cast<std::size_t>(type);
  warnings += QVShaderEvaluation::UniformBlockWarnings(reads.uniformBlocks[slot]);
  if (type == v::ShaderStage::Fragment)
    warnings += OutputWarnings(reads.fragmentOutputs);
  if (openGL)
    warnings += ParameterWarnings(pass, type, stages);
  return warnings + HiddenParameterWarnings(pass, type, reads.uniforms[slot]) +
         TypeWarnings(pass, type, reads.uniforms[slot]);
}

// Each warning line once in the log, as the stage's messages show it.
void LogWarnings(Poco::Logger &logger, const std::string &check, std::size_t pass,
                 std::int32_t type, const std::string &warnings) {
  std::istringstream lines(warnings);
  for (std::string line; std::getline(lines, line);)
    poco_warning(logger, Poco::format("%s: pass %z stage %d: %s", check, pass, type, line));
}

// The text as the stage's source for the device's own profile, through the
// resource, so the device drops the program it built from the old text; the
// next draw links the new one.
void StoreSource(const QVShaderStage &stage, const std::string &text) {
  v::Resources &resources = v::Resources::GetInstance();
  if (v::ShaderResource *shader = resources.GetShaderResource(stage.GetShaderId()))
    shader->SetSource(text, "");
  else if (!stage.GetShaderId().empty())
    resources.SetShaderSource(stage.GetShaderId(), text, "");
}

// What an editor says of a stage that shows its default text because the
// project has none of its own for the back-end; empty otherwise.
std::string DefaultTextNote(const QVShaderStage &stage, const std::string &backEnd,
                            std::int32_t type) {
  if (!stage.ShowsDefaultTextFor(backEnd))
    return std::string();
  return "This project has no " + QVUtil::GetShaderStageName(type) + " text for " +
         QVDocumentPropertiesView::GetRendererDisplayName(backEnd) + " (" + backEnd +
         "): the stage shows and draws its default text instead.\n";
}

// No error mark in the editor, and `message` below it.
void ShowUnmarked(QVEditorShaderStageView &view, const std::string &message) {
  view.SetErrorLineEnabled(false);
  view.SetErrorLine(-1);
  view.SetMessage(message);
}

// The editor of a stage whose text was just stored: its text agrees with
// the stage, no mark, no hold, the compile log (warnings) as its message (a
// copy: it may be the held log, which releasing the hold frees).
void ShowStored(QVEditorShaderStageView &view, std::string log) {
  view.MarkStored();
  view.ReleaseHeld();
  ShowUnmarked(view, log);
}

} // namespace

void Quorvane::CollectLastEditTime() {
  const QVDocument *document = GetCurrentDocument();
  if (document == nullptr || document->GetPasses().empty() || mRootView == nullptr)
    return;
  const auto *editor = dynamic_cast<QVEditorDocumentView *>(
      mRootView->mEditorTabPanel->GetTabView(mCurrentDocumentIndex));
  if (editor == nullptr)
    return;
  const std::vector<QVPass *> &passes = document->GetPasses();
  for (std::size_t i = 0; i < passes.size(); ++i) {
    if (!passes[i]->IsEnabled())
      continue;
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      if ((mSupportedStages & (1u << type)) == 0 || !passes[i]->IsShaderStageEnabled(type))
        continue;
      if (const QVEditorShaderStageView *stage = editor->GetStageView(i, type))
        mLastEditTime = std::max(mLastEditTime, stage->GetModifiedTime());
    }
  }
}

void Quorvane::EvaluateShaders() {
  // A current document with passes, and a device to compile on.
  QVDocument *document = GetCurrentDocument();
  if (document == nullptr)
    return;
  v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(true);
  if (device == nullptr || document->GetPasses().empty() || mRootView == nullptr)
    return;
  const bool openGL = IsOpenGLFamily(mRendererName);
  // Mode 2 compares the newest edit with this stamp: every edit up to now is
  // evaluated here.
  mLastEvaluationTime = NowMicroseconds();
  const auto *editor = dynamic_cast<QVEditorDocumentView *>(
      mRootView->mEditorTabPanel->GetTabView(mCurrentDocumentIndex));
  if (editor == nullptr)
    return;

  // Every changed stage of the enabled passes; the edited texts are in the
  // document's draft before the first of them is compiled and drawn.
  bool drafted = false;
  bool stored = false;
  const std::vector<QVPass *> &passes = document->GetPasses();
  for (std::size_t i = 0; i < passes.size(); ++i) {
    QVPass *pass = passes[i];
    if (!pass->IsEnabled())
      continue;
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      if (stage == nullptr || !pass->IsShaderStageEnabled(type))
        continue;
      QVEditorShaderStageView *view = editor->GetStageView(i, type);
      if (view == nullptr || !view->IsModified())
        continue;
      // A text held back is run only when the user edits it or asks for
      // it, whatever else marked its editor (a save, a change of the
      // evaluation mode or of a compute pass's size).
      if (mDraftKeeper && mDraftKeeper->GetHeld(*document, *pass, type) != nullptr) {
        if (mDraftKeeper->IsHeld(*document, *pass, type, view->GetText())) {
          view->SetModified(false);
          continue;
        }
        mDraftKeeper->Release(*document, *pass, type);
      }
      if (!drafted && mDraftKeeper) {
        mDraftKeeper->BeforeEvaluation(*document, *editor);
        drafted = true;
      }
      const double start = v::GetElapsedMilliseconds();

      // Cleared before compiling: a failing text is tried once per edit.
      std::string text = view->GetText();
      view->SetModified(false);
      // The GL family takes a compute pass's work-group size from defines in
      // its text; the editor keeps the user's text.
      if (openGL)
        text = WithLocalSize(*pass, text);
      // The optional front-end validation, then the device's own test
      // compile; a text the front-end refuses never reaches the driver.
      std::string log;
      bool compiled = true;
      if (mPreValidate && openGL) {
        static sc::Glslang glslang;
        compiled = glslang.Validate(v::ShaderStageToCrossStage(static_cast<v::ShaderStage::Type>(type)),
                                    v::Utf8ToAscii(text), log);
      }
      if (compiled)
        compiled = device->CheckShaderStage(static_cast<v::ShaderStage::Type>(type), text, log);
      // A stage that compiles alone may still not link with the pass's
      // other stages (mismatched types or blocks); stored, it would draw
      // nothing. The other stages' held texts take part: with them, an
      // interface shared by two stages changes one stage at a time. A set
      // that fails with them is tried without them, so a held stage does
      // not keep an unrelated edit from being stored.
      view->ReleaseHeld();
      std::uint32_t held = 0;
      std::string linkLog;
      bool linkFailed = false;
      // What the linked stages read that the pass does not feed: warnings,
      // once per evaluation, as the driver's own are.
      std::string warnings;
      if (compiled && type != v::ShaderStage::Compute) {
        QVEditorPassView *passView = editor->GetPassView(i);
        v::ProgramReads reads;
        StageTexts sources = PassSources(*pass, passView, mSupportedStages, type, text, true, held);
        bool links = Links(*device, passView, type, sources, linkLog, reads);
        if (!links && held != 0) {
          std::uint32_t none = 0;
          std::string ignored;
          held = 0;
          sources = PassSources(*pass, passView, mSupportedStages, type, text, false, none);
          links = Links(*device, passView, type, sources, ignored, reads);
        }
        if (links)
          warnings = ReadWarnings(*pass, type, StagesOf(sources), reads, openGL);
        if (!links) {
          view->HoldForLink(text, log);
          log = linkLog;
          compiled = false;
          linkFailed = true;
        }
      }
      if (compiled) {
        StoreSource(*stage, text);
        stored = true;
        view->MarkStored();
        view->SetErrorLineEnabled(false);
        view->SetErrorLine(-1);
        // Held texts that link with this one go with it.
        for (std::int32_t other = 0; other < v::ShaderStage::kCount; ++other) {
          QVEditorShaderStageView *heldView = editor->GetStageView(i, other);
          const QVShaderStage *heldStage = pass->GetShaderStage(static_cast<std::size_t>(other));
          if ((held & (1u << other)) == 0 || heldView == nullptr || heldStage == nullptr)
            continue;
          StoreSource(*heldStage, *heldView->GetHeldText());
          ShowStored(*heldView, heldView->GetHeldLog());
          poco_debug(mLogger, Poco::format("EvaluateShaders: pass %z stage %d compiled with stage %d",
                                           i, other, type));
        }
        // Warnings, if any.
        view->SetMessage(log + warnings);
        LogWarnings(mLogger, "EvaluateShaders", i, type, warnings);
      } else {
        // The previous source stays in use.
        ShowFailure(*view, log, linkFailed);
      }
      poco_debug(mLogger, Poco::format("EvaluateShaders: pass %z stage %d %s in %.1f ms", i, type,
                                       std::string(compiled ? "compiled" : "failed"),
                                       v::GetElapsedMilliseconds() - start));
    }
  }
  // Good once they have drawn.
  if (stored && mDraftKeeper)
    mDraftKeeper->Stored(*document);
}

void Quorvane::ShowFailure(QVEditorShaderStageView &view, const std::string &log, bool link) const {
  static const Poco::RegularExpression linkPosition("(?<![\\w.])0[:(]([1-9]\\d*)");
  QVShaderEvaluation::ErrorLine found =
      QVShaderEvaluation::FindErrorLine(log, link ? linkPosition : mErrorLineExpression);
  // A link log without a line of its own may name a uniform or the version:
  // this stage's declaration of it is the line to mark.
  if (link && found.kind == QVShaderEvaluation::ErrorLine::Kind::Unknown) {
    const std::int32_t declared = QVShaderEvaluation::LinkDeclarationLine(log, view.GetText());
    if (declared >= 0)
      found = {QVShaderEvaluation::ErrorLine::Kind::Line, declared};
  }
  switch (found.kind) {
  case QVShaderEvaluation::ErrorLine::Kind::Line:
    view.SetErrorLine(found.line);
    view.SetErrorLineEnabled(mMarkErrorLine);
    break;
  case QVShaderEvaluation::ErrorLine::Kind::None:
    view.SetErrorLineEnabled(false);
    view.SetErrorLine(-1);
    break;
  case QVShaderEvaluation::ErrorLine::Kind::Unknown:
    break;
  }
  view.SetMessage(log);
}

std::int32_t Quorvane::ShowLinkFailure(const QVEditorDocumentView &editor, std::size_t index,
                                       const QVPass &pass, std::uint32_t linking,
                                       const std::string &log, std::int32_t failed,
                                       std::uint32_t *shown) const {
  // A stage's own log (a stage the device refuses) is a compile log.
  const bool program = failed < 0;
  std::uint32_t stages = 0;
  if (program) {
    failed = QVShaderEvaluation::LinkFailureStage(
        log, linking, static_cast<std::int32_t>(pass.GetSelectedShaderStage()));
    // A uniform the log names (one name with two types, say) is as much
    // the fault of each stage that declares it.
    StageTexts texts;
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      if (const QVEditorShaderStageView *view = editor.GetStageView(index, type))
        texts[static_cast<std::size_t>(type)] = view->GetText();
    }
    stages = QVShaderEvaluation::LinkDeclaringStages(log, texts, linking);
  }
  if (failed >= 0)
    stages |= 1u << failed;
  for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
    QVEditorShaderStageView *view = editor.GetStageView(index, type);
    if ((stages & (1u << type)) != 0 && view != nullptr)
      ShowFailure(*view, log, program);
  }
  if (shown != nullptr)
    *shown = stages;
  return failed;
}

void Quorvane::NoteDefaultTextsWhileHeld(const QVDocument &document) {
  if (mUncheckedDefaultsNoted)
    return;
  mUncheckedDefaultsNoted = true;
  const QVEditorDocumentView *editor = GetDocumentEditor(&document);
  if (editor == nullptr)
    return;
  const std::string check = mUncheckedAfterSwitch ? "CheckSwitchedDocument" : "CheckOpenedDocument";
  const std::vector<QVPass *> &passes = document.GetPasses();
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const QVPass *pass = passes[i];
    if (!pass->IsEnabled())
      continue;
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      QVEditorShaderStageView *view = editor->GetStageView(i, type);
      if (stage == nullptr || view == nullptr || !pass->IsShaderStageEnabled(type) ||
          !IsShaderStageSupported(type))
        continue;
      const std::string note = DefaultTextNote(*stage, mRendererName, type);
      if (note.empty())
        continue;
      ShowUnmarked(*view, mHeldDocumentMessage + "\n" + note);
      poco_information(mLogger, Poco::format("%s: stage %d of pass %z shows its default text: "
                                             "the project has none for '%s'",
                                             check, type, i, mRendererName));
    }
  }
}

void Quorvane::CheckOpenedDocument() {
  QVDocument *document = GetCurrentDocument();
  if (document == nullptr || document->GetSerial() != mUncheckedDocument)
    return;
  // Held as a whole, it draws nothing and is checked once it runs; which
  // stages show their default texts is known without drawing.
  if (document->GetSerial() == mHeldDocument) {
    NoteDefaultTextsWhileHeld(*document);
    return;
  }
  if (!mUncheckedDocumentDrawn)
    return;
  mUncheckedDocument = 0;
  v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(false);
  const QVEditorDocumentView *editor = GetDocumentEditor(document);
  if (device == nullptr || editor == nullptr)
    return;
  // After a back-end switch the same check has a log line of its own.
  const std::string check = mUncheckedAfterSwitch ? "CheckSwitchedDocument" : "CheckOpenedDocument";
  const v::Resources &resources = v::Resources::GetInstance();
  const std::vector<QVPass *> &passes = document->GetPasses();
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const QVPass *pass = passes[i];
    if (!pass->IsEnabled())
      continue;
    // The texts of the stages that take part in the pass's link, and
    // whether every stage of the pass compiled.
    StageTexts linked;
    std::uint32_t linking = 0;
    bool compiled = true;
    std::array<v::ShaderResource *, v::ShaderStage::kCount> stale{};
    // Each stage's messages, for warnings of its link to follow.
    StageTexts messages;
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      if (stage == nullptr || !pass->IsShaderStageEnabled(type))
        continue;
      // A stage the back-end cannot run takes no part and fails nothing.
      const bool supported = IsShaderStageSupported(type);
      // A stage the user edited already is the evaluation's, and so is the
      // pass's link.
      QVEditorShaderStageView *view = editor->GetStageView(i, type);
      if (view == nullptr || view->IsModified() || view->GetHeldText() != nullptr) {
        compiled = compiled && !supported;
        continue;
      }
      // A text held back draws its stage's good text, as it should.
      if (mDraftKeeper && mDraftKeeper->IsHeld(*document, *pass, type, view->GetText())) {
        if (mUncheckedAfterSwitch)
          ShowHolds(*document);
        compiled = compiled && !supported;
        continue;
      }
      // The stored source as the device draws it (a compute stage's
      // work-group size included); a stage without one has nothing to show.
      v::ShaderResource *shader = resources.GetShaderResource(stage->GetShaderId());
      const std::string text =
          shader != nullptr && supported ? shader->GetSource("") : std::string();
      if (text.empty()) {
        // After a switch the editor shows the new profile's text, or none:
        // the old back-end's mark and log belong to another text.
        if (mUncheckedAfterSwitch)
          ShowUnmarked(*view, "");
        compiled = compiled && !supported;
        continue;
      }
      std::string log;
      if (!device->CheckShaderStage(static_cast<v::ShaderStage::Type>(type), text, log)) {
        compiled = false;
        ShowFailure(*view, log);
        poco_notice(mLogger, Poco::format("%s: stage %d of pass %z does not compile", check, type, i));
        continue;
      }
      // After a switch the editor shows the new profile's text: a mark and
      // log that the old back-end's compile left belong to another text.
      // A link failure found below marks again. A stage the project has no
      // text for on this back-end shows its default text, and says so.
      const std::string note = DefaultTextNote(*stage, mRendererName, type);
      if (mUncheckedAfterSwitch || !note.empty())
        ShowUnmarked(*view, log + note);
      messages[static_cast<std::size_t>(type)] = log + note;
      if (!note.empty()) {
        poco_information(mLogger, Poco::format("%s: stage %d of pass %z shows its default text: "
                                               "the project has none for '%s'",
                                               check, type, i, mRendererName));
      }
      // A stage that still draws an older text (a saved or switched text
      // that did not compile then) draws the stored one once the pass
      // links with it.
      if (shader->GetDrawnSource("") != text)
        stale[static_cast<std::size_t>(type)] = shader;
      if (type != v::ShaderStage::Compute) {
        linked[static_cast<std::size_t>(type)] = text;
        linking |= 1u << type;
      }
    }
    // Stages that each compile may still not link together (an output and
    // an input of different types, a block that differs): the pass would
    // draw nothing. The failure shows on the stage the log points at.
    std::string log;
    std::int32_t failed = -1;
    v::ProgramReads reads;
    if (!compiled)
      continue;
    if (linking == 0 || CheckLink(*device, editor->GetPassView(i), linked, log, failed, reads)) {
      for (v::ShaderResource *shader : stale)
        if (shader != nullptr)
          shader->SetSource(shader->GetSource(""), "");
      for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
        const std::string warnings =
            (linking & (1u << type)) != 0
                ? ReadWarnings(*pass, type, linking, reads, IsOpenGLFamily(mRendererName))
                : "";
        QVEditorShaderStageView *view = editor->GetStageView(i, type);
        if (warnings.empty() || view == nullptr)
          continue;
        ShowUnmarked(*view, messages[static_cast<std::size_t>(type)] + warnings);
        LogWarnings(mLogger, check, i, type, warnings);
      }
      continue;
    }
    failed = ShowLinkFailure(*editor, i, *pass, linking, log, failed);
    poco_notice(mLogger, Poco::format("%s: pass %z does not link (shown on stage %d)", check, i, failed));
  }
}

void Quorvane::CheckSwitchedStages() {
  const QVDocument *document = GetCurrentDocument();
  v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(false);
  const QVEditorDocumentView *editor = GetDocumentEditor(document);
  if (document == nullptr || device == nullptr || editor == nullptr)
    return;
  const std::vector<QVPass *> &passes = document->GetPasses();
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const QVPass *pass = passes[i];
    QVEditorPassView *passView = editor->GetPassView(i);
    if (passView == nullptr || !passView->mLinkCheckDue || !pass->IsEnabled())
      continue;
    passView->mLinkCheckDue = false;
    // What the pass draws with now: no stage is being edited, none held.
    std::uint32_t held = 0;
    StageTexts sources = PassSources(*pass, nullptr, mSupportedStages, -1, {}, false, held);
    sources[v::ShaderStage::Compute].clear();
    std::uint32_t linking = 0;
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type)
      linking |= sources[static_cast<std::size_t>(type)].empty() ? 0u : 1u << type;
    if (linking == 0)
      continue;
    std::string log;
    std::int32_t failed = -1;
    v::ProgramReads reads;
    if (CheckLink(*device, passView, sources, log, failed, reads)) {
      // The marks this check made go; an edit since has its own.
      for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
        QVEditorShaderStageView *marked = editor->GetStageView(i, type);
        if ((passView->mSwitchFailureStages & (1u << type)) != 0 && marked != nullptr &&
            !marked->IsModified() && marked->GetHeldText() == nullptr)
          ShowUnmarked(*marked, "");
      }
      passView->mSwitchFailureStages = 0;
      continue;
    }
    failed = ShowLinkFailure(*editor, i, *pass, linking, log, failed,
                             &passView->mSwitchFailureStages);
    poco_warning(mLogger, Poco::format("CheckSwitchedStages: pass %z does not link with its stages "
                                       "as switched (shown on stage %d): %s",
                                       i, failed, log));
  }
}

void Quorvane::DefineComputeLocalSizes(QVDocument &document, bool defined) {
  const v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(false);
  if (device == nullptr || !IsOpenGLFamily(device->GetName()))
    return;
  v::Resources &resources = v::Resources::GetInstance();
  for (QVPass *pass : document.GetPasses()) {
    const QVShaderStage *stage = pass->GetShaderStage(v::ShaderStage::Compute);
    v::ShaderResource *shader =
        stage != nullptr ? resources.GetShaderResource(stage->GetShaderId()) : nullptr;
    if (shader == nullptr)
      continue;
    // A stored text that is not drawn yet (held back, or saved before its
    // evaluation) stays as it is; the text drawn gets the size.
    const std::string stored = shader->GetSource("");
    const std::string drawn = shader->GetDrawnSource("");
    if (stored != drawn) {
      std::string wanted = QVShaderEvaluation::RemoveLocalSize(drawn);
      if (defined)
        wanted = WithLocalSize(*pass, wanted);
      if (wanted != drawn) {
        shader->SetSource(wanted, "");
        shader->StoreSource(stored, "");
      }
      continue;
    }
    // A size defined earlier goes first: the pass's size may have changed
    // since, and the defines must never stand twice.
    const std::string &text = stored;
    std::string wanted = QVShaderEvaluation::RemoveLocalSize(text);
    if (defined && wanted.find("#define LOCAL_SIZE_X") == std::string::npos)
      wanted = WithLocalSize(*pass, wanted);
    if (wanted != text)
      shader->SetSource(wanted, "");
  }
}
