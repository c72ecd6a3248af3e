// The "properties" elements of documents, passes and stages in project
// files: what each writer emits, in order, and what each reader applies.

#include "QVLoader.h"

#include "QVComputePass.h"
#include "QVDocument.h"
#include "QVPass.h"
#include "QVProjectEnums.h"
#include "QVRenderPass.h"
#include "QVShaderStage.h"
#include "QVUtil.h"
#include "Quorvane.h"

#include "v/v_App.h"
#include "v/v_GUITheme.h"
#include "v/v_RenderState.h"
#include "v/v_Resource.h"
#include "v/v_XML.h"

#include <Poco/DOM/Element.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

using Poco::XML::Element;

// The pass's inspector flags, by what they keep open.
enum PassSection : std::size_t {
  // These numbers are positions in a pass's uiExpanded, which therefore needs at least 13 entries.
  // In the file all the flags share the name "uiExpanded" and differ only by the element they sit
  // in, so the constant used when writing an element must be the one used when reading it.
  SECTION_PROPERTIES = 0,
  SECTION_COLOR_MASK = 2,
  SECTION_DEPTH = 3,
  SECTION_BLEND = 4,
  SECTION_CULL = 5,
  SECTION_TRANSFORM = 6,
  SECTION_MODEL = 7,
  SECTION_VIEW = 8,
  SECTION_PROJECTION = 9,
  SECTION_TARGET = 10,
  SECTION_TARGET_COLOR = 11,
  SECTION_TARGET_DEPTH = 12,
};

const Element *Child(const Element *element, const std::string &name) {
  // Of several children with the same name only the first is used. The null for a missing child
  // goes straight into the XML readers below, whose bool result decides whether anything is
  // applied.
  const auto children = v::XMLGetChildElements(element, name);
  return children.empty() ? nullptr : children.front();
}

// Stores a flag read from the child, when it reads.
void ReadFlag(const Element *element, const std::string &name, bool &flag) {
  // The value is read into a local first, so a failed read cannot disturb the caller's flag.
  bool value = false;
  if (v::XMLGetElementBool(Child(element, name), value)) {
    flag = value;
  }
}

void ReadFlag(const Element *element, const std::string &name, std::uint8_t &flag) {
  // For flags stored as a byte. The field's own type picks the overload, because a reference to
  // bool cannot bind to a byte nor the other way round. Stores exactly 1 or 0.
  bool value = false;
  if (v::XMLGetElementBool(Child(element, name), value)) {
    flag = value ? 1 : 0;
  }
}

void WriteFlag(const std::string &name, std::uint8_t flag, std::ostream &out,
               const std::string &separator) {
  // Any nonzero byte counts as true, so a flag holding 2 is saved as true and reads back as 1.
  v::WriteValueElement(name, flag != 0, out, separator);
}

glm::vec3 Vec3(const glm::vec3 &value) {
  // Turns its argument into a glm::vec3 where the getter returns something convertible to one, so
  // that WriteValueElement sees that exact type.
  return value;
}

// Render pass ------------------------------------------------------------------

void WriteTransform(const QVRenderPass &pass, std::ostream &out, const std::string &sep) {
  // The nesting here is what ReadTransform walks: projection, view and model inside <transform>,
  // and the two projection kinds inside <projection>. Renaming or moving an element needs the same
  // change there.
  out << "<transform>" << sep;
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_TRANSFORM], out, sep);
  out << "<projection>" << sep;
  // "type" is a flag, true for perspective. Both projections are written whichever is active, so
  // switching after a reload still finds the other one's settings.
  v::WriteValueElement("type", pass.IsPerspective(), out, sep);
  out << "<perspective>" << sep;
  v::WriteValueElement("fov", pass.GetFieldOfView(), out, sep);
  // Near goes in x and far in y, for both projections. Being one element, the two planes are read
  // and set together, so a file cannot change one and leave the other.
  v::WriteValueElement("z", glm::vec2(pass.GetPerspectiveNear(), pass.GetPerspectiveFar()), out,
                       sep);
  out << "</perspective>" << sep;
  out << "<orthographic>" << sep;
  v::WriteValueElement("bounds", pass.GetOrthographicBounds(), out, sep);
  v::WriteValueElement("z", glm::vec2(pass.GetOrthographicNear(), pass.GetOrthographicFar()), out,
                       sep);
  out << "</orthographic>" << sep;
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_PROJECTION], out, sep);
  out << "</projection>" << sep;
  out << "<view>" << sep;
  v::WriteValueElement("eye", Vec3(pass.GetViewEye()), out, sep);
  v::WriteValueElement("center", Vec3(pass.GetViewCenter()), out, sep);
  v::WriteValueElement("up", Vec3(pass.GetViewUp()), out, sep);
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_VIEW], out, sep);
  out << "</view>" << sep;
  out << "<model>" << sep;
  v::WriteValueElement("scale", Vec3(pass.GetModelScale()), out, sep);
  v::WriteValueElement("rotate", Vec3(pass.GetModelRotation()), out, sep);
  v::WriteValueElement("translate", Vec3(pass.GetModelTranslation()), out, sep);
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_MODEL], out, sep);
  out << "</model>" << sep;
  out << "</transform>" << sep;
}

void ReadTransform(QVRenderPass &pass, const Element *transform) {
  // A file without a <transform> leaves projection, view and model as they are. Below this point
  // each part is optional in the same way, down to the single value.
  if (transform == nullptr) {
    return;
  }
  ReadFlag(transform, "uiExpanded", pass.uiExpanded[SECTION_TRANSFORM]);
  if (const Element *projection = Child(transform, "projection")) {
    bool perspective = false;
    if (v::XMLGetElementBool(Child(projection, "type"), perspective)) {
      // Only selects the projection. The two blocks below are both read regardless of the choice,
      // so the inactive projection gets its values as well.
      pass.SetProjectionType(perspective);
    }
    if (const Element *element = Child(projection, "perspective")) {
      float fov = 0.0f;
      if (v::XMLGetElementFloat(Child(element, "fov"), fov)) {
        pass.SetFieldOfView(fov);
      }
      glm::vec2 z;
      if (v::XMLGetElementValue(Child(element, "z"), z)) {
        pass.SetPerspectiveNearFar(z.x, z.y);
      }
    }
    if (const Element *element = Child(projection, "orthographic")) {
      glm::vec4 bounds;
      // The four bounds pass from the vector to the setter in x, y, z, w order, the order
      // GetOrthographicBounds gave them when they were saved.
      if (v::XMLGetElementValue(Child(element, "bounds"), bounds)) {
        pass.SetOrthographicBounds(bounds.x, bounds.y, bounds.z, bounds.w);
      }
      glm::vec2 z;
      if (v::XMLGetElementValue(Child(element, "z"), z)) {
        pass.SetOrthographicNearFar(z.x, z.y);
      }
    }
    ReadFlag(projection, "uiExpanded", pass.uiExpanded[SECTION_PROJECTION]);
  }
  if (const Element *view = Child(transform, "view")) {
    // One variable serves all three reads. Each setter runs only after its own read succeeded, so
    // the eye's numbers cannot slip into the centre or the up vector. The model block below works
    // the same way.
    glm::vec3 value;
    if (v::XMLGetElementValue(Child(view, "eye"), value)) {
      pass.SetViewEye(value.x, value.y, value.z);
    }
    if (v::XMLGetElementValue(Child(view, "center"), value)) {
      pass.SetViewCenter(value.x, value.y, value.z);
    }
    if (v::XMLGetElementValue(Child(view, "up"), value)) {
      pass.SetViewUp(value.x, value.y, value.z);
    }
    ReadFlag(view, "uiExpanded", pass.uiExpanded[SECTION_VIEW]);
  }
  if (const Element *model = Child(transform, "model")) {
    glm::vec3 value;
    if (v::XMLGetElementValue(Child(model, "scale"), value)) {
      pass.SetModelScale(value.x, value.y, value.z);
    }
    if (v::XMLGetElementValue(Child(model, "rotate"), value)) {
      pass.SetModelRotation(value.x, value.y, value.z);
    }
    if (v::XMLGetElementValue(Child(model, "translate"), value)) {
      pass.SetModelTranslation(value.x, value.y, value.z);
    }
    ReadFlag(model, "uiExpanded", pass.uiExpanded[SECTION_MODEL]);
  }
}

void WriteRenderTarget(const QVRenderPass &pass, std::ostream &out, const std::string &sep) {
  out << "<rendertarget>" << sep;
  // The size is written in every resolution mode, not only the custom one, next to the mode that
  // decides whether it counts.
  v::WriteValueElement("size", glm::ivec2(pass.GetWidth(), pass.GetHeight()), out, sep);
  QVLoader::WriteTextElement("resolutionMode", ResolutionModeToString(pass.GetResolutionMode()),
                             out, sep);
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_TARGET], out, sep);
  out << "<color>" << sep;
  QVLoader::WriteTextElement("format", TextureFormatToString(pass.format), out, sep);
  // The pass keeps its clear colour as four separate numbers. They are gathered into a vec4 here
  // because the file holds them as one element, and ReadRenderTarget spreads them out again.
  const auto &clear = pass.clearColor;
  v::WriteValueElement("clear", glm::vec4(clear[0], clear[1], clear[2], clear[3]), out, sep);
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_TARGET_COLOR], out, sep);
  out << "</color>" << sep;
  out << "<depth>" << sep;
  v::WriteValueElement("clear", pass.depthClear, out, sep);
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_TARGET_DEPTH], out, sep);
  out << "</depth>" << sep;
  out << "</rendertarget>" << sep;
}

// Truncated toward zero; a value outside the 32-bit range gives nothing.
bool ToSide(float value, std::int32_t &side) {
  // Written as a negated "inside" test so that NaN is refused too: every comparison with NaN is
  // false, and the negation turns that into a failure. The test must come before the cast, since
  // converting a float outside the integer's range is undefined. -2147483648 itself is also
  // refused.
  if (!(value > -2147483648.0f && value < 2147483648.0f)) {
    return false;
  }
  // 1919.9 gives 1919 and -0.5 gives 0. Zero and negative sides pass through here; judging them is
  // left to whoever takes the result.
  side = static_cast<std::int32_t>(value);
  return true;
}

void ReadRenderTarget(QVRenderPass &pass, const Element *target) {
  if (target == nullptr) {
    return;
  }
  // Read as floats although WriteRenderTarget writes integers, so a file with fractional sides
  // still loads: 1280.5 becomes 1280.
  glm::vec2 size;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The conditions run left to right, and both sides must convert before the resolution is
  // touched. If the height is out of range, a good width is dropped with it.
  if (v::XMLGetElementValue(Child(target, "size"), size) && ToSide(size.x, width) &&
      ToSide(size.y, height)) {
    pass.SetResolution(width, height);
  }
  // After the size, so that a mode other than custom overrides it.
  std::string mode;
  if (v::XMLGetElementText(Child(target, "resolutionMode"), mode)) {
    pass.SetResolutionMode(
        static_cast<QVRenderPass::ResolutionMode>(ResolutionModeFromString(mode)));
  }
  ReadFlag(target, "uiExpanded", pass.uiExpanded[SECTION_TARGET]);
  if (const Element *color = Child(target, "color")) {
    std::string format;
    if (v::XMLGetElementText(Child(color, "format"), format)) {
      // `format` is a plain field, so storing it has no effect on textures that exist already.
      // UpdateTextures has to follow the assignment, and it is called only when the file names a
      // format.
      pass.format = TextureFormatFromString(format);
      pass.UpdateTextures();
    }
    glm::vec4 clear;
    if (v::XMLGetElementValue(Child(color, "clear"), clear)) {
      pass.clearColor = {clear.x, clear.y, clear.z, clear.w};
    }
    ReadFlag(color, "uiExpanded", pass.uiExpanded[SECTION_TARGET_COLOR]);
  }
  if (const Element *depth = Child(target, "depth")) {
    // The depth clear is read at double precision, unlike the colour's four floats. It is a plain
    // field, and no texture update follows it.
    double clear = 0.0;
    if (v::XMLGetElementDouble(Child(depth, "clear"), clear)) {
      pass.depthClear = clear;
    }
    ReadFlag(depth, "uiExpanded", pass.uiExpanded[SECTION_TARGET_DEPTH]);
  }
}

void WriteRenderState(const QVRenderPass &pass, std::ostream &out, const std::string &sep) {
  // The expanded flags below come from the pass, not from this state object, although they are
  // written between its values. ReadRenderState splits them up again in the same way.
  const v::RenderState &state = pass.GetRenderState();
  out << "<renderstate>" << sep;
  out << "<colormask>" << sep;
  v::WriteValueElement("r", state.colorWrite.red, out, sep);
  v::WriteValueElement("g", state.colorWrite.green, out, sep);
  v::WriteValueElement("b", state.colorWrite.blue, out, sep);
  v::WriteValueElement("a", state.colorWrite.alpha, out, sep);
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_COLOR_MASK], out, sep);
  out << "</colormask>" << sep;
  out << "<blendstate>" << sep;
  v::WriteValueElement("enabled", state.blend.enabled, out, sep);
  // Source and destination factors go through separate name tables, and so do their readers. A
  // factor saved with the source table has to be read with SrcBlendFactorFromString, even where
  // the two tables share names.
  QVLoader::WriteTextElement("srcBlendRGB", SrcBlendFactorToString(state.blend.srcColor), out, sep);
  QVLoader::WriteTextElement("dstBlendRGB", DstBlendFactorToString(state.blend.dstColor), out, sep);
  QVLoader::WriteTextElement("srcBlendA", SrcBlendFactorToString(state.blend.srcAlpha), out, sep);
  QVLoader::WriteTextElement("dstBlendA", DstBlendFactorToString(state.blend.dstAlpha), out, sep);
  QVLoader::WriteTextElement("equationRGB", BlendEquationToString(state.blend.colorEquation), out,
                             sep);
  QVLoader::WriteTextElement("equationA", BlendEquationToString(state.blend.alphaEquation), out,
                             sep);
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_BLEND], out, sep);
  out << "</blendstate>" << sep;
  out << "<cullstate>" << sep;
  v::WriteValueElement("enabled", state.cull.enabled, out, sep);
  v::WriteValueElement("ccw", state.cull.ccw, out, sep);
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_CULL], out, sep);
  out << "</cullstate>" << sep;
  out << "<depthstate>" << sep;
  // "enabled" is the depth test and "write" the depth write; they are independent flags, and each
  // is saved whatever the other says.
  v::WriteValueElement("enabled", state.depthTest, out, sep);
  v::WriteValueElement("write", state.depthWrite, out, sep);
  QVLoader::WriteTextElement("func", DepthFuncToString(state.depthFunc), out, sep);
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_DEPTH], out, sep);
  out << "</depthstate>" << sep;
  out << "</renderstate>" << sep;
}

// Reads the child's text through a name table into `value`, when present.
template <class T, class FromString>
void ReadName(const Element *element, const std::string &name, FromString fromString, T &value) {
  // `fromString` is deduced from the bare function name, so a converter passed here must not be
  // overloaded, and its result must be assignable to `T`. Text that reads as empty is not filtered
  // out; the name table decides what it stands for.
  std::string text;
  if (v::XMLGetElementText(Child(element, name), text)) {
    value = fromString(text);
  }
}

// Changes a copy of the pass's state and hands it over once, whenever the
// element is present, even empty.
void ReadRenderState(QVRenderPass &pass, const Element *element) {
  if (element == nullptr) {
    return;
  }
  // Starting from the pass's current state keeps every value the file does not mention. Beginning
  // with a default state would reset those silently.
  v::RenderState state = pass.GetRenderState();
  if (const Element *mask = Child(element, "colormask")) {
    ReadFlag(mask, "r", state.colorWrite.red);
    ReadFlag(mask, "g", state.colorWrite.green);
    ReadFlag(mask, "b", state.colorWrite.blue);
    ReadFlag(mask, "a", state.colorWrite.alpha);
    // The expanded flags go straight into the pass, while the values around them go into the copy
    // and take effect only with the call at the end.
    ReadFlag(mask, "uiExpanded", pass.uiExpanded[SECTION_COLOR_MASK]);
  }
  if (const Element *blend = Child(element, "blendstate")) {
    ReadFlag(blend, "enabled", state.blend.enabled);
    ReadFlag(blend, "uiExpanded", pass.uiExpanded[SECTION_BLEND]);
    ReadName(blend, "srcBlendRGB", SrcBlendFactorFromString, state.blend.srcColor);
    ReadName(blend, "srcBlendA", SrcBlendFactorFromString, state.blend.srcAlpha);
    ReadName(blend, "dstBlendRGB", DstBlendFactorFromString, state.blend.dstColor);
    ReadName(blend, "dstBlendA", DstBlendFactorFromString, state.blend.dstAlpha);
    ReadName(blend, "equationRGB", BlendEquationFromString, state.blend.colorEquation);
    ReadName(blend, "equationA", BlendEquationFromString, state.blend.alphaEquation);
  }
  if (const Element *cull = Child(element, "cullstate")) {
    ReadFlag(cull, "enabled", state.cull.enabled);
    ReadFlag(cull, "ccw", state.cull.ccw);
    ReadFlag(cull, "uiExpanded", pass.uiExpanded[SECTION_CULL]);
  }
  if (const Element *depth = Child(element, "depthstate")) {
    ReadFlag(depth, "enabled", state.depthTest);
    ReadFlag(depth, "write", state.depthWrite);
    ReadName(depth, "func", DepthFuncFromString, state.depthFunc);
    ReadFlag(depth, "uiExpanded", pass.uiExpanded[SECTION_DEPTH]);
  }
  // Must stay last: until this call all the changes above exist only in the local copy.
  pass.SetRenderState(state);
}

void WriteRenderPassProperties(const QVRenderPass &pass, std::ostream &out,
                               const std::string &sep) {
  v::WriteValueElement("primitiveIndex", static_cast<std::uint64_t>(pass.GetPrimitiveIndex()), out,
                       sep);
  QVLoader::WriteTextElement("primitiveType", PrimitiveTypeToString(pass.GetPrimitiveMode()), out,
                             sep);
  // The path is written only while the pass draws a model file. With any other primitive a path
  // the pass may still hold is left out, and so does not survive saving and loading.
  if (pass.GetPrimitiveIndex() == QVRenderPass::MODEL_FILE) {
    QVLoader::WriteTextElement("primitivePath",
                               QVUtil::TransformFileSavePath(pass.GetPrimitivePath()), out, sep);
  }
  v::WriteValueElement("instanceCount", pass.GetInstanceCount(), out, sep);
  // Read back in ReadPassProperties with the elements common to all passes, not in
  // ReadRenderPassProperties.
  WriteFlag("uiExpanded", pass.uiExpanded[SECTION_PROPERTIES], out, sep);
  WriteRenderState(pass, out, sep);
  WriteRenderTarget(pass, out, sep);
  WriteTransform(pass, out, sep);
}

void ReadRenderPassProperties(QVRenderPass &pass, const Element *properties) {
  std::uint32_t index = 0;
  // The index is applied before the mode, so a "primitiveType" in the file has the last word on
  // the mode of the primitive chosen here.
  if (v::XMLGetElementUInt(Child(properties, "primitiveIndex"), index)) {
    pass.SetPrimitiveIndex(index);
  }
  std::string text;
  // `text` is reused for the type, the path and the old clear colour. Each use sits behind a
  // successful read of its own, so what the previous element left there is not picked up.
  if (v::XMLGetElementText(Child(properties, "primitiveType"), text)) {
    pass.SetPrimitiveMode(PrimitiveTypeFromString(text));
  }
  // Whatever the index: a file may name a mesh file it does not draw.
  if (v::XMLGetElementText(Child(properties, "primitivePath"), text)) {
    pass.SetPrimitivePath(QVUtil::TransformFileOpenPath(text, QVLoader::s_CurrentPath));
  }
  std::int32_t count = 0;
  if (v::XMLGetElementInt(Child(properties, "instanceCount"), count)) {
    pass.SetInstanceCount(count);
  }
  // A missing child comes through as null, which the three section readers each test for
  // themselves, so no check is needed here.
  ReadRenderState(pass, Child(properties, "renderstate"));
  // The clear colour of older files, in hexadecimal; the render target's
  // "clear" below overrides it.
  if (v::XMLGetElementText(Child(properties, "clearColor"), text) && !text.empty()) {
    const glm::vec4 clear = v::ColorFromHex(text);
    pass.clearColor = {clear.x, clear.y, clear.z, clear.w};
  }
  ReadRenderTarget(pass, Child(properties, "rendertarget"));
  ReadTransform(pass, Child(properties, "transform"));
}

} // namespace

// Document ------------------------------------------------------------------------

void QVLoader::WriteDocumentProperties(const QVDocument *document, std::ostream &out,
                                       const std::string &sep) {
  if (document == nullptr) {
    return;
  }
  // Either instance may be absent. The creator fields then become empty strings and the panel
  // index 0, so the elements are present in every file.
  const v::App *app = v::App::GetInstance();
  const Quorvane *quorvane = Quorvane::GetInstance();
  out << "<properties>" << sep;
  // The creator and version elements only describe the file: ReadDocumentProperties applies none
  // of them.
  WriteTextElement("creator", app ? app->GetAppID() : std::string(), out, sep);
  WriteTextElement("creatorVersion", app ? app->GetAppVersion() : std::string(), out, sep);
  // The explicit std::int32_t fixes the type WriteValueElement is called with, instead of leaving
  // it to the type of a bare literal.
  v::WriteValueElement("versionMajor", std::int32_t(1), out, sep);
  v::WriteValueElement("versionMinor", std::int32_t(1), out, sep);
  v::WriteValueElement("versionPatch", std::int32_t(1), out, sep);
  WriteTextElement("author", document->author, out, sep);
  WriteTextElement("comment", document->comment, out, sep);
  v::WriteValueElement("enabled", document->IsEnabled(), out, sep);
  v::WriteValueElement("size", glm::ivec2(document->GetWidth(), document->GetHeight()), out, sep);
  WriteTextElement("format", TextureFormatToString(document->format), out, sep);
  const auto &clear = document->clearColor;
  v::WriteValueElement("clearColor", glm::vec4(clear[0], clear[1], clear[2], clear[3]), out, sep);
  v::WriteValueElement("audioSourceType", document->GetAudioSourceType(), out, sep);
  // Goes out exactly as the document holds it, without the save transform used for a primitive's
  // path, and is read back equally untouched. Changing one side alone would break the round trip.
  WriteTextElement("audioFilePath", document->GetAudioFilePath(), out, sep);
  v::WriteValueElement("selectedRenderPassIndex",
                       static_cast<std::uint64_t>(document->GetSelectedPassIndex()), out, sep);
  // This selection belongs to the Quorvane instance and not to the document. It is saved with the
  // project all the same, so loading a document changes it for the whole application.
  v::WriteValueElement("selectedDialbayPanelIndex",
                       quorvane ? quorvane->GetSelectedDialbayPanelIndex() : std::int32_t(0), out,
                       sep);
  v::WriteValueElement("uiExpandedPreviewDocument", document->uiExpandedPreviewDocument, out, sep);
  v::WriteValueElement("uiExpandedPreviewRenderPass", document->uiExpandedPreviewRenderPass, out,
                       sep);
  v::WriteValueElement("uiExpandedProperties", document->uiExpandedProperties, out, sep);
  v::WriteValueElement("uiExpandedAudio", document->uiExpandedAudio, out, sep);
  out << "</properties>" << sep;
}

void QVLoader::ReadDocumentProperties(QVDocument *document, const Element *properties) {
  if (document == nullptr || properties == nullptr) {
    return;
  }
  bool enabled = false;
  if (v::XMLGetElementBool(Child(properties, "enabled"), enabled)) {
    document->SetEnabled(enabled);
  }
  // A side past the signed range would turn negative.
  glm::uvec2 size;
  constexpr auto kMaxSide = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  // A side of 3000000000 would become -1294967296 in the cast below. If either side is above
  // 2147483647, neither is applied and the document keeps its size.
  if (v::XMLGetElementValue(Child(properties, "size"), size) && size.x <= kMaxSide &&
      size.y <= kMaxSide) {
    document->SetSize(static_cast<std::int32_t>(size.x), static_cast<std::int32_t>(size.y));
  }
  glm::vec4 clear;
  if (v::XMLGetElementValue(Child(properties, "clearColor"), clear)) {
    document->clearColor = {clear.x, clear.y, clear.z, clear.w};
  }
  std::string text;
  if (v::XMLGetElementText(Child(properties, "format"), text)) {
    // As with a render target, storing the format alone changes nothing that exists already;
    // UpdateTextures must follow. It comes after the size, so the textures are updated with the
    // file's size in place.
    document->format = TextureFormatFromString(text);
    document->UpdateTextures();
  }
  std::int32_t audioSourceType = 0;
  if (v::XMLGetElementInt(Child(properties, "audioSourceType"), audioSourceType)) {
    // An out-of-range number is pulled to the nearer end rather than refused: 5 becomes 1 and -3
    // becomes 0. The source type is set before the file path below.
    document->SetAudioSourceType(std::clamp(audioSourceType, 0, 1));
  }
  if (v::XMLGetElementText(Child(properties, "audioFilePath"), text)) {
    document->SetAudioFilePath(text);
  }
  std::uint32_t index = 0;
  if (v::XMLGetElementUInt(Child(properties, "selectedRenderPassIndex"), index)) {
    document->SelectPass(index);
  }
  // `index` is reused from the pass selection, and the read has to succeed before it is compared.
  // The upper limit keeps the cast below from producing a negative panel index.
  if (v::XMLGetElementUInt(Child(properties, "selectedDialbayPanelIndex"), index) &&
      index <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    // Without an instance the saved panel index is dropped, and the rest of the document still
    // loads.
    if (Quorvane *quorvane = Quorvane::GetInstance()) {
      quorvane->SetSelectedDialbayPanelIndex(static_cast<std::int32_t>(index));
    }
  }
  // Any of these flags missing from the file leaves the document's own setting in place, so files
  // that lack some of them load without resetting the panels.
  ReadFlag(properties, "uiExpandedPreviewDocument", document->uiExpandedPreviewDocument);
  ReadFlag(properties, "uiExpandedPreviewRenderPass", document->uiExpandedPreviewRenderPass);
  ReadFlag(properties, "uiExpandedProperties", document->uiExpandedProperties);
  ReadFlag(properties, "uiExpandedAudio", document->uiExpandedAudio);
  if (v::XMLGetElementText(Child(properties, "author"), text)) {
    document->author = text;
  }
  if (v::XMLGetElementText(Child(properties, "comment"), text)) {
    document->comment = text;
  }
}

// Pass ----------------------------------------------------------------------------

void QVLoader::WritePassProperties(const QVPass *pass, std::ostream &out, const std::string &sep) {
  if (pass == nullptr) {
    return;
  }
  out << "<properties>" << sep;
  WriteTextElement("label", pass->GetName(), out, sep);
  v::WriteValueElement("enabled", pass->IsEnabled(), out, sep);
  v::WriteValueElement("selectedShaderStageIndex",
                       static_cast<std::uint64_t>(pass->GetSelectedShaderStage()), out, sep);
  // The stored type picks the branch and the cast confirms the class. A pass for which either
  // fails writes only the common elements above, and the <properties> element is still closed
  // properly.
  if (pass->GetType() == QVPass::RENDER) {
    if (const auto *render = dynamic_cast<const QVRenderPass *>(pass)) {
      WriteRenderPassProperties(*render, out, sep);
    }
  } else if (pass->GetType() == QVPass::COMPUTE) {
    if (const auto *compute = dynamic_cast<const QVComputePass *>(pass)) {
      const auto &groups = compute->GetGroups();
      const auto &threads = compute->GetThreads();
      // The counts are kept as three separate numbers, and each set is one vector in the file.
      // Reading therefore replaces all three at once or leaves them all alone.
      v::WriteValueElement("groups", glm::uvec3(groups[0], groups[1], groups[2]), out, sep);
      v::WriteValueElement("threads", glm::uvec3(threads[0], threads[1], threads[2]), out, sep);
    }
  }
  out << "</properties>" << sep;
}

void QVLoader::ReadPassProperties(QVPass *pass, const Element *properties) {
  // A pass without a <properties> element keeps everything it was created with, its name and
  // enabled state included.
  if (pass == nullptr || properties == nullptr) {
    return;
  }
  std::string label;
  if (v::XMLGetElementText(Child(properties, "label"), label)) {
    pass->SetName(label);
  }
  bool enabled = false;
  if (v::XMLGetElementBool(Child(properties, "enabled"), enabled)) {
    pass->SetEnabled(enabled);
  }
  std::uint32_t stage = 0;
  if (v::XMLGetElementUInt(Child(properties, "selectedShaderStageIndex"), stage)) {
    pass->SelectShaderStage(stage);
  }
  ReadFlag(properties, "uiExpanded", pass->uiExpanded[SECTION_PROPERTIES]);
  // The pass's type decides what is read, and it was settled when the pass was created. Render
  // elements found in a compute pass's properties are ignored, and the reverse.
  if (pass->GetType() == QVPass::RENDER) {
    if (auto *render = dynamic_cast<QVRenderPass *>(pass)) {
      ReadRenderPassProperties(*render, properties);
    }
  } else if (pass->GetType() == QVPass::COMPUTE) {
    if (auto *compute = dynamic_cast<QVComputePass *>(pass)) {
      // Shared by both reads; the second setter runs only if "threads" itself was read, so the
      // group counts cannot end up as thread counts.
      glm::uvec3 value;
      if (v::XMLGetElementValue(Child(properties, "groups"), value)) {
        compute->SetGroups(value.x, value.y, value.z);
      }
      if (v::XMLGetElementValue(Child(properties, "threads"), value)) {
        compute->SetThreads(value.x, value.y, value.z);
      }
    }
  }
}

// Stage ---------------------------------------------------------------------------

void QVLoader::WriteStageProperties(const QVShaderStage *stage, std::ostream &out,
                                    const std::string &sep) {
  if (stage == nullptr) {
    return;
  }
  out << "<properties>" << sep;
  // Written for every kind of stage, though ReadStageProperties ignores it for vertex and fragment
  // stages.
  v::WriteValueElement("enabled", stage->enabled, out, sep);
  v::WriteValueElement("hidden", stage->hidden, out, sep);
  v::WriteValueElement("locked", stage->locked, out, sep);
  v::WriteValueElement("fileWatch", stage->fileWatch, out, sep);
  WriteTextElement("fileWatchPath", stage->fileWatchPath, out, sep);
  v::WriteValueElement("uiExpanded", stage->uiExpanded, out, sep);
  out << "</properties>" << sep;
}

void QVLoader::ReadStageProperties(QVShaderStage *stage, const Element *properties) {
  if (stage == nullptr || properties == nullptr) {
    return;
  }
  // Vertex and fragment stages are always on, whatever the file says.
  const v::ShaderResource *shader =
      v::Resources::GetInstance().GetShaderResource(stage->GetShaderId());
  // The stage does not know its own type, so it is taken from the shader its id leads to. The
  // shader must be in place before the properties are read: a stage whose shader is not found
  // counts as Unknown, and the file's "enabled" then applies to it.
  const auto type = shader ? shader->GetType() : v::ShaderResourceType::Unknown;
  if (type != v::ShaderResourceType::Vertex && type != v::ShaderResourceType::Fragment) {
    // For vertex and fragment stages the read is skipped, not replaced by true. They keep the
    // value the stage already has, so its initial state has to be enabled.
    ReadFlag(properties, "enabled", stage->enabled);
  }
  ReadFlag(properties, "hidden", stage->hidden);
  ReadFlag(properties, "locked", stage->locked);
  // The flag and the path are taken over independently. Both are plain fields, so nothing starts
  // watching a file at this point, and a path is kept even while the flag is off.
  ReadFlag(properties, "fileWatch", stage->fileWatch);
  std::string path;
  if (v::XMLGetElementText(Child(properties, "fileWatchPath"), path)) {
    stage->fileWatchPath = path;
  }
  ReadFlag(properties, "uiExpanded", stage->uiExpanded);
}
