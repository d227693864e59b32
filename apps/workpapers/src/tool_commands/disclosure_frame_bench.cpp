// Benchmark (one run, not a test) of one answer set through the disclosure
// command frame (load the paper, change one answer, save, build the whole
// view and its reply text) under a local checklist of 2,500 requirements of about 1.5 MB,
// against two strict JSON reads of the same checklist bytes, measured in the
// same run after one unmeasured frame call.
//
//   build/bin/disclosure_frame_bench
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "disclosure/checklist_content.hpp"
#include "disclosure/local_checklist.hpp"
#include "disclosure/paper_load.hpp"
#include "ledvik/core/json/value.hpp"
#include "tool_commands/disclosure_commands.hpp"

namespace {

using namespace ledvik;
namespace fs = std::filesystem;
namespace d = ledvik::workpapers::disclosure;
using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string checklist_bytes() {
  std::string out = R"({"schema":"ledvik.disclosureChecklist.v1","items":[)";
  const std::string words(470, 'w');
  for (int i = 0; i < 2500; ++i) {
    if (i != 0) out += ',';
    out += R"({"id":"req-)" + std::to_string(i) + R"(","section":"Section )" + std::to_string(i % 40) +
           R"(","paragraph":"IAS 1.)" + std::to_string(i) + R"(","words":"Disclose )" + words + R"(","kind":"All"})";
  }
  return out + "]}";
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("disclosure-frame-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const std::string bytes = checklist_bytes();
  const std::optional<std::string> local = bytes;
  const std::string hash = d::wording_hash("IAS 1.7", "Disclose " + std::string(470, 'w')).value();
  int next = 0;
  auto set_answer = [&](d::Paper& paper, const std::optional<std::string_view>&) -> Result<bool> {
    d::Answer answer;
    answer.compliance = d::Compliance::Complied;
    answer.confirmed = true;
    answer.wording_hash = hash;
    paper.answers["req-" + std::to_string(next++ % 2500)] = answer;
    return true;
  };
  // The paper made, every requirement answered: one unmeasured call.
  auto answer_all = [&](d::Paper& paper, const std::optional<std::string_view>& in_use) -> Result<bool> {
    for (int i = 0; i < 2500; ++i) (void)set_answer(paper, in_use);
    return true;
  };
  if (!workpapers::change_disclosure_paper(root, local, "Acme", "2025-12-31", answer_all)) return 1;
  const auto frame_start = Clock::now();
  auto view = workpapers::change_disclosure_paper(root, local, "Acme", "2025-12-31", set_answer);
  const std::size_t reply_bytes = view ? records::to_compact_text(*view).value_or("").size() : 0;
  const double frame_ms = milliseconds_since(frame_start);
  if (!view) {
    std::fprintf(stderr, "%s\n", view.error().c_str());
    return 1;
  }
  const auto read_start = Clock::now();
  for (int i = 0; i < 2; ++i) {
    if (!json::read_strict_json_value(bytes)) return 1;
  }
  const double reads_ms = milliseconds_since(read_start);
  {
    auto t = Clock::now();
    auto reqs = d::load_checklist_requirements(std::string_view(bytes));
    std::printf("  of which load_checklist_requirements: %.2f ms\n", milliseconds_since(t));
    auto paper = d::load_disclosure_paper(root, "Acme", "2025-12-31");
    t = Clock::now();
    auto v = d::build_checklist_view(root, *paper, std::string_view(bytes));
    std::printf("  of which build_checklist_view: %.2f ms\n", milliseconds_since(t));
    t = Clock::now();
    paper = d::load_disclosure_paper(root, "Acme", "2025-12-31");
    std::printf("  of which load_disclosure_paper: %.2f ms\n", milliseconds_since(t));
    t = Clock::now();
    (void)workpapers::save_paper_and_view(root, *paper, std::string_view(bytes));
    std::printf("  of which save_paper_and_view: %.2f ms\n", milliseconds_since(t));
  }
  std::printf("checklist %zu bytes, 2500 requirements\n", bytes.size());
  std::printf("frame (load, set one answer, save, view, %zu-byte reply): %.2f ms\n", reply_bytes, frame_ms);
  std::printf("baseline (two strict reads of the checklist bytes): %.2f ms\n", reads_ms);
  std::printf("ratio: %.2f\n", frame_ms / reads_ms);
  fs::remove_all(root);
  return 0;
}
