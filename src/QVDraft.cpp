#include "QVDraft.h"

#include "v/native/v_FileAccess_LINUX.h"
#include "v/native/v_FileSync_LINUX.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <utf8.h>

#include <algorithm>
#include <limits>
#include <sstream>

namespace {

constexpr const char *kFormat = "quorvane-draft";
constexpr std::int64_t kVersion = 1;

// A field's value, or why there is none. Each reader refuses a value of
// another JSON type: a draft is written by this program alone, so a
// number given as text is damage, not a variant.
class Fields {
public:
  explicit Fields(const Poco::JSON::Object::Ptr &object) : object_(object) {}

  bool Integer(const std::string &key, std::int64_t low, std::int64_t high, std::int64_t &out,
               std::string &error) const {
    const Poco::Dynamic::Var value = object_->get(key);
    if (value.isEmpty() || !value.isInteger() || value.isBoolean())
      return Missing(key, "a whole number", error);
    try {
      const auto number = value.convert<Poco::Int64>();
      if (number < low || number > high) {
        error = "'" + key + "' is out of range";
        return false;
      }
      out = number;
      return true;
    } catch (const Poco::Exception &) {
      return Missing(key, "a whole number", error);
    }
  }
  bool Unsigned(const std::string &key, std::uint64_t &out, std::string &error) const {
    const Poco::Dynamic::Var value = object_->get(key);
    if (value.isEmpty() || !value.isInteger() || value.isBoolean())
      return Missing(key, "a whole number", error);
    try {
      out = value.convert<Poco::UInt64>();
      return true;
    } catch (const Poco::Exception &) {
      return Missing(key, "a whole number", error);
    }
  }
  bool Flag(const std::string &key, bool &out, std::string &error) const {
    const Poco::Dynamic::Var value = object_->get(key);
    if (value.isEmpty() || !value.isBoolean())
      return Missing(key, "true or false", error);
    out = value.extract<bool>();
    return true;
  }
  // A text of valid UTF-8; with `orNull`, null reads as none.
  bool Text(const std::string &key, std::optional<std::string> &out, bool orNull,
            std::string &error) const {
    if (orNull && object_->isNull(key) && object_->has(key)) {
      out.reset();
      return true;
    }
    const Poco::Dynamic::Var value = object_->get(key);
    if (value.isEmpty() || !value.isString())
      return Missing(key, "a text", error);
    std::string text = value.extract<std::string>();
    if (!utf8::is_valid(text.begin(), text.end())) {
      error = "'" + key + "' is not valid UTF-8";
      return false;
    }
    out = std::move(text);
    return true;
  }
  bool Text(const std::string &key, std::string &out, std::string &error) const {
    std::optional<std::string> text;
    if (!Text(key, text, false, error))
      return false;
    out = std::move(*text);
    return true;
  }

private:
  static bool Missing(const std::string &key, const char *what, std::string &error) {
    error = "'" + key + "' is missing or not " + what;
    return false;
  }
  Poco::JSON::Object::Ptr object_;
};

bool ReadStage(const Poco::JSON::Object::Ptr &object, QVDraftStage &stage, std::string &error) {
  const Fields fields(object);
  std::int64_t pass = 0;
  std::int64_t passType = 0;
  std::int64_t type = 0;
  if (!fields.Integer("pass", 0, QVDraft::kMaxPasses - 1, pass, error) ||
      !fields.Integer("passType", 0, 1, passType, error) ||
      !fields.Integer("type", 0, 5, type, error) ||
      !fields.Text("renderer", stage.renderer, error) ||
      !fields.Text("passName", stage.passName, error) || !fields.Text("text", stage.text, error) ||
      !fields.Text("good", stage.good, true, error))
    return false;
  stage.pass = static_cast<std::int32_t>(pass);
  stage.passType = static_cast<std::int32_t>(passType);
  stage.type = static_cast<std::int32_t>(type);
  return true;
}

} // namespace

bool QVDraftStage::operator==(const QVDraftStage &other) const {
  return renderer == other.renderer && pass == other.pass && passType == other.passType &&
         passName == other.passName && type == other.type && text == other.text &&
         good == other.good;
}

std::string QVDraft::ToJSON() const {
  Poco::JSON::Object root(Poco::JSON_PRESERVE_KEY_ORDER);
  root.set("format", kFormat);
  root.set("version", kVersion);
  Poco::JSON::Object::Ptr process = new Poco::JSON::Object(Poco::JSON_PRESERVE_KEY_ORDER);
  process->set("pid", static_cast<Poco::Int64>(owner.pid));
  process->set("start", static_cast<Poco::UInt64>(owner.startTicks));
  process->set("boot", owner.bootId);
  root.set("owner", process);
  root.set("document", documentPath);
  root.set("renderer", renderer);
  root.set("drawn", drawn);
  root.set("ended", ended);
  Poco::JSON::Array::Ptr list = new Poco::JSON::Array;
  for (const QVDraftStage &stage : stages) {
    Poco::JSON::Object::Ptr entry = new Poco::JSON::Object(Poco::JSON_PRESERVE_KEY_ORDER);
    entry->set("renderer", stage.renderer);
    entry->set("pass", stage.pass);
    entry->set("passType", stage.passType);
    entry->set("passName", stage.passName);
    entry->set("type", stage.type);
    entry->set("text", stage.text);
    if (stage.good)
      entry->set("good", *stage.good);
    else
      entry->set("good", Poco::Dynamic::Var());
    list->add(entry);
  }
  root.set("stages", list);
  std::ostringstream out;
  root.stringify(out);
  return out.str();
}

bool QVDraft::FromJSON(const std::string &json, QVDraft &draft, std::string &error) {
  Poco::JSON::Object::Ptr root;
  try {
    Poco::JSON::Parser parser;
    root = parser.parse(json).extract<Poco::JSON::Object::Ptr>();
  } catch (const Poco::Exception &e) {
    error = "no JSON object: " + e.displayText();
    return false;
  } catch (const std::exception &e) {
    error = std::string("no JSON object: ") + e.what();
    return false;
  }
  if (root.isNull()) {
    error = "no JSON object";
    return false;
  }
  const Fields fields(root);
  std::string format;
  std::int64_t version = 0;
  if (!fields.Text("format", format, error) || format != kFormat) {
    error = "not a draft of this program";
    return false;
  }
  if (!fields.Integer("version", kVersion, kVersion, version, error)) {
    error = "a draft of another version";
    return false;
  }
  QVDraft read;
  const Poco::JSON::Object::Ptr owner = root->getObject("owner");
  if (owner.isNull()) {
    error = "'owner' is missing";
    return false;
  }
  const Fields process(owner);
  if (!process.Integer("pid", 1, std::numeric_limits<std::int32_t>::max(), read.owner.pid, error) ||
      !process.Unsigned("start", read.owner.startTicks, error) ||
      !process.Text("boot", read.owner.bootId, error) ||
      !fields.Text("document", read.documentPath, error) ||
      !fields.Text("renderer", read.renderer, error) || !fields.Flag("drawn", read.drawn, error) ||
      !fields.Flag("ended", read.ended, error))
    return false;
  const Poco::JSON::Array::Ptr list = root->getArray("stages");
  if (list.isNull()) {
    error = "'stages' is missing";
    return false;
  }
  if (list->size() > kMaxStages) {
    error = "more stages than a document can have";
    return false;
  }
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Poco::JSON::Object::Ptr entry = list->getObject(static_cast<unsigned int>(i));
    QVDraftStage stage;
    if (entry.isNull() || !ReadStage(entry, stage, error)) {
      error = "stage " + std::to_string(i) + ": " + (entry.isNull() ? "not an object" : error);
      return false;
    }
    const auto same = [&stage](const QVDraftStage &other) {
      return other.renderer == stage.renderer && other.pass == stage.pass &&
             other.type == stage.type;
    };
    if (std::any_of(read.stages.begin(), read.stages.end(), same)) {
      error = "stage " + std::to_string(i) + " is named twice";
      return false;
    }
    read.stages.push_back(std::move(stage));
  }
  read.file = draft.file;
  draft = std::move(read);
  return true;
}

bool QVDraft::Write(const std::string &path, std::string &error) const {
  return v::native::ReplacePrivateFileUnflushed(path, ToJSON(), &error);
}

QVDraft::ReadResult QVDraft::Read(const std::string &path, QVDraft &draft, std::string &error) {
  std::string bytes;
  switch (v::native::ReadOwnRegularFile(path, kMaxFileBytes, bytes, &error)) {
  case v::native::ReadFileResult::OK:
    break;
  case v::native::ReadFileResult::NOT_OWNED:
    return ReadResult::FOREIGN;
  case v::native::ReadFileResult::TOO_LARGE:
    error = "larger than 64 MiB";
    return ReadResult::UNREADABLE;
  default:
    return ReadResult::UNREADABLE;
  }
  QVDraft read;
  if (!FromJSON(bytes, read, error))
    return ReadResult::CORRUPT;
  read.file = path;
  draft = std::move(read);
  return ReadResult::OK;
}

std::vector<std::string> QVDraft::List(const std::string &folder) {
  std::vector<std::string> paths;
  const std::string extension = kExtension;
  try {
    for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
      const std::string &name = it.name();
      if (name.size() > extension.size() &&
          name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        paths.push_back(it.path().toString());
    }
  } catch (const Poco::Exception &) {
    return {};
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}
