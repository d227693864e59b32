#pragma once
// For tests that must see a file-system step fail or stop where no
// permission can make it (root included): a seccomp filter, in this process
// and the children it starts from now on, that gives each listed system call
// one action and lets every other call run.
//
//   platform::testing::in_fresh_process([&] {
//     ASSERT_TRUE(filter_system_calls({SYS_rename, SYS_renameat, SYS_renameat2}, SECCOMP_RET_ERRNO | EACCES));
//     ...  // every rename now fails with EACCES
//   });

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace ledvik::platform::testing {

// False when the system lets no process filter its own calls.
inline bool filter_system_calls(std::span<const std::uint32_t> calls, std::uint32_t action) {
  std::vector<sock_filter> filter;
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (const std::uint32_t call : calls) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, action));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

inline bool filter_system_calls(std::initializer_list<std::uint32_t> calls, std::uint32_t action) {
  return filter_system_calls(std::span<const std::uint32_t>(calls.begin(), calls.size()), action);
}

}  // namespace ledvik::platform::testing
