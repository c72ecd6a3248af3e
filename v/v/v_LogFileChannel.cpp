/*
 * Writes log messages to one of two files and switches to the other when the size limit is
 * reached. The main path is log: it builds the text, then under mLock opens a file if none is
 * open, rotates if due, writes and flushes. The methods ending in Locked expect mLock to be held
 * already, as one thread cannot take a std::mutex twice. Between calls, no open file goes with an
 * empty mCurrentPath and a size of 0.
 */
#include "v/v_LogFileChannel.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Message.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>

#include <exception>
#include <filesystem>
#include <ios>

namespace v {

namespace {

// Nanosecond modification times, so that two files written within the same
// second still tell which one is the newer.
bool ModifiedTime(const std::string &path, std::filesystem::file_time_type &time) {
  std::error_code error;
  time = std::filesystem::last_write_time(path, error);
  return !error;
}

// Turns "256 K" into 262144: the digits give 256, the rest is trimmed to "K" and multiplies by
// 1024. Both "never" and "0" give 0, which log takes as no limit. Missing digits or another unit
// raise.
Poco::UInt64 ParseRotation(const std::string &value) {
  std::string text = Poco::trim(value);
  if (text == "never")
    return 0;
  std::string::size_type digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
    ++digits;
  Poco::UInt64 size = 0;
  if (digits == 0 || !Poco::NumberParser::tryParseUnsigned64(text.substr(0, digits), size))
    throw Poco::InvalidArgumentException("rotation", value);
  std::string unit = Poco::trim(text.substr(digits));
  if (unit == "K")
    size *= 1024;
  else if (unit == "M")
    size *= 1024 * 1024;
  else if (!unit.empty())
    throw Poco::InvalidArgumentException("rotation", value);
  return size;
}

} // namespace

LogFileChannel::LogFileChannel() = default;

LogFileChannel::LogFileChannel(const std::string &path) : mPath(path) {}

LogFileChannel::~LogFileChannel() {
  try {
    close();
  } catch (...) {
    // Nothing useful to do about a failing close while going away.
  }
}

void LogFileChannel::open() {
  std::lock_guard<std::mutex> lock(mLock);
  OpenLocked();
}

void LogFileChannel::close() {
  std::lock_guard<std::mutex> lock(mLock);
  mFile.reset();
  mCurrentPath.clear();
  mSize = 0;
}

void LogFileChannel::log(const Poco::Message &msg) {
  const std::string &source = msg.getText();
  std::string text;
  text.reserve(source.size() + 8);
  for (char c : source) {
    if (c == '\n')
      text += '\r';
    text += c;
  }
  text += "\r\n";

  std::lock_guard<std::mutex> lock(mLock);
  try {
    if (!mFile)
      OpenLocked();
    // The size is tested before writing, so a file may pass the limit by its last message: with a
    // limit of 100, a file at 90 takes 20 more bytes and the next message rotates.
    if (mLimit > 0 && mSize >= mLimit)
      RotateLocked();
    mFile->write(text.data(), static_cast<std::streamsize>(text.size()));
    mFile->flush();
    if (!mFile->good())
      throw Poco::WriteFileException(mCurrentPath);
    mSize += text.size();
  } catch (const std::exception &) {
    // Logging must never end the program (a full disk, a removed folder): the
    // message is lost, and the next one opens the file again.
    mFile.reset();
    mCurrentPath.clear();
    mSize = 0;
  }
}

void LogFileChannel::setProperty(const std::string &name, const std::string &value) {
  std::lock_guard<std::mutex> lock(mLock);
  if (name == "path") {
    // An open file stays in use; the new path counts from the next opening or rotation.
    mPath = value;
  } else if (name == "secondaryPath") {
    mSecondaryPath = value;
  } else if (name == "rotation") {
    // Parsed first, so a bad value raises here and leaves both the limit and the stored text
    // unchanged.
    mLimit = ParseRotation(value);
    mRotation = value;
  } else {
    Channel::setProperty(name, value);
  }
}

std::string LogFileChannel::getProperty(const std::string &name) const {
  std::lock_guard<std::mutex> lock(mLock);
  if (name == "path")
    return mPath;
  if (name == "secondaryPath")
    return SecondaryPathLocked();
  if (name == "rotation")
    return mRotation;
  return Channel::getProperty(name);
}

std::string LogFileChannel::GetCurrentPath() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mCurrentPath;
}

void LogFileChannel::OpenLocked() {
  if (mFile)
    return;
  if (mPath.empty())
    throw Poco::FileException("no log file path set");
  const std::string secondary = SecondaryPathLocked();
  std::filesystem::file_time_type primaryTime, secondaryTime;
  bool hasPrimary = ModifiedTime(mPath, primaryTime);
  bool hasSecondary = ModifiedTime(secondary, secondaryTime);
  bool useSecondary = hasSecondary && (!hasPrimary || secondaryTime > primaryTime);
  OpenFileLocked(useSecondary ? secondary : mPath);
}

void LogFileChannel::RotateLocked() {
  // Chosen before mCurrentPath is cleared, as the comparison needs it.
  const std::string other = mCurrentPath == mPath ? SecondaryPathLocked() : mPath;
  mFile.reset();
  mCurrentPath.clear();
  Poco::File file(other);
  // Files are opened for appending, so the old one is removed to start again at size 0.
  if (file.exists())
    file.remove();
  OpenFileLocked(other);
}

void LogFileChannel::OpenFileLocked(const std::string &path) {
  auto file = std::make_unique<Poco::FileOutputStream>(path, std::ios::out | std::ios::app);
  // Counts what earlier runs left, so the limit covers the whole file. If this raises, mFile is
  // still unset and the local stream closes.
  mSize = Poco::File(path).getSize();
  mFile = std::move(file);
  mCurrentPath = path;
}

std::string LogFileChannel::SecondaryPathLocked() const {
  return mSecondaryPath.empty() ? mPath + ".0" : mSecondaryPath;
}

} // namespace v
