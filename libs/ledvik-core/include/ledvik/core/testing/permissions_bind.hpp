#pragma once
// Test-only: makes file permissions bind the calling thread, root included.
//
// The superuser passes over file and folder permissions through three
// capabilities (override of read, write and search checks, and of owner
// checks). A test of a permission failure that simply skipped as root would
// never check anything where CI runs, so it takes a `PermissionsBind` for the
// step that must be refused: for the scope's life the calling thread holds
// none of those capabilities in its effective set (they stay permitted, and
// come back when the scope ends). For a user without them it changes nothing.
//
//   PermissionsBind bind;
//   ASSERT_TRUE(bind.ok()) << bind.error();
//   ... the step that must be refused ...

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace ledvik::testing {

class PermissionsBind {
 public:
  PermissionsBind() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) {
      error_ = std::string("capget: ") + std::strerror(errno);
      return;
    }
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // All three capabilities are below 32, so they sit in the first word.
    constexpr unsigned overrides =
        (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH) | (1U << CAP_FOWNER);
    lowered[0].effective &= ~overrides;
    header_.pid = 0;
    if (::syscall(SYS_capset, &header_, lowered) != 0) {
      error_ = std::string("capset: ") + std::strerror(errno);
      return;
    }
    lowered_ = true;
  }
  PermissionsBind(const PermissionsBind&) = delete;
  PermissionsBind& operator=(const PermissionsBind&) = delete;
  ~PermissionsBind() { restore(); }

  // Gives the capabilities back before the scope ends (to clean up).
  void restore() {
    if (!lowered_) return;
    header_.pid = 0;
    (void)::syscall(SYS_capset, &header_, saved_);
    lowered_ = false;
  }

  [[nodiscard]] bool ok() const { return error_.empty(); }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
  std::string error_;
};

}  // namespace ledvik::testing
