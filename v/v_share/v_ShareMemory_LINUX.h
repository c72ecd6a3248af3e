#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace v::share {

// One POSIX shared-memory object mapped read-write. Objects are private to
// the user: created exclusively with mode 0600, and opened only when fstat
// shows a regular file of our own user with no group or other permission
// bits, so another user can neither read our images nor plant an object for
// us to trust.
class ShareMemory {
public:
  ~ShareMemory();
  ShareMemory(const ShareMemory &) = delete;
  ShareMemory &operator=(const ShareMemory &) = delete;

  // A new zero-filled object of the given size; none when the name exists
  // (errno EEXIST) or the system refuses, with the reason in *why.
  static std::unique_ptr<ShareMemory> Create(const std::string &name, std::size_t bytes,
                                             std::string *why);
  // The existing object, mapped at its fstat size; none when it is missing
  // (errno ENOENT), still empty (EAGAIN), not ours or open to others
  // (EACCES), with the reason in *why.
  static std::unique_ptr<ShareMemory> Open(const std::string &name, std::string *why);
  // Removes the name; mappings stay valid until unmapped.
  static void Unlink(const std::string &name);

  void *Data() const { return data_; }
  // The size mapped at opening.
  std::size_t Size() const { return size_; }
  // The object's size now (fstat), which its creator may have changed since
  // (a mapped byte past it cannot be read: the access ends the process with
  // SIGBUS); 0 when it cannot be told.
  std::size_t CurrentSize() const;
  const std::string &Name() const { return name_; }

private:
  ShareMemory(std::string name, int fd, void *data, std::size_t size);

  std::string name_;
  int fd_;
  void *data_;
  std::size_t size_;
};

} // namespace v::share
