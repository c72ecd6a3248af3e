#pragma once

#include <Poco/Logger.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v::share {

class ShareMemory;
struct RegistryHeader;

// A sender as the registry lists it, copied out and checked.
struct SenderEntry {
  std::string name;
  std::uint64_t segment = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t format = 0;
  int pid = 0;
};

// The per-user list of senders: one shared-memory object holding a header
// and kSlotCount slots under a robust process-shared mutex.
//
// A slot lives while its process exists and its heartbeat is under
// kHeartbeatTimeoutMs old; every listing frees the others (and unlinks their
// frame segments), so a sender that was killed leaves the list by the next
// look. A process that dies holding the mutex hands the next locker
// EOWNERDEAD, which is recovered; a live peer holding it longer than
// kLockTimeoutMs makes the operation fail instead of hanging.
//
// Slots that fail the checks (a name that is not valid text, a size out of
// range, a pid that is not a process id) are never listed. One object is
// used by one thread at a time.
class ShareRegistry {
public:
  static constexpr std::uint64_t kHeartbeatTimeoutMs = 3000;
  static constexpr int kLockTimeoutMs = 1000;

  ~ShareRegistry();
  ShareRegistry(const ShareRegistry &) = delete;
  ShareRegistry &operator=(const ShareRegistry &) = delete;

  // Opens the registry of that name ("/name", no further slash), creating it
  // when absent. None when it is refused (another owner, permission bits for
  // others, a wrong size, magic or version); the reason is logged.
  static std::unique_ptr<ShareRegistry> Open(const std::string &name, Poco::Logger &logger);

  // The registry's default name for this user, or the environment's
  // QV_SHARE_REGISTRY when that is set.
  static std::string DefaultName();

  const std::string &Name() const;

  // The frame segment's name for a segment number.
  std::string SegmentName(std::uint64_t segment) const;

  // The live senders in slot order. False when the lock failed.
  bool List(std::vector<SenderEntry> &senders);
  // The live sender of that name. False when there is none or the lock failed.
  bool Find(const std::string &name, SenderEntry &sender);

  // Announces a sender for this process; the slot index, or -1 when the name
  // is taken by a live sender, the list is full or the lock failed.
  int Add(const SenderEntry &sender);
  enum class UpdateResult { Updated, Gone, LockFailed };
  // Refreshes the heartbeat of our slot, which names the given segment, and
  // stores the sender's segment and size. Gone when the slot is no longer
  // ours: it was pruned, and its segment unlinked with it.
  UpdateResult Update(int slot, std::uint64_t segment, const SenderEntry &sender);
  // Frees our slot; nothing when it is no longer ours.
  void Remove(int slot, std::uint64_t segment);

  // The mutex, for callers that must hold it across a step of their own.
  bool Lock();
  void Unlock();

  static std::uint64_t NowMs();

private:
  ShareRegistry(std::unique_ptr<ShareMemory> memory, Poco::Logger &logger);
  static bool InitHeader(RegistryHeader &header, std::string *why);
  // Frees the slots of dead senders; under the lock.
  void PruneLocked();
  bool IsOurs(int slot, std::uint64_t segment) const;
  bool ReadSlot(int slot, SenderEntry &sender) const;

  std::unique_ptr<ShareMemory> memory_;
  RegistryHeader *header_;
  Poco::Logger &logger_;
  // Damaged slots already logged.
  mutable std::bitset<64> reported_;
};

} // namespace v::share
