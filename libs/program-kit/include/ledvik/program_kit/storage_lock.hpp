#pragma once
// The one lock a program's store takes around each load and save in the
// process. A holder whose work ends abnormally inside it (throws) leaves it
// unusable: that call answers "{program} storage stopped unexpectedly: {why}"
// and every later one "{program} storage lock is unavailable." until the
// program restarts.
//
//   program_kit::StorageLock lock("VAT Desk");
//   auto reply = lock.run<LoadReply>([&] { return load(folder); });

#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::program_kit {

class StorageLock {
 public:
  explicit StorageLock(std::string_view program)
      : unavailable_(std::string(program) + " storage lock is unavailable."),
        stopped_(std::string(program) + " storage stopped unexpectedly") {}

  template <class T, class F>
  Result<T, std::string> run(F&& work) {
    std::lock_guard held(mutex_);
    if (broken_) return fail(unavailable_);
    try {
      return work();
    } catch (const std::exception& e) {
      broken_ = true;
      return fail(stopped_ + ": " + e.what());
    } catch (...) {
      broken_ = true;
      return fail(stopped_ + ".");
    }
  }

  [[nodiscard]] const std::string& unavailable_message() const noexcept { return unavailable_; }

 private:
  std::mutex mutex_;
  bool broken_ = false;
  std::string unavailable_;
  std::string stopped_;
};

}  // namespace ledvik::program_kit
