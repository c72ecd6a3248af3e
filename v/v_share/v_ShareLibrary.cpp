/*
 * Joins the registry of senders, the frame segments and the texture transfers into one object that
 * can send under one name and receive from one sender at a time. Receiving looks the name up on
 * every call, reuses or reopens reader_, and copies through it; textures go through a scratch
 * buffer. Sending publishes into writer_ and refreshes the registry slot now and then, or at once
 * when the size changes. CreateSender must come before sending, and after Release the registry is
 * closed for good, so later calls fail.
 */
#include "v_share/v_ShareLibrary.h"

#include "v_share/v_ShareChecks.h"
#include "v_share/v_ShareFrameReader_LINUX.h"
#include "v_share/v_ShareFrameWriter_LINUX.h"
#include "v_share/v_ShareGL.h"
#include "v_share/v_ShareRegistry_LINUX.h"

#include <Poco/Format.h>

#include <cstring>
#include <unistd.h>

namespace v {

using share::SenderEntry;
using share::ShareFrameReader;
using share::ShareFrameWriter;
using share::ShareRegistry;

namespace {

constexpr unsigned kTexture2D = 0x0DE1; // GL_TEXTURE_2D
// How often a sending object refreshes its heartbeat: well inside the
// registry's timeout, and rare enough that sending rarely takes the lock.
constexpr std::uint64_t kBeatIntervalMs = 250;

} // namespace

ShareLibrary::ShareLibrary(const std::string &registry)
    : logger_(Poco::Logger::get("v.Share")), gl_(std::make_unique<share::ShareGL>()) {
  registry_ =
      ShareRegistry::Open(registry.empty() ? ShareRegistry::DefaultName() : registry, logger_);
}

ShareLibrary::~ShareLibrary() {
  Release();
}

bool ShareLibrary::IsReady() const {
  return registry_ != nullptr;
}

// Logs a line only when it differs from the last failure, so a call that fails on every frame
// writes one line. Succeed clears the memory, and the same failure is then logged again after a
// recovery. The result is always false, so callers can return it directly.
bool ShareLibrary::Fail(const std::string &line) {
  if (line != lastFailure_) {
    lastFailure_ = line;
    poco_error(logger_, line);
  }
  return false;
}

bool ShareLibrary::Succeed() {
  lastFailure_.clear();
  return true;
}

// ---- Receiving ----

int ShareLibrary::GetSenderCount() {
  if (!registry_) {
    listed_.clear();
    return 0;
  }
  std::vector<SenderEntry> senders;
  // A list that cannot be read now keeps the last reading: the senders have
  // not gone because a peer holds the lock too long.
  if (!registry_->List(senders)) {
    return static_cast<int>(listed_.size());
  }
  listed_.clear();
  for (SenderEntry &e : senders) {
    // GetSender reads from this copy, so its indexes keep their meaning until the next
    // GetSenderCount, even when senders come and go.
    listed_.push_back(std::move(e.name));
  }
  return static_cast<int>(listed_.size());
}

bool ShareLibrary::GetSender(int index, char *name, int capacity) {
  if (!name || capacity <= 0) {
    return false;
  }
  name[0] = 0;
  if (index < 0 || static_cast<std::size_t>(index) >= listed_.size()) {
    return false;
  }
  const std::string &text = listed_[static_cast<std::size_t>(index)];
  // The capacity includes the terminating zero: a name of 5 bytes needs 6. A longer name is
  // refused, not cut, as a shortened one would not find its sender.
  if (text.size() >= static_cast<std::size_t>(capacity)) {
    return false;
  }
  std::memcpy(name, text.c_str(), text.size() + 1);
  return true;
}

bool ShareLibrary::GetSenderInfo(const std::string &name, unsigned &width, unsigned &height,
                                 std::uint64_t &shareHandle, unsigned &format) {
  SenderEntry e;
  if (!registry_ || !registry_->Find(name, e)) {
    return false;
  }
  width = e.width;
  height = e.height;
  shareHandle = e.segment;
  format = e.format;
  return true;
}

bool ShareLibrary::OpenReader(const std::string &name, const SenderEntry &e) {
  // The segment is compared as well as the name, because a sender that changes size keeps its name
  // but moves to a new segment.
  if (reader_ && readerName_ == name && reader_->Segment() == e.segment) {
    return true;
  }
  reader_.reset();
  // A refused segment is not tried again, which would repeat the work and the log line on every
  // frame. A new segment number under the same name gets a fresh attempt.
  if (refusedName_ == name && refusedSegment_ == e.segment) {
    return false;
  }
  reader_ = ShareFrameReader::Open(*registry_, e, logger_);
  if (!reader_) {
    refusedName_ = name;
    refusedSegment_ = e.segment;
    return false;
  }
  readerName_ = name;
  return true;
}

// Drops the reader and remembers the name and segment together, so OpenReader turns them down
// until the sender moves to another segment.
void ShareLibrary::Refuse(const std::string &name, const SenderEntry &e, const std::string &why) {
  reader_.reset();
  refusedName_ = name;
  refusedSegment_ = e.segment;
  poco_error(logger_, Poco::format("Refused the frames of sender '%s': %s", name, why));
}

bool ShareLibrary::CheckSender(const std::string &name, unsigned &width, unsigned &height) {
  SenderEntry e;
  if (!registry_ || !registry_->Find(name, e)) {
    return false;
  }
  // Set before the segment is opened, so the caller can tell an unknown sender, whose sizes stay
  // untouched, from a known one whose segment was refused.
  width = e.width;
  height = e.height;
  return OpenReader(name, e);
}

bool ShareLibrary::ReceivePixels(const std::string &name, unsigned char *pixels, unsigned &width,
                                 unsigned &height, bool invert, std::uint64_t *frame) {
  SenderEntry e;
  if (!registry_ || !registry_->Find(name, e)) {
    return false;
  }
  // The caller's buffer fits only the size it passed in. If it asks for 640x480 and the sender has
  // 1280x720, it gets 1280x720 back with false, and can call again with a larger buffer.
  if (e.width != width || e.height != height) {
    width = e.width;
    height = e.height;
    return false;
  }
  // Tested after the size answer, so that ReceiveTexture can pass null just to learn the size.
  if (!pixels || !OpenReader(name, e)) {
    return false;
  }
  // The slot and the segment are both the sender's to rewrite at any time:
  // the reader copies only a size that both still say. A changed header is
  // opened anew once, and so checked against the slot as it is now (a
  // sender whose slot and segment disagree is refused, with one line).
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) {
      // Without this OpenReader would find the same name and segment and hand back the reader that
      // just reported the change.
      reader_.reset();
      if (!OpenReader(name, e)) {
        return false;
      }
    }
    switch (reader_->Read(pixels, width, height, invert, frame)) {
    case ShareFrameReader::ReadResult::OK:
      return true;
    case ShareFrameReader::ReadResult::NO_FRAME:
      return false;
    case ShareFrameReader::ReadResult::SHRUNK:
      Refuse(name, e, "the segment was cut short while open");
      return false;
    case ShareFrameReader::ReadResult::CHANGED:
      // Leaves the switch only; the loop goes on to its second attempt.
      break;
    }
  }
  Refuse(name, e, "the segment keeps changing under the reader");
  return false;
}

bool ShareLibrary::ReceiveTexture(const std::string &name, unsigned &width, unsigned &height,
                                  unsigned texture, unsigned target, bool invert) {
  if (target != kTexture2D) {
    return Fail(Poco::format("Cannot receive into texture target %u: only 2D textures", target));
  }
  if (!share::IsValidImageSize(width, height)) {
    // Still answers the sender's size, so the caller can make its texture.
    return ReceivePixels(name, nullptr, width, height, invert);
  }
  // The memory for a frame is taken only for a segment that holds one.
  unsigned senderWidth = 0;
  unsigned senderHeight = 0;
  if (!CheckSender(name, senderWidth, senderHeight) || senderWidth != width ||
      senderHeight != height) {
    // A width of 0 means that the sender was not found, and the caller's size is then left alone.
    if (senderWidth != 0) {
      width = senderWidth;
      height = senderHeight;
    }
    return false;
  }
  // The width is widened before multiplying; the largest image, 16384 × 16384 × 4, takes 1 GiB.
  receiveScratch_.resize(std::size_t(width) * height * 4);
  // The sender may change size after the check above. ReceivePixels then stores the new size in
  // width and height and returns false, without touching the scratch buffer.
  if (!ReceivePixels(name, receiveScratch_.data(), width, height, invert)) {
    return false;
  }
  std::string why;
  if (!gl_->WriteTexture(texture, width, height, receiveScratch_.data(), &why)) {
    return Fail(Poco::format("Cannot receive '%s' into texture %u: %s", name, texture, why));
  }
  return Succeed();
}

// ---- Sending ----

bool ShareLibrary::Announce(std::unique_ptr<ShareFrameWriter> writer) {
  SenderEntry e;
  e.name = senderName_;
  e.segment = writer->Segment();
  e.width = writer->Width();
  e.height = writer->Height();
  const int slot = registry_->Add(e);
  lastBeatMs_ = ShareRegistry::NowMs();
  // The writer is still owned by the parameter here, so a failed announcement destroys it and
  // unlinks its segment. writer_ and slot_ keep their old values.
  if (slot < 0) {
    return false;
  }
  slot_ = slot;
  writer_ = std::move(writer);
  return true;
}

bool ShareLibrary::CreateSender(const std::string &name, unsigned width, unsigned height,
                                unsigned format) {
  if (!registry_) {
    return Fail("Cannot create a sender: the list of senders is not open");
  }
  std::string why;
  if (!share::IsValidSenderName(name, &why)) {
    return Fail(Poco::format("Cannot create a sender: %s", why));
  }
  if (!share::IsValidImageSize(width, height)) {
    return Fail(Poco::format("Cannot create sender '%s' of %ux%u: sizes lie in 1..%u", name, width,
                             height, share::kMaxImageSize));
  }
  if (format != 0) {
    return Fail(
        Poco::format("Cannot create sender '%s' with format %u: only 0 (RGBA8)", name, format));
  }
  // Placed after the argument checks, so a bad call leaves the present sender running. If a later
  // step fails, the old sender is already gone.
  ReleaseSender();
  auto writer = ShareFrameWriter::Create(*registry_, width, height, logger_);
  if (!writer) {
    return false;
  }
  // Announce takes the name from senderName_, so it is set first and cleared again on failure.
  senderName_ = name;
  if (!Announce(std::move(writer))) {
    senderName_.clear();
    return false;
  }
  poco_information(logger_, Poco::format("Sender '%s' of %ux%u created", name, width, height));
  return Succeed();
}

bool ShareLibrary::SendPixels(const unsigned char *pixels, unsigned width, unsigned height,
                              bool invert) {
  if (!registry_ || senderName_.empty()) {
    return Fail("Cannot send: there is no sender (CreateSender first)");
  }
  if (!pixels || !share::IsValidImageSize(width, height)) {
    return Fail(Poco::format("Cannot send a frame of %ux%u for '%s'", width, height, senderName_));
  }
  const std::uint64_t now = ShareRegistry::NowMs();
  // A missing writer_ counts as a change of size, which also keeps the code below from using a
  // null writer_.
  const bool resized = !writer_ || width != writer_->Width() || height != writer_->Height();
  // Most frames end here without touching the registry. With the last beat at 1000 ms, a frame at
  // 1100 is only published, while one at 1250 goes on to refresh the slot.
  if (!resized && now - lastBeatMs_ < kBeatIntervalMs) {
    writer_->Publish(pixels, invert);
    return Succeed();
  }

  // A new size needs new storage; it holds the frame before anyone can be
  // pointed at it.
  std::unique_ptr<ShareFrameWriter> fresh;
  if (resized) {
    fresh = ShareFrameWriter::Create(*registry_, width, height, logger_);
    if (!fresh) {
      return false;
    }
    fresh->Publish(pixels, invert);
  } else {
    // Published before the registry is asked, so the frame reaches readers even when the lock
    // cannot be had.
    writer_->Publish(pixels, invert);
  }
  if (slot_ >= 0 && writer_) {
    const ShareFrameWriter &current = fresh ? *fresh : *writer_;
    SenderEntry e;
    e.name = senderName_;
    e.segment = current.Segment();
    e.width = width;
    e.height = height;
    // The slot is matched by the segment it was announced with, which is still writer_'s, while e
    // carries the new number after a resize.
    switch (registry_->Update(slot_, writer_->Segment(), e)) {
    case ShareRegistry::UpdateResult::Updated:
      lastBeatMs_ = now;
      if (fresh) {
        // Replacing writer_ unlinks the old segment, so it waits until the slot names the new one.
        writer_ = std::move(fresh);
      }
      return Succeed();
    case ShareRegistry::UpdateResult::LockFailed:
      // Moving the beat time puts off the next try by a full interval, so a stuck lock does not
      // hold up each frame of unchanged size. A fresh writer is dropped here, and the next frame
      // of the new size makes another.
      lastBeatMs_ = now;
      return false;
    case ShareRegistry::UpdateResult::Gone:
      break;
    }
  }
  // Our slot was pruned (we were silent too long) and its segment unlinked
  // with it: announce again with new storage.
  slot_ = -1;
  // After a resize fresh already holds this frame; otherwise the frame went into the old segment
  // and has to be published again in the new one.
  if (!fresh) {
    fresh = ShareFrameWriter::Create(*registry_, width, height, logger_);
    if (!fresh) {
      return false;
    }
    fresh->Publish(pixels, invert);
  }
  if (!Announce(std::move(fresh))) {
    return Fail(Poco::format("Sender '%s' could not be announced again", senderName_));
  }
  poco_information(logger_, Poco::format("Sender '%s' announced again", senderName_));
  return Succeed();
}

bool ShareLibrary::SendTexture(unsigned texture, unsigned target, unsigned width, unsigned height,
                               bool invert) {
  if (target != kTexture2D) {
    return Fail(Poco::format("Cannot send texture target %u: only 2D textures", target));
  }
  if (!registry_ || senderName_.empty()) {
    return Fail("Cannot send: there is no sender (CreateSender first)");
  }
  if (!share::IsValidImageSize(width, height)) {
    return Fail(Poco::format("Cannot send a frame of %ux%u for '%s'", width, height, senderName_));
  }
  // Sized before the read-back, which writes width × height × 4 bytes through the bare pointer.
  sendScratch_.resize(std::size_t(width) * height * 4);
  std::string why;
  if (!gl_->ReadTexture(texture, width, height, sendScratch_.data(), &why)) {
    return Fail(Poco::format("Cannot send texture %u as '%s': %s", texture, senderName_, why));
  }
  // Read-back gives OpenGL's bottom row first; invert turns it upright.
  return SendPixels(sendScratch_.data(), width, height, invert);
}

void ShareLibrary::ReleaseSender() {
  if (senderName_.empty()) {
    return;
  }
  // The slot goes first and the segment after it, when writer_ is reset, so the list does not send
  // anyone to a name that is already unlinked.
  if (registry_ && writer_ && slot_ >= 0) {
    registry_->Remove(slot_, writer_->Segment());
  }
  poco_information(logger_, Poco::format("Sender '%s' released", senderName_));
  writer_.reset();
  slot_ = -1;
  senderName_.clear();
}

void ShareLibrary::Release() {
  // Has to run while registry_ is still open, because the slot is removed through it. A second
  // Release, such as the destructor's, finds no sender name and does nothing there.
  ReleaseSender();
  reader_.reset();
  readerName_.clear();
  listed_.clear();
  registry_.reset();
}

} // namespace v
