#pragma once
// Test-only helpers shared by the tests of every library: a scratch folder,
// whole-file reads and writes, scoped environment overrides and a bounded
// wait. Included by test sources only (it needs GoogleTest); nothing in a
// library or a program includes it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace ledvik::platform::testing {

// A fresh folder under the test temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "ledvik-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

// Writes the file, creating its folder.
inline void write_text(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The file's content, or nullopt when it cannot be read.
inline std::optional<std::string> read_file_text(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, got);
  std::fclose(file);
  return out;
}

// The file's content; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& path) {
  return read_file_text(path).value_or(std::string());
}

// Sets (or, with nullopt, unsets) a variable for one scope and restores it.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (previous_) {
      ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Runs `body` in a fresh process of the test binary, which must end it
// without a failure: for what a process keeps once and never clears,
// whatever tests ran before in this one.
template <class Body>
void in_fresh_process(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Polls `done` until it holds or `limit` passes; a guard against hanging, not a timing check.
template <class Predicate>
bool eventually(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A racer: until dropped, a thread flips `name` back and forth between a
// regular file holding `bytes` and a symbolic link to `target`, each by one
// rename, so the name always exists. Dropped, it leaves the regular file.
class NameFlipper {
 public:
  NameFlipper(std::filesystem::path name, std::string bytes, std::filesystem::path target)
      : name_(std::move(name)), bytes_(std::move(bytes)), target_(std::move(target)) {
    place_file();
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        place_link();
        place_file();
        flips_.fetch_add(1);
      }
    });
    // The race is on before the caller's first read.
    while (flips_.load() == 0) std::this_thread::yield();
  }
  NameFlipper(const NameFlipper&) = delete;
  NameFlipper& operator=(const NameFlipper&) = delete;
  ~NameFlipper() {
    stop_.store(true);
    thread_.join();
  }
  [[nodiscard]] long flips() const { return flips_.load(); }

 private:
  void place_file() {
    const std::filesystem::path staged = name_.string() + ".flip-file";
    write_text(staged, bytes_);
    std::filesystem::rename(staged, name_);
  }
  void place_link() {
    const std::filesystem::path staged = name_.string() + ".flip-link";
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
    std::filesystem::create_symlink(target_, staged);
    std::filesystem::rename(staged, name_);
  }

  std::filesystem::path name_;
  std::string bytes_;
  std::filesystem::path target_;
  std::atomic<bool> stop_{false};
  std::atomic<long> flips_{0};
  std::thread thread_;
};

}  // namespace ledvik::platform::testing
