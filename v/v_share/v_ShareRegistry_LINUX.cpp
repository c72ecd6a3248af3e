/*
 * Keeps the list of senders as a fixed table of slots in one shared-memory object, guarded by a
 * mutex that lives in the same object and works across processes. Open creates and fills the
 * object or waits for its creator to finish. List and Add take the lock and prune dead senders
 * before they look at the slots, and Find goes through List. Add answers a slot index, which the
 * sender passes with its segment number to Update, to stay alive, and to Remove, to withdraw.
 */
#include "v_share/v_ShareRegistry_LINUX.h"

#include "v_share/v_ShareChecks.h"
#include "v_share/v_ShareLayout_LINUX.h"
#include "v_share/v_ShareMemory_LINUX.h"

#include <Poco/Format.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace v::share {

namespace {

bool ProcessExists(int pid) {
  // A pid of 0 or below would address a process group or every process.
  if (pid <= 0) {
    return false;
  }
  // Signal 0 delivers nothing and just tests the pid. EPERM means that the process exists but
  // belongs to someone we may not signal.
  return kill(pid, 0) == 0 || errno == EPERM;
}

// The acquire here pairs with the release in SetSlotState: whoever sees a slot marked used also
// sees the fields written before the mark.
std::uint32_t SlotState(const RegistrySlot &slot) {
  return std::atomic_ref<const std::uint32_t>(slot.state).load(std::memory_order_acquire);
}

void SetSlotState(RegistrySlot &slot, std::uint32_t state) {
  std::atomic_ref<std::uint32_t>(slot.state).store(state, std::memory_order_release);
}

// "/a" passes, while "/" and "/a/b" do not. The limit of 200 leaves room for the 17 characters
// that SegmentName appends.
bool IsValidRegistryName(const std::string &name) {
  return name.size() >= 2 && name.size() <= 200 && name[0] == '/' &&
         name.find('/', 1) == std::string::npos;
}

} // namespace

ShareRegistry::ShareRegistry(std::unique_ptr<ShareMemory> memory, Poco::Logger &logger)
    : memory_(std::move(memory)), header_(static_cast<RegistryHeader *>(memory_->Data())),
      logger_(logger) {}

ShareRegistry::~ShareRegistry() = default;

std::string ShareRegistry::DefaultName() {
  // A separate list for a group of processes (tests run side by side) that
  // cannot pass a list name to each other; Open checks the name as usual.
  if (const char *name = std::getenv("QV_SHARE_REGISTRY"); name != nullptr && *name != 0) {
    return name;
  }
  // The user id keeps the lists of different users apart: user 1000 gets "/qvshare-1000".
  return "/qvshare-" + std::to_string(geteuid());
}

const std::string &ShareRegistry::Name() const {
  return memory_->Name();
}

std::string ShareRegistry::SegmentName(std::uint64_t segment) const {
  // Sixteen hex digits and the terminating zero. Segment 255 of the list "/qvshare-1000" becomes
  // "/qvshare-1000.00000000000000ff".
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, segment);
  return Name() + "." + hex;
}

std::uint64_t ShareRegistry::NowMs() {
  timespec ts{};
  // The monotonic clock is common to all processes of the machine and ignores changes of the wall
  // time, so heartbeats written by one process can be compared in another.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

bool ShareRegistry::InitHeader(RegistryHeader &header, std::string *why) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  // Robust means that when a holder dies, the next locker gets EOWNERDEAD instead of waiting for
  // an unlock that never comes.
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  const int r = pthread_mutex_init(&header.mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (r != 0) {
    *why = std::string("cannot set up its lock: ") + std::strerror(r);
    return false;
  }
  header.version = kLayoutVersion;
  header.slotCount = kSlotCount;
  header.slotSize = sizeof(RegistrySlot);
  // Stored last, because Open in other processes waits for this number before it reads the fields
  // above or uses the mutex.
  header.magic.store(kRegistryMagic, std::memory_order_release);
  return true;
}

std::unique_ptr<ShareRegistry> ShareRegistry::Open(const std::string &name, Poco::Logger &logger) {
  if (!IsValidRegistryName(name)) {
    poco_error(logger,
               Poco::format("Refused the sender list '%s': not a shared-memory name", name));
    return nullptr;
  }
  const auto refuse = [&](const std::string &why) {
    poco_error(logger, Poco::format("Refused the sender list '%s': %s", name, why));
    return nullptr;
  };
  // A creator that has not yet sized or filled the object gets this long.
  const std::uint64_t deadline = NowMs() + kLockTimeoutMs;
  std::unique_ptr<ShareMemory> memory;
  std::string why;
  // Each round tries to open, then to create. Losing the race to create (EEXIST) or finding the
  // object still empty (EAGAIN) leads to another round after 1 ms; other errors refuse the list at
  // once.
  while (!memory) {
    memory = ShareMemory::Open(name, &why);
    if (memory) {
      break;
    }
    if (errno == ENOENT) {
      memory = ShareMemory::Create(name, sizeof(RegistryHeader), &why);
      if (memory) {
        auto &header = *static_cast<RegistryHeader *>(memory->Data());
        if (!InitHeader(header, &why)) {
          // Without removing the name, later processes would find an object whose magic number
          // never arrives.
          ShareMemory::Unlink(name);
          return refuse(why);
        }
        return std::unique_ptr<ShareRegistry>(new ShareRegistry(std::move(memory), logger));
      }
      // Another process created it first: open theirs.
      if (errno != EEXIST) {
        return refuse(why);
      }
    } else if (errno != EAGAIN) {
      return refuse(why);
    }
    if (NowMs() > deadline) {
      return refuse(why);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Checked before the header is touched, since reading past the end of a shorter object would end
  // the process.
  if (memory->Size() != sizeof(RegistryHeader)) {
    return refuse(Poco::format("it has %z bytes where %z are expected", memory->Size(),
                               sizeof(RegistryHeader)));
  }
  auto &header = *static_cast<RegistryHeader *>(memory->Data());
  // Uses the same deadline as the loop above, so both waits together share one timeout.
  while (header.magic.load(std::memory_order_acquire) != kRegistryMagic) {
    if (NowMs() > deadline) {
      return refuse("it does not start with the expected magic number");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (header.version != kLayoutVersion || header.slotCount != kSlotCount ||
      header.slotSize != sizeof(RegistrySlot)) {
    return refuse(
        Poco::format("it has layout version %u, ours is %u", header.version, kLayoutVersion));
  }
  return std::unique_ptr<ShareRegistry>(new ShareRegistry(std::move(memory), logger));
}

bool ShareRegistry::Lock() {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += kLockTimeoutMs / 1000;
  until.tv_nsec += (kLockTimeoutMs % 1000) * 1000000L;
  // The nanoseconds must stay below one second or the lock call rejects the time. For instance,
  // 700,000,000 plus a 500 ms share gives 1,200,000,000, which carries to one more second and
  // 200,000,000.
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  const int r = pthread_mutex_clocklock(&header_->mutex, CLOCK_MONOTONIC, &until);
  if (r == 0) {
    return true;
  }
  if (r == EOWNERDEAD) {
    // The dead holder may have left a slot half-changed; its slot is pruned
    // with it, and a slot it was filling was not yet marked used.
    poco_warning(logger_, "Recovered the sender list from a process that died while holding it");
    // Unlocking without this call would leave the mutex unusable for everyone from then on.
    pthread_mutex_consistent(&header_->mutex);
    return true;
  }
  if (r == ETIMEDOUT) {
    poco_error(logger_, Poco::format("The sender list stayed locked for over %d ms; giving up",
                                     kLockTimeoutMs));
  } else {
    poco_error(logger_,
               Poco::format("Cannot lock the sender list: %s", std::string(std::strerror(r))));
  }
  return false;
}

void ShareRegistry::Unlock() {
  pthread_mutex_unlock(&header_->mutex);
}

// Expects the lock to be held, as List does. The sender is written only when all checks pass; a
// slot that is free or valid again clears its reported mark, so new damage is logged again.
bool ShareRegistry::ReadSlot(int index, SenderEntry &sender) const {
  const RegistrySlot &slot = header_->slots[index];
  if (SlotState(slot) != kSlotUsed) {
    reported_.reset(index);
    return false;
  }
  // Copy first, then check the copy: the fields may change under us.
  RegistrySlot copy;
  std::memcpy(static_cast<void *>(&copy), &slot, sizeof copy);
  std::string why;
  SenderEntry e;
  if (!ReadNameField(copy.name, e.name, &why)) {
  } else if (!IsValidImageSize(copy.width, copy.height)) {
    why = "the image size is out of range";
  } else if (copy.format != 0) {
    why = "the pixel format is not RGBA8";
  } else if (copy.pid <= 0) {
    why = "the process id is not valid";
  } else {
    e.segment = copy.segment;
    e.width = copy.width;
    e.height = copy.height;
    e.format = copy.format;
    e.pid = copy.pid;
    sender = std::move(e);
    reported_.reset(index);
    return true;
  }
  // Once per damaged slot, not once per look.
  if (!reported_.test(index)) {
    reported_.set(index);
    poco_warning(logger_, Poco::format("Ignoring sender slot %d: %s", index, why));
  }
  return false;
}

// Works in two passes, with the lock held by the caller. All slots are judged first, because the
// check for a shared segment below needs to know about live slots further down the table too.
void ShareRegistry::PruneLocked() {
  const std::uint64_t now = NowMs();
  bool alive[kSlotCount] = {};
  for (int i = 0; i < kSlotCount; ++i) {
    const RegistrySlot &slot = header_->slots[i];
    if (SlotState(slot) != kSlotUsed) {
      continue;
    }
    const std::uint64_t beat = slot.heartbeat;
    // A beat later than now counts as dead, and testing that first keeps the unsigned subtraction
    // from wrapping: 4990 - 5000 would be a huge age.
    alive[i] = beat <= now && now - beat < kHeartbeatTimeoutMs && ProcessExists(slot.pid);
  }
  for (int i = 0; i < kSlotCount; ++i) {
    RegistrySlot &slot = header_->slots[i];
    if (alive[i] || SlotState(slot) != kSlotUsed) {
      continue;
    }
    const std::uint64_t segment = slot.segment;
    std::string name;
    if (!ReadNameField(slot.name, name)) {
      name = "?";
    }
    poco_information(logger_, Poco::format("Sender '%s' of process %d is gone", name,
                                           static_cast<int>(slot.pid)));
    SetSlotState(slot, kSlotFree);
    // Its frames go too, unless a live slot names the same segment.
    bool shared = false;
    for (int j = 0; j < kSlotCount; ++j) {
      shared = shared || (alive[j] && header_->slots[j].segment == segment);
    }
    if (!shared) {
      ShareMemory::Unlink(SegmentName(segment));
    }
  }
}

bool ShareRegistry::List(std::vector<SenderEntry> &senders) {
  senders.clear();
  if (!Lock()) {
    return false;
  }
  PruneLocked();
  for (int i = 0; i < kSlotCount; ++i) {
    SenderEntry e;
    if (ReadSlot(i, e)) {
      senders.push_back(std::move(e));
    }
  }
  Unlock();
  return true;
}

// False means either that no live sender has this name or that the list could not be locked.
bool ShareRegistry::Find(const std::string &name, SenderEntry &sender) {
  std::vector<SenderEntry> senders;
  if (!List(senders)) {
    return false;
  }
  for (SenderEntry &e : senders) {
    if (e.name == name) {
      sender = std::move(e);
      return true;
    }
  }
  return false;
}

int ShareRegistry::Add(const SenderEntry &sender) {
  // A name must be shorter than the field, so that the zeroed field always keeps a terminating
  // zero behind it.
  if (!IsValidSenderName(sender.name) || sender.name.size() >= kNameBytes) {
    return -1;
  }
  if (!Lock()) {
    return -1;
  }
  PruneLocked();
  int free = -1;
  for (int i = 0; i < kSlotCount; ++i) {
    const RegistrySlot &slot = header_->slots[i];
    if (SlotState(slot) != kSlotUsed) {
      // Remembers the first free slot but goes on looking, since a sender of the same name may sit
      // further down.
      free = free < 0 ? i : free;
    } else if (std::strncmp(slot.name, sender.name.c_str(), kNameBytes) == 0) {
      Unlock();
      poco_error(logger_, Poco::format("A sender named '%s' exists already", sender.name));
      return -1;
    }
  }
  if (free < 0) {
    Unlock();
    poco_error(logger_, Poco::format("No room for sender '%s': the list holds %d senders",
                                     sender.name, kSlotCount));
    return -1;
  }
  RegistrySlot &slot = header_->slots[free];
  std::memset(slot.name, 0, kNameBytes);
  std::memcpy(slot.name, sender.name.data(), sender.name.size());
  slot.format = sender.format;
  slot.width = sender.width;
  slot.height = sender.height;
  slot.pid = static_cast<std::int32_t>(getpid());
  slot.segment = sender.segment;
  slot.heartbeat = NowMs();
  // Marked used only after every field is filled: if the process dies before this, the slot still
  // counts as free.
  SetSlotState(slot, kSlotUsed);
  Unlock();
  return free;
}

// The index alone proves nothing, because the slot may have been pruned and given to another
// sender. The pid rules out other processes, and the segment tells apart several senders of this
// one.
bool ShareRegistry::IsOurs(int index, std::uint64_t segment) const {
  if (index < 0 || index >= kSlotCount) {
    return false;
  }
  const RegistrySlot &slot = header_->slots[index];
  return SlotState(slot) == kSlotUsed && slot.pid == getpid() && slot.segment == segment;
}

// The segment parameter is the one the slot holds now, while sender.segment may be a new one after
// a resize. Name and format stay as Add wrote them. Gone means that the slot was lost and the
// sender has to be added again.
ShareRegistry::UpdateResult ShareRegistry::Update(int index, std::uint64_t segment,
                                                  const SenderEntry &sender) {
  if (!Lock()) {
    return UpdateResult::LockFailed;
  }
  const bool ours = IsOurs(index, segment);
  if (ours) {
    RegistrySlot &slot = header_->slots[index];
    slot.width = sender.width;
    slot.height = sender.height;
    slot.segment = sender.segment;
    slot.heartbeat = NowMs();
  }
  Unlock();
  return ours ? UpdateResult::Updated : UpdateResult::Gone;
}

// Frees the slot but leaves the segment's name in place, unlike pruning. A slot that is no longer
// ours is left alone, and when the lock fails the entry stays until its heartbeat runs out.
void ShareRegistry::Remove(int index, std::uint64_t segment) {
  if (!Lock()) {
    return;
  }
  if (IsOurs(index, segment)) {
    SetSlotState(header_->slots[index], kSlotFree);
  }
  Unlock();
}

} // namespace v::share
