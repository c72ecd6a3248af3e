#pragma once

#include <Poco/Logger.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v::share {
struct SenderEntry;
class ShareFrameReader;
class ShareFrameWriter;
class ShareGL;
class ShareRegistry;
} // namespace v::share

namespace v {

// Texture sharing between processes of one user on this machine. A sender
// announces a name and an image size in the user's list of senders and
// publishes RGBA8 frames; receivers list the senders and copy the newest
// frame of one of them into a texture or into memory.
//
// Every other process is untrusted: names are valid UTF-8 of at most 255
// bytes without control characters, sizes lie in 1..16384, segments are
// checked against their real size before a byte is read, and the shared
// objects are private to the user. A sender leaves the list when it
// releases, when its process ends, or when it has published nothing for
// three seconds (it comes back with its next frame).
//
// One object serves one thread at a time; each sending or receiving thread
// takes an object of its own. Failures are answered with false and logged
// once on the channel "v.Share" until the operation succeeds again. After
// Release, or when the list could not be opened, every operation fails.
class ShareLibrary {
public:
  // The user's own list (ShareRegistry::DefaultName), or a list of another name ("/name") so that
  // separate groups of processes (tests) do not see each other.
  explicit ShareLibrary(const std::string &registry = std::string());
  ~ShareLibrary();
  ShareLibrary(const ShareLibrary &) = delete;
  ShareLibrary &operator=(const ShareLibrary &) = delete;

  // False when the list of senders was refused or the object was released.
  bool IsReady() const;

  // ---- Receiving ----
  // Reads the list of live senders, this process's own included, and
  // answers their number; GetSender indexes this reading. When the list
  // cannot be read (its lock is held too long), the last reading stays.
  int GetSenderCount();
  // Writes the zero-terminated name of the sender at that index of the last
  // reading into name (capacity bytes, 256 holds every name). False, with
  // an empty text when capacity allows, for an index out of range or a
  // name that does not fit.
  bool GetSender(int index, char *name, int capacity);
  // The current size and format of the live sender of that name; shareHandle
  // identifies its current frame storage and changes when it is resized.
  bool GetSenderInfo(const std::string &name, unsigned &width, unsigned &height,
                     std::uint64_t &shareHandle, unsigned &format);
  // Opens the live sender's frame storage and checks it against its
  // announced size and its real size, keeping it open for the receives that
  // follow; width and height are set to the announced size. False when the
  // storage was refused (logged once per storage) or there is no such
  // sender: memory for a frame of that size is worth taking only after a
  // true answer.
  bool CheckSender(const std::string &name, unsigned &width, unsigned &height);
  // Copies the sender's newest frame into level 0 of a 2D texture of
  // width × height (target GL_TEXTURE_2D) on the context current on this
  // thread. When the sender's size differs, width and height are set to it
  // and nothing is copied. Rows go in as stored, top row first at row 0,
  // or flipped when invert is set. False when nothing was copied; the
  // texture then keeps its contents.
  bool ReceiveTexture(const std::string &name, unsigned &width, unsigned &height, unsigned texture,
                      unsigned target, bool invert);
  // As ReceiveTexture, into width × height × 4 bytes of memory, top row
  // first or bottom row first when invert is set. The frame's number (it
  // grows with every frame the sender publishes) goes to *frame when given.
  // Only a frame of the size that the list and the storage both still say
  // is copied: storage whose header changed is opened anew, storage cut
  // short is refused, each with one log line.
  bool ReceivePixels(const std::string &name, unsigned char *pixels, unsigned &width,
                     unsigned &height, bool invert, std::uint64_t *frame = nullptr);

  // ---- Sending ----
  // Announces this object's sender (replacing one it had) with a size and
  // format 0 (RGBA8, the only one). False when the name is not valid or is
  // taken by a live sender, or the size is out of range.
  bool CreateSender(const std::string &name, unsigned width, unsigned height, unsigned format);
  // Publishes level 0 of a 2D texture of width × height from the context
  // current on this thread. invert flips OpenGL's bottom-up rows, so that
  // receivers get the top row first. A new size re-makes the frame storage
  // and updates the announcement.
  bool SendTexture(unsigned texture, unsigned target, unsigned width, unsigned height, bool invert);
  // As SendTexture from width × height × 4 bytes of memory given top row
  // first, or bottom row first when invert is set.
  bool SendPixels(const unsigned char *pixels, unsigned width, unsigned height, bool invert);
  // Withdraws this object's sender; nothing when it has none.
  void ReleaseSender();

  // Withdraws the sender and lets go of the list and every segment.
  void Release();

private:
  bool Fail(const std::string &line);
  bool Succeed();
  // The reader of the sender's current storage, opened when needed; false
  // when that storage was refused.
  bool OpenReader(const std::string &name, const share::SenderEntry &e);
  // Closes the reader and refuses its storage from now on.
  void Refuse(const std::string &name, const share::SenderEntry &e, const std::string &why);
  bool Announce(std::unique_ptr<share::ShareFrameWriter> writer);
  // Keeps our slot alive, or announces us again when it was pruned.
  bool Heartbeat(bool resized, std::uint64_t previousSegment);

  Poco::Logger &logger_;
  std::unique_ptr<share::ShareRegistry> registry_;
  std::unique_ptr<share::ShareGL> gl_;
  std::string lastFailure_;

  // Receiving.
  std::vector<std::string> listed_;
  std::string readerName_;
  std::unique_ptr<share::ShareFrameReader> reader_;
  // The last segment refused, so it is not opened (and logged) again.
  std::string refusedName_;
  std::uint64_t refusedSegment_ = 0;
  std::vector<std::uint8_t> receiveScratch_;

  // Sending.
  std::string senderName_;
  int slot_ = -1;
  std::unique_ptr<share::ShareFrameWriter> writer_;
  std::uint64_t lastBeatMs_ = 0;
  std::vector<std::uint8_t> sendScratch_;
};

} // namespace v
