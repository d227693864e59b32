#pragma once
// Two pieces of work that share nothing they write, side by side:
//
//   core::run_beside([&] { digest = sha256_hex(bytes); },
//                    [&] { written = write_file(path, bytes); });
//
// `side` runs on a second thread while `here` runs on the caller's; where no
// thread can be started, `side` runs first and `here` after it. The thread
// is joined before this returns, also when `here` throws.

#include <system_error>
#include <thread>

namespace ledvik::core {

template <class Side, class Here>
void run_beside(Side&& side, Here&& here) {
  std::jthread beside;
  try {
    beside = std::jthread([&side] { side(); });
  } catch (const std::system_error&) {
    side();
  }
  here();
}

}  // namespace ledvik::core
