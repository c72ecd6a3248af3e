#pragma once

#include <Poco/Channel.h>
#include <Poco/FileStream.h>
#include <Poco/Types.h>

#include <memory>
#include <mutex>
#include <string>

namespace v {

// The log file: two files that take turns. Each message is written as its
// text with every line feed turned into CR LF, ended by CR LF, and flushed at
// once. Before a message is written, a file that has reached the rotation
// size makes the channel empty the other file and continue there, so at most
// two rotation sizes of the latest log stay on disk.
//
// Properties (Poco::Channel::setProperty):
//   "path"           the primary file
//   "secondaryPath"  the other file; the primary path with ".0" appended
//                    unless set
//   "rotation"       "never", or a size in bytes with an optional " K"
//                    (KiB) or " M" (MiB) suffix, e.g. "256 K"
class LogFileChannel : public Poco::Channel {
public:
  LogFileChannel();
  explicit LogFileChannel(const std::string &path);

  // Opens, for appending, whichever of the two files was modified last (the
  // primary one when neither exists or on a tie), creating it when missing.
  // Raises the Poco file error when it cannot be opened.
  void open() override;
  void close() override;

  // Opens the file first when needed. Never raises: a message that cannot be
  // written is dropped and the file is opened afresh for the next one.
  void log(const Poco::Message &msg) override;

  void setProperty(const std::string &name, const std::string &value) override;
  std::string getProperty(const std::string &name) const override;

  // The file currently open, empty when closed.
  std::string GetCurrentPath() const;

protected:
  ~LogFileChannel() override;

private:
  void OpenLocked();
  void RotateLocked();
  void OpenFileLocked(const std::string &path);
  std::string SecondaryPathLocked() const;

  mutable std::mutex mLock;
  std::string mPath;
  std::string mSecondaryPath;
  std::string mRotation = "never";
  Poco::UInt64 mLimit = 0;
  std::unique_ptr<Poco::FileOutputStream> mFile;
  std::string mCurrentPath;
  Poco::UInt64 mSize = 0;
};

} // namespace v
