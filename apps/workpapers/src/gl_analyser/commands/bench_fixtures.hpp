#pragma once
// For the GL analyser's benchmarks: a scratch papers root holding one
// engagement's cleaned ledger, the commands called through the program's
// real dispatcher, and one line per measured step.
//
//   const BenchLedger ledger("gl-analyser-bench", bytes);   // removed when it goes
//   report("gl_analyser_open", measure(...));

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "commands/dispatch.hpp"
#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"

namespace ledvik::workpapers::bench {

// The client members of every benchmark call.
inline const std::string client_members = R"("clientName":"Bench","yearEnd":"2025-02-28")";

inline platform::BridgeAnswer call(std::string name, std::string args) {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto answer = promise->get_future();
  platform::CommandCall c{std::move(name), std::move(args),
                          platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(a); })};
  if (!dispatch_command(c)) std::abort();
  return answer.get();
}

inline void report(const char* what, const sample_planning::testing::Measure& m) {
  std::printf("  %-58s %9.1f ms %9.1f MiB  %s\n", what, m.seconds * 1000, m.peak_mib, m.note);
}

// The ledger's bytes written as the Bench engagement's cleaned ledger under
// a papers root of its own, named by LEDVIK_PAPERS_ROOT.
class BenchLedger {
 public:
  BenchLedger(std::string_view name, std::string_view bytes)
      : root_(std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()))) {
    ::setenv("LEDVIK_PAPERS_ROOT", root_.c_str(), 1);
    ::unsetenv("LEDVIK_TEST_SESSION_ROOT");
    const std::filesystem::path folder = papers::engagement_folder(root_, "Bench", "2025-02-28").value();
    std::filesystem::create_directories(folder);
    file_ = folder / std::string(cleaned_ledger_file_name);
    std::FILE* out = std::fopen(file_.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
    std::fclose(out);
  }
  BenchLedger(const BenchLedger&) = delete;
  BenchLedger& operator=(const BenchLedger&) = delete;
  ~BenchLedger() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path root_;
  std::filesystem::path file_;
};

}  // namespace ledvik::workpapers::bench
