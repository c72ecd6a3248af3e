#include "QVDraft.h"

#include "QVLoader.h"

#include "v/native/v_FileAccess_LINUX.h"
#include "v/native/v_FileSync_LINUX.h"

#include <Poco/DigestEngine.h>
#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/HexBinaryDecoder.h>
#include <Poco/HexBinaryEncoder.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/MD5Engine.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>

#include <utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

static_assert(QVDraft::kMaxTextBytes == QVLoader::kMaxTextBytes,
              "a draft holds what the loader reads");

namespace {

constexpr const char *kFormat = "quorvane-draft";
// 1: the edited stage texts by pass index; 2: the whole document.
constexpr std::int64_t kVersion = 2;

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
  // A field that drafts of earlier builds lack: absent, `out` stays as it
  // is; present, it must be true or false.
  bool OptionalFlag(const std::string &key, bool &out, std::string &error) const {
    return !object_->has(key) || Flag(key, out, error);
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

// JSON's own escapes, written straight into the text: a project text of
// megabytes is copied once, not through a stream character by character.
// Invalid UTF-8 (which no text of the program holds) becomes U+FFFD, so
// the file always reads back.
void AppendString(std::string &out, const std::string &text) {
  const std::string *source = &text;
  std::string repaired;
  if (!utf8::is_valid(text.begin(), text.end())) {
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired));
    source = &repaired;
  }
  out += '"';
  std::size_t from = 0;
  const std::string &s = *source;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\')
      continue;
    out.append(s, from, i - from);
    from = i + 1;
    switch (byte) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\r':
      out += "\\r";
      break;
    default: {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
      break;
    }
    }
  }
  out.append(s, from, std::string::npos);
  out += '"';
}

std::string ToHex(const std::string &bytes) {
  std::ostringstream hex;
  Poco::HexBinaryEncoder encoder(hex);
  encoder.rdbuf()->setLineLength(0);
  encoder << bytes;
  encoder.close();
  return hex.str();
}

bool FromHex(const std::string &hex, std::string &bytes) {
  std::istringstream in(hex);
  Poco::HexBinaryDecoder decoder(in);
  std::string out;
  // A digit that is none, or half a byte, fails the stream (or throws,
  // where the stream lets it).
  try {
    Poco::StreamCopier::copyToString(decoder, out);
  } catch (const Poco::DataFormatException &) {
    return false;
  }
  if (decoder.bad())
    return false;
  bytes = std::move(out);
  return true;
}

// Whether the text is an MD5 in hexadecimal, made lower-case as this
// program writes it: the case of a hexadecimal digit is no difference.
bool NormalDigest(std::string &text) {
  if (text.size() != 32 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
      }))
    return false;
  text = Poco::toLower(text);
  return true;
}

void AppendHolds(std::string &out, const std::vector<QVDraftHold> &holds) {
  out += '[';
  for (std::size_t i = 0; i < holds.size(); ++i) {
    const QVDraftHold &hold = holds[i];
    if (i != 0)
      out += ',';
    out += "{\"pass\":" + std::to_string(hold.pass) + ",\"type\":" + std::to_string(hold.type) +
           ",\"renderer\":";
    AppendString(out, hold.renderer);
    out += ",\"digest\":";
    AppendString(out, hold.digest);
    out += ",\"good\":";
    if (hold.good)
      AppendString(out, *hold.good);
    else
      out += "null";
    if (hold.slow)
      out += ",\"slow\":true";
    out += '}';
  }
  out += ']';
}

bool ReadHolds(const Poco::JSON::Object::Ptr &root, const std::string &key,
               std::vector<QVDraftHold> &holds, std::string &error) {
  const Poco::JSON::Array::Ptr list = root->getArray(key);
  if (list.isNull()) {
    error = "'" + key + "' is missing or not a list";
    return false;
  }
  if (list->size() > QVDraft::kMaxHolds) {
    error = "'" + key + "' names more stages than a document can have";
    return false;
  }
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Poco::JSON::Object::Ptr entry = list->getObject(static_cast<unsigned int>(i));
    if (entry.isNull()) {
      error = key + " " + std::to_string(i) + ": not an object";
      return false;
    }
    const Fields fields(entry);
    QVDraftHold hold;
    std::int64_t pass = 0;
    std::int64_t type = 0;
    if (!fields.Integer("pass", 0, QVDraft::kMaxPasses - 1, pass, error) ||
        !fields.Integer("type", 0, 5, type, error) ||
        !fields.Text("renderer", hold.renderer, error) ||
        !fields.Text("digest", hold.digest, error) ||
        !fields.Text("good", hold.good, true, error) ||
        !fields.OptionalFlag("slow", hold.slow, error)) {
      error = key + " " + std::to_string(i) + ": " + error;
      return false;
    }
    // A held text is known by its digest alone: one that names no text
    // would free whatever the stage holds.
    if (!NormalDigest(hold.digest)) {
      error = key + " " + std::to_string(i) + ": 'digest' is no MD5 of a text";
      return false;
    }
    hold.pass = static_cast<std::int32_t>(pass);
    hold.type = static_cast<std::int32_t>(type);
    const auto same = [&hold](const QVDraftHold &other) {
      return other.pass == hold.pass && other.type == hold.type && other.renderer == hold.renderer;
    };
    if (std::any_of(holds.begin(), holds.end(), same)) {
      error = key + " " + std::to_string(i) + ": the stage is named twice";
      return false;
    }
    holds.push_back(std::move(hold));
  }
  return true;
}

// How a draft names why its document was held. A name not here reads as
// UNKNOWN, which is written as one no build knows.
constexpr std::pair<QVDraft::Held, const char *> kHeldNames[] = {
    {QVDraft::Held::STALLED, "stalled"},
    {QVDraft::Held::SLOW, "slow"},
    {QVDraft::Held::STOPPED_AGAIN, "stopped-again"},
    {QVDraft::Held::UNREADABLE, "unreadable"},
};
constexpr const char *kUnknownHeld = "unknown";

// The size and time of the file at the path (followed through links, as
// an open follows them); none for anything but a regular file.
std::optional<QVDraft::FileStamp> StatOf(const std::string &path) {
  if (path.empty())
    return std::nullopt;
  try {
    const Poco::File file(path);
    if (!file.isFile())
      return std::nullopt;
    QVDraft::FileStamp stamp;
    stamp.size = static_cast<std::int64_t>(file.getSize());
    stamp.modified = static_cast<std::int64_t>(file.getLastModified().epochMicroseconds());
    return stamp;
  } catch (const Poco::Exception &) {
    return std::nullopt;
  }
}

// The MD5 of the file's bytes, read a piece at a time; empty when the file
// is larger than a project file the loader reads (its size as looked at
// before), cannot be read, or is not that size by the time it is read (a
// write under way).
std::string FileDigest(const std::string &path, std::int64_t size) {
  if (size < 0 || static_cast<std::uint64_t>(size) > QVLoader::kMaxFileBytes)
    return {};
  try {
    Poco::FileInputStream in(path);
    Poco::MD5Engine md5;
    std::vector<char> buffer(std::size_t{1} << 16);
    std::uint64_t total = 0;
    while (in.good()) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const std::streamsize got = in.gcount();
      if (got <= 0)
        break;
      total += static_cast<std::uint64_t>(got);
      if (total > static_cast<std::uint64_t>(size))
        return {};
      md5.update(buffer.data(), static_cast<unsigned>(got));
    }
    if (in.bad() || total != static_cast<std::uint64_t>(size))
      return {};
    return Poco::DigestEngine::digestToHex(md5.digest());
  } catch (const Poco::Exception &) {
    return {};
  } catch (const std::exception &) {
    return {};
  }
}

} // namespace

bool QVDraftHold::operator==(const QVDraftHold &other) const {
  return pass == other.pass && type == other.type && renderer == other.renderer &&
         digest == other.digest && good == other.good && slow == other.slow;
}

std::string QVDraft::Digest(const std::string &text) {
  Poco::MD5Engine md5;
  md5.update(text);
  return Poco::DigestEngine::digestToHex(md5.digest());
}

std::string QVDraft::ToJSON() const {
  std::string out;
  out.reserve((project ? project->size() : 0) + 1024);
  out += "{\"format\":";
  AppendString(out, kFormat);
  out += ",\"version\":" + std::to_string(kVersion);
  out += ",\"owner\":{\"pid\":" + std::to_string(owner.pid) +
         ",\"start\":" + std::to_string(owner.startTicks) + ",\"boot\":";
  AppendString(out, owner.bootId);
  out += "},\"written\":" + std::to_string(written);
  out += ",\"document\":";
  AppendString(out, documentPath);
  // The text above is repaired for JSON; the name itself is its bytes.
  if (!utf8::is_valid(documentPath.begin(), documentPath.end())) {
    out += ",\"documentBytes\":";
    AppendString(out, ToHex(documentPath));
  }
  if (fileStamp) {
    out += ",\"fileStamp\":{\"size\":" + std::to_string(fileStamp->size) +
           ",\"modified\":" + std::to_string(fileStamp->modified);
    if (!fileStamp->digest.empty()) {
      out += ",\"digest\":";
      AppendString(out, fileStamp->digest);
    }
    out += '}';
  }
  out += ",\"renderer\":";
  AppendString(out, renderer);
  out += std::string(",\"ended\":") + (ended ? "true" : "false");
  out += std::string(",\"drawn\":") + (drawn ? "true" : "false");
  if (stalled)
    out += ",\"stalled\":true";
  if (recovered)
    out += ",\"recovered\":true";
  for (const auto &[value, name] : kHeldNames) {
    if (held == value) {
      out += ",\"held\":";
      AppendString(out, name);
    }
  }
  if (held == Held::UNKNOWN) {
    out += ",\"held\":";
    AppendString(out, kUnknownHeld);
  }
  out += ",\"holds\":";
  AppendHolds(out, holds);
  out += std::string(",\"fileDrawn\":") + (fileDrawn ? "true" : "false");
  out += ",\"fileHolds\":";
  AppendHolds(out, fileHolds);
  if (!runTexts.empty()) {
    out += ",\"runTexts\":";
    AppendHolds(out, runTexts);
  }
  out += ",\"project\":";
  if (project)
    AppendString(out, *project);
  else
    out += "null";
  out += '}';
  return out;
}

namespace {

Poco::JSON::Object::Ptr ParseObject(const std::string &json, std::string &error) {
  Poco::JSON::Object::Ptr root;
  try {
    Poco::JSON::Parser parser;
    root = parser.parse(json).extract<Poco::JSON::Object::Ptr>();
  } catch (const Poco::Exception &e) {
    error = "no JSON object: " + e.displayText();
    return nullptr;
  } catch (const std::exception &e) {
    error = std::string("no JSON object: ") + e.what();
    return nullptr;
  }
  if (root.isNull())
    error = "no JSON object";
  return root;
}

// What makes the text a draft of this program and names its project file:
// without these nothing of it can be used.
bool ReadHead(const Poco::JSON::Object::Ptr &root, QVDraft &read, std::string &error) {
  const Fields fields(root);
  std::string format;
  std::int64_t version = 0;
  if (!fields.Text("format", format, error) || format != kFormat) {
    error = "not a draft of this program";
    return false;
  }
  if (!fields.Integer("version", 1, std::numeric_limits<std::int32_t>::max(), version, error) ||
      version != kVersion) {
    error = version == 1 ? "a draft of an earlier version of the program, which kept stage texts "
                           "by their pass's place"
                         : "a draft of another version";
    return false;
  }
  if (!fields.Text("document", read.documentPath, error))
    return false;
  // Added: a draft of an earlier build has none.
  if (root->has("documentBytes")) {
    std::string hex;
    if (!fields.Text("documentBytes", hex, error))
      return false;
    if (hex.size() > 2 * QVDraft::kMaxPathBytes || !FromHex(hex, read.documentPath)) {
      error = "'documentBytes' is no path's bytes";
      return false;
    }
  }
  if (read.documentPath.size() > QVDraft::kMaxPathBytes) {
    error = "'document' is longer than a path";
    return false;
  }
  return true;
}

bool ReadOwner(const Poco::JSON::Object::Ptr &root, v::native::ProcessIdentity &owner,
               std::string &error) {
  const Poco::JSON::Object::Ptr object = root->getObject("owner");
  if (object.isNull()) {
    error = "'owner' is missing";
    return false;
  }
  const Fields process(object);
  return process.Integer("pid", 1, std::numeric_limits<std::int32_t>::max(), owner.pid, error) &&
         process.Unsigned("start", owner.startTicks, error) &&
         process.Text("boot", owner.bootId, error);
}

// The rest, each field checked.
bool ReadRest(const Poco::JSON::Object::Ptr &root, QVDraft &read, std::string &error) {
  const Fields fields(root);
  if (!ReadOwner(root, read.owner, error) ||
      !fields.Integer("written", 0, std::numeric_limits<std::int64_t>::max(), read.written,
                      error) ||
      !fields.Text("renderer", read.renderer, error) || !fields.Flag("ended", read.ended, error) ||
      !fields.Flag("drawn", read.drawn, error) ||
      !fields.OptionalFlag("stalled", read.stalled, error) ||
      !fields.OptionalFlag("recovered", read.recovered, error) ||
      !ReadHolds(root, "holds", read.holds, error) ||
      !fields.Flag("fileDrawn", read.fileDrawn, error) ||
      !ReadHolds(root, "fileHolds", read.fileHolds, error) ||
      !fields.Text("project", read.project, true, error))
    return false;
  // Added fields: a draft of an earlier build has none of them.
  if (root->has("runTexts") && !ReadHolds(root, "runTexts", read.runTexts, error))
    return false;
  if (root->has("fileStamp") && !root->isNull("fileStamp")) {
    const Poco::JSON::Object::Ptr stamp = root->getObject("fileStamp");
    if (stamp.isNull()) {
      error = "'fileStamp' is not an object";
      return false;
    }
    const Fields stampFields(stamp);
    QVDraft::FileStamp taken;
    if (!stampFields.Integer("size", 0, std::numeric_limits<std::int64_t>::max(), taken.size,
                             error) ||
        !stampFields.Integer("modified", std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max(), taken.modified, error)) {
      error = "fileStamp: " + error;
      return false;
    }
    // The digest only spares reading a file touched since: one that is no
    // MD5 (of either case) is as good as none, and the size and time
    // decide alone, as for a draft of an earlier build.
    std::string notOne;
    if (stamp->has("digest") && stampFields.Text("digest", taken.digest, notOne) &&
        !NormalDigest(taken.digest))
      taken.digest.clear();
    read.fileStamp = taken;
  }
  if (root->has("held")) {
    std::string name;
    if (!fields.Text("held", name, error))
      return false;
    const auto known = std::find_if(std::begin(kHeldNames), std::end(kHeldNames),
                                    [&name](const auto &entry) { return name == entry.second; });
    read.held = known != std::end(kHeldNames) ? known->first : QVDraft::Held::UNKNOWN;
  }
  return true;
}

// What of a damaged draft can still be used: its owner and time when they
// read, and its unsaved work when that reads. It says nothing of what had
// drawn.
void Salvage(const Poco::JSON::Object::Ptr &root, QVDraft &read, const std::string &why) {
  const Fields fields(root);
  std::string ignored;
  v::native::ProcessIdentity owner;
  if (ReadOwner(root, owner, ignored))
    read.owner = owner;
  std::int64_t written = 0;
  if (fields.Integer("written", 0, std::numeric_limits<std::int64_t>::max(), written, ignored))
    read.written = written;
  std::optional<std::string> project;
  if (fields.Text("project", project, true, ignored))
    read.project = std::move(project);
  else
    read.workUnread = true;
  read.damage = why;
}

} // namespace

bool QVDraft::FromJSON(const std::string &json, QVDraft &draft, std::string &error) {
  const Poco::JSON::Object::Ptr root = ParseObject(json, error);
  QVDraft read;
  if (root.isNull() || !ReadHead(root, read, error) || !ReadRest(root, read, error))
    return false;
  read.file = draft.file;
  draft = std::move(read);
  return true;
}

std::optional<QVDraft::FileStamp> QVDraft::StampOf(const std::string &path) {
  std::optional<FileStamp> stamp = StatOf(path);
  if (stamp)
    stamp->digest = FileDigest(path, stamp->size);
  return stamp;
}

bool QVDraft::SameFile(const FileStamp &then, const FileStamp &now) {
  if (then.size == now.size && then.modified == now.modified)
    return true;
  return then.size == now.size && !then.digest.empty() && then.digest == now.digest;
}

std::optional<bool> QVDraft::SameFileAt(const std::string &path, const FileStamp &then) {
  std::optional<FileStamp> now = StatOf(path);
  if (!now)
    return std::nullopt;
  // Only a file of the same size may hold the same bytes.
  if (now->size == then.size && now->modified != then.modified && !then.digest.empty())
    now->digest = FileDigest(path, now->size);
  return SameFile(then, *now);
}

bool QVDraft::Write(const std::string &path, std::string &error) const {
  const std::string json = ToJSON();
  if (json.size() > kMaxFileBytes) {
    error = "the draft would be larger than " + std::to_string(kMaxFileBytes >> 20) +
            " MiB, more than a draft is read back";
    return false;
  }
  return v::native::ReplacePrivateFile(
      path, json, v::native::GetProcessTag(v::native::GetCurrentProcessIdentity()), &error);
}

QVDraft::ReadResult QVDraft::Read(const std::string &path, QVDraft &draft, std::string &error) {
  std::string bytes;
  switch (v::native::ReadOwnRegularFile(path, kMaxFileBytes, bytes, &error)) {
  case v::native::ReadFileResult::OK:
    break;
  case v::native::ReadFileResult::NOT_OWNED:
    return ReadResult::FOREIGN;
  case v::native::ReadFileResult::TOO_LARGE:
    error = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return ReadResult::UNREADABLE;
  default:
    return ReadResult::UNREADABLE;
  }
  const Poco::JSON::Object::Ptr root = ParseObject(bytes, error);
  QVDraft read;
  if (root.isNull() || !ReadHead(root, read, error))
    return error.rfind("a draft of an earlier version", 0) == 0 ? ReadResult::OLD_FORMAT
                                                                : ReadResult::CORRUPT;
  ReadResult result = ReadResult::OK;
  if (!ReadRest(root, read, error)) {
    QVDraft head;
    head.documentPath = std::move(read.documentPath);
    read = std::move(head);
    Salvage(root, read, error);
    result = ReadResult::DAMAGED;
  }
  read.file = path;
  draft = std::move(read);
  return result;
}

std::vector<std::string> QVDraft::List(const std::string &folder) {
  std::vector<std::string> paths;
  const std::string extension = kExtension;
  try {
    for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
      const std::string &name = it.name();
      // Temporary files of writes begin with a dot and end otherwise.
      if (name.size() > extension.size() && name.front() != '.' &&
          name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        paths.push_back(it.path().toString());
    }
  } catch (const Poco::Exception &) {
    return {};
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}
