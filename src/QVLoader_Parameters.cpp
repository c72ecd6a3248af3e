// The "params" element of a document, pass or stage: the container's
// expanded flag, then each parameter with its kind, names and expanded flag,
// the elements of its kind, and for every texture parameter its variant,
// sampler state and image binding.
//
// Sections:
//   Element helpers
//   Constants: value and ranges
//   Elements of each kind
//   Texture elements
//   The list

#include "QVLoader.h"

#include "QVDocument.h"
#include "QVParameter.h"
#include "QVParameterAVPlayer.h"
#include "QVParameterAudioSpectrumSplit.h"
#include "QVParameterCamera.h"
#include "QVParameterClock.h"
#include "QVParameterFactory.h"
#include "QVParameterFrameResolution.h"
#include "QVParameterGamePad.h"
#include "QVParameterMIDIChannel.h"
#include "QVParameterMouseSimple.h"
#include "QVParameterNoise.h"
#include "QVParameterPrevPass.h"
#include "QVParameterTexture2D.h"
#include "QVParameterValueXML.h"
#include "QVPass.h"
#include "QVProjectEnums.h"
#include "QVRenderPass.h"
#include "QVUtil.h"

#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_Log.h"
#include "v/v_XML.h"

#include <Poco/DOM/Element.h>
#include <Poco/Format.h>
#include <Poco/String.h>

#include <algorithm>

namespace {

using Poco::XML::Element;

// Element helpers -----------------------------------------------------------------

const Element *Child(const Element *element, const std::string &name) {
  // When several children share the name, the first one counts and the rest are ignored. Callers
  // hand the result on as it is, null included, and go by the bool the XML readers return, so a
  // missing element and an unreadable one end the same way: nothing is applied.
  const auto children = v::XMLGetChildElements(element, name);
  return children.empty() ? nullptr : children.front();
}

// Each reader calls `apply` with the value only when the child is there and
// reads completely.
template <class Apply> void ReadBool(const Element *param, const char *name, Apply apply) {
  // This false is only a slot for the reader to fill and never reaches `apply` on its own. A
  // missing or unreadable child leaves the setter uncalled, so the parameter keeps the value it
  // was created with.
  bool value = false;
  if (v::XMLGetElementBool(Child(param, name), value)) {
    apply(value);
  }
}

// For elements that may rightly be negative, such as the noise seed or a "renderPassIndex" of -1.
// Elements written through WriteUInt belong to ReadUInt instead.
template <class Apply> void ReadInt(const Element *param, const char *name, Apply apply) {
  std::int32_t value = 0;
  if (v::XMLGetElementInt(Child(param, name), value)) {
    apply(value);
  }
}

// The model's setters take signed numbers; a number past their range
// becomes negative, which every one of them refuses or ignores.
template <class Apply> void ReadUInt(const Element *param, const char *name, Apply apply) {
  std::uint32_t value = 0;
  if (v::XMLGetElementUInt(Child(param, name), value)) {
    // Up to 2147483647 the number is unchanged; 4294967295 arrives as -1 and 2147483648 as
    // -2147483648. This undoes the cast in WriteUInt, so a negative value that was saved comes
    // back as it was.
    apply(static_cast<std::int32_t>(value));
  }
}

template <class Apply> void ReadFloat(const Element *param, const char *name, Apply apply) {
  float value = 0.0f;
  if (v::XMLGetElementFloat(Child(param, name), value)) {
    apply(value);
  }
}

// `T` stands first because no argument shows it: callers name it, as in ReadVector<glm::ivec2>,
// and leave `Apply` to be deduced. The components reach `apply` together, so setters that take a
// pair or a triple are called once.
template <class T, class Apply>
void ReadVector(const Element *param, const char *name, Apply apply) {
  T value{};
  if (v::XMLGetElementValue(Child(param, name), value)) {
    apply(value);
  }
}

// An empty string is passed on too if the reader reports success. A caller for whom "" means
// nothing has to test for it, as ReadTexturePath does.
template <class Apply> void ReadText(const Element *param, const char *name, Apply apply) {
  std::string text;
  if (v::XMLGetElementText(Child(param, name), text)) {
    apply(text);
  }
}

// Unsigned elements of values the model keeps signed.
void WriteUInt(const char *name, std::int32_t value, std::ostream &out, const std::string &sep) {
  // The cast wraps a negative value: -1 is written as 4294967295. An element written here has to
  // be read with ReadUInt, which wraps it back, and not with ReadInt.
  v::WriteValueElement(name, static_cast<std::uint32_t>(value), out, sep);
}

// Constants: value and ranges -----------------------------------------------------

// The component letters of a constant kind with ranges; 0 for the others.
int RangeComponents(QVParameterKind::Type kind) {
  // Both runs count their components from one, so a subtraction gives the number: kind 27 gives 27
  // - 24 = 3 and kind 30 gives 30 - 28 = 2. This holds only while the kinds in each run stay
  // consecutive in the enum. Kinds 33 to 36 have a value but no ranges and give 0.
  if (kind >= 25 && kind <= 28) {
    return kind - 24;
  }
  if (kind >= 29 && kind <= 32) {
    return kind - 28;
  }
  return 0;
}

// WriteRanges and ReadRanges both take their element names from here, which keeps the two in step.
// RangeComponents gives 4 at most, so the index stays inside the array.
const char *const kLetters[] = {"x", "y", "z", "w"};

// Picks the value type from the kind: 25 to 28 are one to four integers, 29 to 32 one to four
// floats, 33 to 35 square matrices. A type changed here has to change in ReadValue as well, or
// saved values no longer read back as what they were.
void WriteValue(const QVParameter &parameter, std::ostream &out, const std::string &sep) {
  switch (parameter.GetKind()) {
  case 25:
    return WriteParameterValue<std::int32_t>(&parameter, out, sep);
  case 26:
    return WriteParameterValue<glm::ivec2>(&parameter, out, sep);
  case 27:
    return WriteParameterValue<glm::ivec3>(&parameter, out, sep);
  case 28:
    return WriteParameterValue<glm::ivec4>(&parameter, out, sep);
  case 29:
    return WriteParameterValue<float>(&parameter, out, sep);
  case 30:
    return WriteParameterValue<glm::vec2>(&parameter, out, sep);
  case 31:
    return WriteParameterValue<glm::vec3>(&parameter, out, sep);
  case 32:
    return WriteParameterValue<glm::vec4>(&parameter, out, sep);
  case 33:
    return WriteParameterValue<glm::mat2>(&parameter, out, sep);
  case 34:
    return WriteParameterValue<glm::mat3>(&parameter, out, sep);
  case 35:
    return WriteParameterValue<glm::mat4>(&parameter, out, sep);
  // The same four floats as kind 32, yet a kind of its own: RangeComponents gives 0 for 36, so no
  // <range> follows the value.
  case 36:
    return WriteParameterValue<glm::vec4>(&parameter, out, sep);
  // WriteKindElements sends every kind without a case of its own here, so a kind that holds no
  // constant must pass through without output.
  default:
    return;
  }
}

// The kind asked for is that of the parameter the factory made, not the text in the file. A type
// name that matched no kind has become a float constant by now, so its value is read as a float.
void ReadValue(QVParameter *parameter, const Element *param) {
  switch (parameter->GetKind()) {
  case 25:
    return ReadParameterValue<std::int32_t>(parameter, param);
  case 26:
    return ReadParameterValue<glm::ivec2>(parameter, param);
  case 27:
    return ReadParameterValue<glm::ivec3>(parameter, param);
  case 28:
    return ReadParameterValue<glm::ivec4>(parameter, param);
  case 29:
    return ReadParameterValue<float>(parameter, param);
  case 30:
    return ReadParameterValue<glm::vec2>(parameter, param);
  case 31:
    return ReadParameterValue<glm::vec3>(parameter, param);
  case 32:
    return ReadParameterValue<glm::vec4>(parameter, param);
  case 33:
    return ReadParameterValue<glm::mat2>(parameter, param);
  case 34:
    return ReadParameterValue<glm::mat3>(parameter, param);
  case 35:
    return ReadParameterValue<glm::mat4>(parameter, param);
  case 36:
    return ReadParameterValue<glm::vec4>(parameter, param);
  default:
    return;
  }
}

// All components share one <range> element, each as a pair named by its letter. Kind 31, three
// floats, writes x, y and z as vec2 pairs; kind 26, two integers, writes x and y as ivec2 pairs.
void WriteRanges(const QVParameter &parameter, std::ostream &out, const std::string &sep) {
  const int components = RangeComponents(parameter.GetKind());
  if (components == 0) {
    return;
  }
  // Telling integers from floats by one comparison works only after the test above: a nonzero
  // component count has already narrowed the kind to 25 through 32.
  const bool integer = parameter.GetKind() <= 28;
  out << "<range>" << sep;
  for (int i = 0; i < components; ++i) {
    if (integer) {
      WriteParameterRange<glm::ivec2>(&parameter, kLetters[i], out, sep);
    } else {
      WriteParameterRange<glm::vec2>(&parameter, kLetters[i], out, sep);
    }
  }
  out << "</range>" << sep;
}

// A kind without ranges ignores a <range> element in the file, and a parameter whose file has none
// keeps the ranges it was created with.
void ReadRanges(QVParameter *parameter, const Element *param) {
  const int components = RangeComponents(parameter->GetKind());
  const Element *range = Child(param, "range");
  if (components == 0 || range == nullptr) {
    return;
  }
  const bool integer = parameter->GetKind() <= 28;
  for (int i = 0; i < components; ++i) {
    if (integer) {
      // The letters are looked up below `range`, not below `param`, matching the nesting
      // WriteRanges produces.
      ReadParameterRange<glm::ivec2>(parameter, kLetters[i], range);
    } else {
      ReadParameterRange<glm::vec2>(parameter, kLetters[i], range);
    }
  }
}

// Elements of each kind -----------------------------------------------------------

// Loop bounds are microseconds in the clock and seconds in the file.
float Seconds(std::int64_t microseconds) {
  // 2500000 microseconds become 2.5 seconds. The product is formed in double and narrowed last,
  // because a float holds whole numbers exactly only up to 16777216; a count of microseconds would
  // already be rounded before the multiplication from about 17 seconds on.
  return static_cast<float>(static_cast<double>(microseconds) * 0.000001);
}

void WriteClock(const ParameterClock &clock, std::ostream &out, const std::string &sep) {
  v::WriteValueElement("running", clock.IsRunning(), out, sep);
  // "direction" is a flag and not a number: true means forward. ReadClock gives it to SetForward
  // in the same sense.
  v::WriteValueElement("direction", clock.IsForward(), out, sep);
  v::WriteValueElement("speed", clock.GetSpeed(), out, sep);
  v::WriteValueElement("loop", clock.IsLooping(), out, sep);
  v::WriteValueElement("loopStart", Seconds(clock.GetLoopStart()), out, sep);
  v::WriteValueElement("loopEnd", Seconds(clock.GetLoopEnd()), out, sep);
}

void ReadClock(ParameterClock &clock, const Element *param) {
  ReadBool(param, "running", [&](bool value) { clock.SetRunning(value); });
  ReadBool(param, "direction", [&](bool value) { clock.SetForward(value); });
  // Read by hand because the speed is a double and the helpers above stop at float. An unreadable
  // speed leaves the clock's own in place.
  double speed = 0.0;
  if (v::XMLGetElementDouble(Child(param, "speed"), speed)) {
    clock.SetSpeed(speed);
  }
  ReadBool(param, "loop", [&](bool value) { clock.SetLoop(value); });
  // The bounds are handed over in seconds, just as the file has them. Only the writer converts
  // here, since the getters give microseconds.
  ReadFloat(param, "loopStart", [&](float value) { clock.SetLoopStart(value); });
  ReadFloat(param, "loopEnd", [&](float value) { clock.SetLoopEnd(value); });
}

void WriteNoise(const QVParameterNoise &noise, std::ostream &out, const std::string &sep) {
  // Writing looks straight into the generator's fields, while ReadNoise goes through the
  // parameter's setters, which may turn a value down. A new noise setting needs a line in both
  // functions.
  const NoiseGenerator &generator = noise.GetGenerator();
  v::WriteValueElement("resolution", glm::ivec2(noise.GetWidth(), noise.GetHeight()), out, sep);
  v::WriteValueElement("invert", noise.GetInvert(), out, sep);
  // The settings that choose from a list go out unsigned and come back through ReadUInt. Seed and
  // octaves are plain signed numbers and pair with ReadInt, so the two groups must not be mixed.
  WriteUInt("type", generator.noiseType, out, sep);
  v::WriteValueElement("seed", generator.GetSeed(), out, sep);
  v::WriteValueElement("frequency", generator.frequency, out, sep);
  WriteUInt("interpolation", generator.interpolation, out, sep);
  WriteUInt("fractalType", generator.fractalType, out, sep);
  v::WriteValueElement("fractalOctaves", generator.fractalOctaves, out, sep);
  v::WriteValueElement("fractalLacunarity", generator.fractalLacunarity, out, sep);
  v::WriteValueElement("fractalGain", generator.fractalGain, out, sep);
  WriteUInt("cellularReturnType", generator.cellularReturnType, out, sep);
  WriteUInt("cellularDistanceFunction", generator.cellularDistanceFunction, out, sep);
}

// Every element stands alone, so a file that names only some of them changes just those and leaves
// the generator's other settings as they were.
void ReadNoise(QVParameterNoise &noise, const Element *param) {
  ReadVector<glm::ivec2>(param, "resolution",
                         [&](const glm::ivec2 &size) { noise.SetResolution(size.x, size.y); });
  ReadBool(param, "invert", [&](bool value) { noise.SetInvert(value); });
  ReadUInt(param, "type", [&](std::int32_t value) { noise.SetNoiseType(value); });
  ReadInt(param, "seed", [&](std::int32_t value) { noise.SetSeed(value); });
  ReadFloat(param, "frequency", [&](float value) { noise.SetFrequency(value); });
  ReadUInt(param, "interpolation", [&](std::int32_t value) { noise.SetInterpolation(value); });
  ReadUInt(param, "fractalType", [&](std::int32_t value) { noise.SetFractalType(value); });
  ReadInt(param, "fractalOctaves", [&](std::int32_t value) { noise.SetFractalOctaves(value); });
  ReadFloat(param, "fractalLacunarity", [&](float value) { noise.SetFractalLacunarity(value); });
  ReadFloat(param, "fractalGain", [&](float value) { noise.SetFractalGain(value); });
  ReadUInt(param, "cellularReturnType",
           [&](std::int32_t value) { noise.SetCellularReturnType(value); });
  ReadUInt(param, "cellularDistanceFunction",
           [&](std::int32_t value) { noise.SetCellularDistanceFunction(value); });
}

void WriteMouse(const QVParameterMouseSimple &mouse, std::ostream &out, const std::string &sep) {
  WriteUInt("variant", mouse.GetVariant(), out, sep);
  v::WriteValueElement("normalize", mouse.GetNormalize(), out, sep);
  // Both axes travel in one element, x for the horizontal flag and y for the vertical one, so
  // reading sets both or neither.
  v::WriteValueElement("invert", glm::bvec2(mouse.GetInvertX(), mouse.GetInvertY()), out, sep);
}

void ReadMouse(QVParameterMouseSimple &mouse, const Element *param) {
  ReadUInt(param, "variant", [&](std::int32_t value) { mouse.SetVariant(value); });
  ReadBool(param, "normalize", [&](bool value) { mouse.SetNormalize(value); });
  ReadVector<glm::bvec2>(param, "invert",
                         [&](const glm::bvec2 &invert) { mouse.SetInvert(invert.x, invert.y); });
}

void WriteSpectrumSplit(const QVParameterAudioSpectrumSplit &split, std::ostream &out,
                        const std::string &sep) {
  using Split = QVParameterAudioSpectrumSplit;
  // The frequencies and scales carry no names of their own in the file; their place in the vector
  // is all that tells them apart. The split is low then high, the scale low, mid, high, and
  // ReadSpectrumSplit takes them out in that order.
  v::WriteValueElement(
      "split", glm::vec2(split.GetSplitLowFrequency(), split.GetSplitHighFrequency()), out, sep);
  v::WriteValueElement("scale",
                       glm::vec3(split.GetScale(Split::LOW), split.GetScale(Split::MID),
                                 split.GetScale(Split::HIGH)),
                       out, sep);
  v::WriteValueElement("decay", split.GetDecay(), out, sep);
}

void ReadSpectrumSplit(QVParameterAudioSpectrumSplit &split, const Element *param) {
  // The lower split first: it is held at or below the upper split the
  // parameter has at that moment.
  ReadVector<glm::vec2>(param, "split", [&](const glm::vec2 &frequencies) {
    split.SetSplitLowFrequency(frequencies.x);
    split.SetSplitHighFrequency(frequencies.y);
  });
  ReadVector<glm::vec3>(param, "scale", [&](const glm::vec3 &scale) {
    split.SetScaleLow(scale.x);
    split.SetScaleMid(scale.y);
    split.SetScaleHigh(scale.z);
  });
  ReadFloat(param, "decay", [&](float value) { split.SetDecay(value); });
}

// The position of a pass in the document's list; -1 when it is not there.
std::int32_t PassIndex(const QVDocument *document, const QVRenderPass *pass) {
  // Without a document there is no list to count in, so the result is the same -1 as for a pass
  // that is not listed.
  if (document == nullptr) {
    return -1;
  }
  const std::vector<QVPass *> &passes = document->GetPasses();
  // Passes are matched by address, so one with an equal name or equal settings does not count. The
  // cast brings the pointer to the base type the list holds. For the third pass in the list the
  // distance from begin() is 2, and that is the index written.
  const auto at = std::find(passes.begin(), passes.end(), static_cast<const QVPass *>(pass));
  return at == passes.end() ? -1 : static_cast<std::int32_t>(at - passes.begin());
}

void WritePassLink(const QVDocument *document, const QVRenderPass *pass, std::ostream &out,
                   const std::string &sep) {
  // No link and a lost link look different in the file: a null pass writes no element at all,
  // while a pass that is not in the document's list writes -1. On reading, the first leaves no
  // entry in the link map and the second leaves an entry of -1.
  if (pass != nullptr) {
    v::WriteValueElement("renderPassIndex", PassIndex(document, pass), out, sep);
  }
}

void WriteTexturePath(const QVParameter &parameter, std::ostream &out, const std::string &sep) {
  const v::Texture *texture =
      parameter.GetUniform() ? parameter.GetUniform()->GetTexture() : nullptr;
  // A dynamic_cast of a null pointer gives null, so a parameter without a uniform or without a
  // texture needs no test of its own. Each step of the chain passes null along to the check on
  // `resource`.
  const auto *texture2D = dynamic_cast<const v::Texture2D *>(texture);
  const v::TextureResource *resource = texture2D ? texture2D->GetResource() : nullptr;
  if (resource != nullptr && !resource->GetId().empty()) {
    // The resource's id doubles as its file path. It is transformed for saving here, and
    // ReadTexturePath applies the matching transform for opening before it asks for the texture.
    QVLoader::WriteTextElement("path", QVUtil::TransformFileSavePath(resource->GetId()), out, sep);
  }
}

// What a texture read from an image path asks of the device: immutable
// storage (0x04) and the two bits the texture resource reserves for
// project images.
constexpr std::uint32_t kProjectImageFlags = 0x04 | 0x10 | 0x20;

void ReadTexturePath(QVParameterTexture2D &parameter, const Element *param) {
  ReadText(param, "path", [&](const std::string &text) {
    // An empty path names no file; a placeholder under "" would only be
    // shared by every such parameter.
    if (text.empty()) {
      return;
    }
    // Resolving a path depends on QVLoader::s_CurrentPath, so that has to be set for the project
    // before any parameters are read.
    const std::string path = QVUtil::TransformFileOpenPath(text, QVLoader::s_CurrentPath);
    v::Texture2D *texture = v::Resources::GetInstance().GetTexture2D(path);
    if (v::TextureResource *resource = texture->GetResource()) {
      // The bits are added to the flags already there, so 0x01 would become 0x35. This comes
      // before AdoptFileTexture, so that the parameter takes over a texture whose resource already
      // carries them.
      resource->SetFlags(resource->GetFlags() | kProjectImageFlags);
    }
    parameter.AdoptFileTexture(texture, path);
  });
}

void WriteCamera(const QVParameterCamera &camera, std::ostream &out, const std::string &sep) {
  // An empty id writes no element, and ReadCamera then leaves the device alone instead of setting
  // it to an empty one.
  if (!camera.GetDeviceID().empty()) {
    QVLoader::WriteTextElement("deviceID", camera.GetDeviceID(), out, sep);
  }
  const v::WebcamFormat &format = camera.GetFormat();
  // One requested member is enough to write all three. A format with only a frame rate of 30 is
  // saved with its zero width and height beside it, so nothing has to be inferred on reading.
  if (format.width > 0 || format.height > 0 || format.frameRate > 0.0f) {
    v::WriteValueElement("formatWidth", format.width, out, sep);
    v::WriteValueElement("formatHeight", format.height, out, sep);
    v::WriteValueElement("formatFrameRate", format.frameRate, out, sep);
  }
}

void ReadCamera(QVParameterCamera &camera, const Element *param) {
  ReadText(param, "deviceID", [&](const std::string &id) { camera.SetDeviceID(id); });
  // Set in every case: a file without a format asks for none.
  v::WebcamFormat format;
  // The members gather in a local format and reach the camera in one call. One that is missing
  // from the file stays as a fresh WebcamFormat has it, not as the camera had it before.
  ReadInt(param, "formatWidth", [&](std::int32_t value) { format.width = value; });
  ReadInt(param, "formatHeight", [&](std::int32_t value) { format.height = value; });
  ReadFloat(param, "formatFrameRate", [&](float value) { format.frameRate = value; });
  camera.SetFormat(format);
}

void WriteKindElements(const QVDocument *document, const QVParameter &parameter, std::ostream &out,
                       const std::string &sep) {
  // The kind selects the elements and the cast gives access to the class behind it. If the two do
  // not agree the cast yields null and nothing is written. Each number here has its counterpart in
  // ReadKindElements, and a kind added to one switch must be added to the other.
  switch (parameter.GetKind()) {
  case 0:
    if (const auto *clock = dynamic_cast<const QVParameterClock *>(&parameter)) {
      WriteClock(clock->GetClock(), out, sep);
    }
    return;
  case 3:
    if (const auto *noise = dynamic_cast<const QVParameterNoise *>(&parameter)) {
      WriteNoise(*noise, out, sep);
    }
    return;
  case 5:
    if (const auto *mouse = dynamic_cast<const QVParameterMouseSimple *>(&parameter)) {
      WriteMouse(*mouse, out, sep);
    }
    return;
  case 9:
    if (const auto *midi = dynamic_cast<const QVParameterMIDIChannel *>(&parameter)) {
      WriteUInt("channel", midi->GetChannel(), out, sep);
    }
    return;
  case 10:
    if (const auto *pad = dynamic_cast<const QVParameterGamePad *>(&parameter)) {
      WriteUInt("gamepad", pad->GetGamePad(), out, sep);
    }
    return;
  case 12:
    if (const auto *split = dynamic_cast<const QVParameterAudioSpectrumSplit *>(&parameter)) {
      WriteSpectrumSplit(*split, out, sep);
    }
    return;
  case 16:
    if (const auto *resolution = dynamic_cast<const QVParameterFrameResolution *>(&parameter)) {
      WritePassLink(document, resolution->GetRenderPass(), out, sep);
    }
    return;
  case 19:
    if (const auto *previous = dynamic_cast<const QVParameterPrevPass *>(&parameter)) {
      WritePassLink(document, previous->GetRenderPass(), out, sep);
      // Whatever the attachment is, only 0 or 1 reaches the file. The reader treats 0 as false and
      // every other number as true.
      WriteUInt("attachment", previous->GetAttachment() ? 1 : 0, out, sep);
    }
    return;
  case 37:
    // No cast is needed to write, because the texture is reached through the uniform of the base
    // class. The reader does need the texture class, as it calls AdoptFileTexture.
    WriteTexturePath(parameter, out, sep);
    return;
  case 39:
    if (const auto *video = dynamic_cast<const QVParameterAVPlayer *>(&parameter)) {
      // A player without a file writes no path, so on loading its SetPath is not called.
      if (!video->GetPath().empty()) {
        QVLoader::WriteTextElement("path", QVUtil::TransformFileSavePath(video->GetPath()), out,
                                   sep);
      }
    }
    return;
  case 40:
    if (const auto *camera = dynamic_cast<const QVParameterCamera *>(&parameter)) {
      WriteCamera(*camera, out, sep);
    }
    return;
  default:
    // The constants; every other kind has nothing of its own.
    WriteValue(parameter, out, sep);
    WriteRanges(parameter, out, sep);
    return;
  }
}

void ReadKindElements(QVParameter *parameter, const Element *param) {
  switch (parameter->GetKind()) {
  case 0:
    if (auto *clock = dynamic_cast<QVParameterClock *>(parameter)) {
      ReadClock(clock->GetClock(), param);
    }
    return;
  case 3:
    if (auto *noise = dynamic_cast<QVParameterNoise *>(parameter)) {
      ReadNoise(*noise, param);
    }
    return;
  case 5:
    if (auto *mouse = dynamic_cast<QVParameterMouseSimple *>(parameter)) {
      ReadMouse(*mouse, param);
    }
    return;
  case 9:
    if (auto *midi = dynamic_cast<QVParameterMIDIChannel *>(parameter)) {
      ReadUInt(param, "channel", [&](std::int32_t value) { midi->SetChannel(value); });
    }
    return;
  case 10:
    if (auto *pad = dynamic_cast<QVParameterGamePad *>(parameter)) {
      ReadUInt(param, "gamepad", [&](std::int32_t value) { pad->SetGamePad(value); });
    }
    return;
  case 12:
    if (auto *split = dynamic_cast<QVParameterAudioSpectrumSplit *>(parameter)) {
      ReadSpectrumSplit(*split, param);
    }
    return;
  case 16:
    if (auto *resolution = dynamic_cast<QVParameterFrameResolution *>(parameter)) {
      // Only the number is kept, under the parameter it belongs to. An index means nothing until
      // the list it counts into is complete, so no pass is looked up here; the entry in the map
      // has to be resolved once the passes exist. Without the element there is no entry.
      ReadInt(param, "renderPassIndex",
              [&](std::int32_t index) { QVLoader::s_FrameResolutionLinks[resolution] = index; });
    }
    return;
  case 19:
    if (auto *previous = dynamic_cast<QVParameterPrevPass *>(parameter)) {
      // Kept aside like the frame resolution's link, but in a map of its own, since its keys are
      // parameters of another class.
      ReadInt(param, "renderPassIndex",
              [&](std::int32_t index) { QVLoader::s_PrevPassLinks[previous] = index; });
      std::uint32_t attachment = 0;
      // Read without ReadUInt because only zero or nonzero matters: 0 gives false, 1 and 7 both
      // give true, and the signed cast would add nothing.
      if (v::XMLGetElementUInt(Child(param, "attachment"), attachment)) {
        previous->SetAttachment(attachment != 0);
      }
    }
    return;
  case 37:
    if (auto *texture = dynamic_cast<QVParameterTexture2D *>(parameter)) {
      ReadTexturePath(*texture, param);
    }
    return;
  case 39:
    if (auto *video = dynamic_cast<QVParameterAVPlayer *>(parameter)) {
      ReadText(param, "path", [&](const std::string &text) {
        video->SetPath(QVUtil::TransformFileOpenPath(text, QVLoader::s_CurrentPath));
      });
    }
    return;
  case 40:
    if (auto *camera = dynamic_cast<QVParameterCamera *>(parameter)) {
      ReadCamera(*camera, param);
    }
    return;
  default:
    // Kinds with no elements of their own also end up here and pass through unchanged: ReadValue
    // meets its default case, and RangeComponents gives 0.
    ReadValue(parameter, param);
    ReadRanges(parameter, param);
    return;
  }
}

// The kinds the table names that have no class: such a "param" is skipped
// before the factory is asked.
bool HasNoClass(QVParameterKind::Type kind) {
  // A kind that gains a class has to leave this list, or its parameters go on being skipped when a
  // project is loaded.
  return kind == 6 || kind == 7 || kind == 8 || kind == 38;
}

} // namespace

// Texture elements ------------------------------------------------------------------

void QVLoader::WriteSamplerState(const QVSamplerState &state, std::ostream &out,
                                 const std::string &sep) {
  out << "<samplerState>" << sep;
  WriteTextElement("minFilter", TextureMinFilterToString(state.minFilter), out, sep);
  // These fields have two values and are spelled out in place: 1 is LINEAR or CLAMP, and any other
  // number becomes NEAREST or REPEAT. The words have to remain ones that
  // TextureMagFilterFromString and TextureWrapFromString recognise.
  WriteTextElement("magFilter", state.magFilter == 1 ? "LINEAR" : "NEAREST", out, sep);
  WriteTextElement("wrapS", state.wrapS == 1 ? "CLAMP" : "REPEAT", out, sep);
  WriteTextElement("wrapT", state.wrapT == 1 ? "CLAMP" : "REPEAT", out, sep);
  out << "</samplerState>" << sep;
}

void QVLoader::WriteImageParams(const QVImageParams &params, std::ostream &out,
                                const std::string &sep) {
  out << "<imageParams>" << sep;
  WriteTextElement("accessMode", ImageAccessModeToString(params.accessMode), out, sep);
  out << "</imageParams>" << sep;
}

void QVLoader::ReadSamplerState(QVSamplerState &state, const Element *paramElement) {
  // Changes `state` in place. Fields the file lacks keep what the caller put there, which is why
  // ReadParameters starts from the texture's current state.
  const Element *element = Child(paramElement, "samplerState");
  if (element == nullptr) {
    return;
  }
  // The converter comes in as a plain function pointer, so all of them must share this signature.
  // Empty text is treated like a missing element and never reaches the converter.
  const auto field = [element](const char *name, std::int32_t (*fromString)(const std::string &),
                               std::int32_t &out) {
    std::string text;
    if (v::XMLGetElementText(Child(element, name), text) && !text.empty()) {
      out = fromString(text);
    }
  };
  field("minFilter", &TextureMinFilterFromString, state.minFilter);
  field("magFilter", &TextureMagFilterFromString, state.magFilter);
  field("wrapS", &TextureWrapFromString, state.wrapS);
  field("wrapT", &TextureWrapFromString, state.wrapT);
}

void QVLoader::ReadImageParams(QVImageParams &params, const Element *paramElement) {
  std::string text;
  // If there is no <imageParams>, the inner call gives null and the outer one searches below null,
  // so this line relies on v::XMLGetChildElements accepting a null element.
  if (v::XMLGetElementText(Child(Child(paramElement, "imageParams"), "accessMode"), text) &&
      !text.empty()) {
    params.accessMode = ImageAccessModeFromString(text);
  }
}

// The list --------------------------------------------------------------------------

void QVLoader::WriteParameters(const QVDocument *document, bool expanded,
                               const std::vector<QVParameter *> &parameters, std::ostream &out,
                               const std::string &sep) {
  out << "<params>" << sep;
  v::WriteValueElement("uiExpanded", expanded, out, sep);
  for (const QVParameter *parameter : parameters) {
    // The kind's name goes into the attribute as it is, between single quotes and without
    // escaping. Names in the kind table must therefore contain no quotes or markup characters.
    out << "<param type='" << ParameterKindToString(parameter->GetKind()) << "'>" << sep;
    // Both names are written for every parameter, because ReadParameters drops a "param" in which
    // either cannot be read.
    WriteTextElement("displayName", parameter->GetDisplayName(), out, sep);
    WriteTextElement("variableName", parameter->GetVariableName(), out, sep);
    // The same element name as the container's flag, one level further down. The level it is
    // looked up at, `element` or `param`, keeps the two apart.
    v::WriteValueElement("uiExpanded", parameter->uiExpanded, out, sep);
    WriteKindElements(document, *parameter, out, sep);
    // By class, not kind: every kind built on the texture parameter.
    if (const auto *texture = dynamic_cast<const QVParameterTexture2D *>(parameter)) {
      WriteUInt("variant", texture->GetVariant(), out, sep);
      WriteSamplerState(texture->GetSamplerState(), out, sep);
      WriteImageParams(texture->GetImageParams(), out, sep);
    }
    out << "</param>" << sep;
  }
  out << "</params>" << sep;
}

void QVLoader::ReadParameters(QVDocument *document, QVPass *pass, bool &expanded,
                              std::vector<QVParameter *> &parameters, const Element *element) {
  // A document, pass or stage without a "params" element keeps both its list and its expanded flag
  // untouched.
  if (element == nullptr) {
    return;
  }
  ReadBool(element, "uiExpanded", [&](bool flag) { expanded = flag; });
  // Parameters are appended in file order to whatever the list already holds; nothing is cleared
  // first. A "param" that cannot be used is skipped by itself and does not stop the ones after it.
  for (const Element *param : v::XMLGetChildElements(element, "param")) {
    std::string type;
    if (!v::XMLGetAttributeString(param, "type", type)) {
      continue;
    }
    // Upper-cased; a name of no kind gives the float constant.
    const QVParameterKind::Type kind = ParameterKindFromString(type);
    std::string displayName;
    std::string variableName;
    // Checked before anything is created, so a "param" without its names leaves nothing behind to
    // remove.
    if (!v::XMLGetElementText(Child(param, "displayName"), displayName) ||
        !v::XMLGetElementText(Child(param, "variableName"), variableName)) {
      continue;
    }
    if (HasNoClass(kind)) {
      poco_information(v::GetFrameworkLogger(),
                       Poco::format("QVLoader: Parameter '%s' is of type '%s', which this version "
                                    "cannot show; it is left out.",
                                    displayName, type));
      continue;
    }
    // A type that names a kind reads back as that kind's name.
    if (Poco::toUpper(type) != ParameterKindToString(kind)) {
      // This is a message only, and the parameter is still created below. Just the file's text is
      // upper-cased for the comparison, so a lower-case spelling of a real kind passes silently as
      // long as the table's names are in capitals.
      poco_information(v::GetFrameworkLogger(),
                       Poco::format("QVLoader: Parameter '%s' has the type '%s', which names no "
                                    "kind; it is read as a float constant.",
                                    displayName, type));
    }
    QVParameter *parameter = CreateParameterOfKind(kind, displayName, variableName, document, pass);
    if (parameter == nullptr) {
      continue;
    }
    // Listed as soon as it exists. None of the reads below can remove it again; an element that
    // does not read merely leaves its setting as the factory made it.
    parameters.push_back(parameter);
    ReadBool(param, "uiExpanded", [&](bool flag) { parameter->uiExpanded = flag; });
    if (auto *texture = dynamic_cast<QVParameterTexture2D *>(parameter)) {
      ReadUInt(param, "variant", [&](std::int32_t variant) { texture->SetVariant(variant); });
      // Both setters are called also when the file has no such element.
      QVSamplerState state = texture->GetSamplerState();
      ReadSamplerState(state, param);
      texture->SetSamplerState(state);
      QVImageParams image = texture->GetImageParams();
      ReadImageParams(image, param);
      texture->SetImageParams(image);
    }
    // Runs after the variant, sampler and image settings, although the writer emits the kind's
    // elements before them. Lookup goes by name, so the order in the file does not matter, and a
    // file texture is adopted by a parameter that already has those settings.
    ReadKindElements(parameter, param);
  }
}
