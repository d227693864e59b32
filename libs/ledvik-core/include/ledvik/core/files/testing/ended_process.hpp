#pragma once
// For tests of the sweeps that clear what killed writers left: the id of a
// process that has run and ended (a child that exits at once, waited for), so
// that a file named after it stands for a writer that is gone.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace ledvik::files::testing {

inline std::uint64_t ended_process_id() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  if (child > 0) (void)::waitpid(child, &status, 0);
  return child > 0 ? static_cast<std::uint64_t>(child) : 0;
}

// An atomic writer's temporary name for `target_name` left by an ended process.
inline std::string ended_writers_temporary(const std::string& target_name) {
  return target_name + "." + std::to_string(ended_process_id()) + "-0.tmp";
}

}  // namespace ledvik::files::testing
