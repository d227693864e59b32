// Benchmark (not a test) of disclosure_set_answer, under a local checklist
// of 2,500 requirements of about 1.5 MB installed in the data folder, on a
// paper with every requirement answered: the whole command through the
// dispatcher (arguments, papers root, the pointer and checklist file read,
// then on the blocking pool: load the paper, set one answer, save, build
// the view and its reply text), and the frame's work alone (the same from
// the paper's load on, the checklist bytes handed in). Baseline, measured in
// the same run right after each call: two strict JSON reads of the same
// checklist bytes. One unmeasured call of each first; then five measured
// pairs of each, each printed, and the median ratios.
//
//   build/bin/disclosure_frame_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "disclosure/checklist_content.hpp"
#include "disclosure/local_checklist.hpp"
#include "disclosure/paper_load.hpp"
#include "gl_analyser/installed_pointer/installed_pointer.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "lib/command_failures.hpp"
#include "tool_commands/disclosure_answers.hpp"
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

double two_strict_reads_ms(const std::string& bytes) {
  const auto start = Clock::now();
  for (int i = 0; i < 2; ++i) {
    if (!json::read_strict_json_value(bytes)) std::abort();
  }
  return milliseconds_since(start);
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// One disclosure_set_answer through the dispatcher; its reply's length, or none on failure.
std::optional<std::size_t> set_answer_command(const std::string& args) {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto answer = promise->get_future();
  platform::CommandCall call{"disclosure_set_answer", args,
                             platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(a); })};
  if (!workpapers::dispatch_command(call)) return std::nullopt;
  const platform::BridgeAnswer reply = answer.get();
  if (!reply.ok) {
    std::fprintf(stderr, "%s\n", reply.json.c_str());
    return std::nullopt;
  }
  return reply.json.size();
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("disclosure-frame-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  ::setenv("LEDVIK_PAPERS_ROOT", (root / "papers").string().c_str(), 1);
  ::setenv("APPDATA", (root / "data").string().c_str(), 1);
  const std::string bytes = checklist_bytes();
  const std::optional<std::string> local = bytes;
  const std::string client = "Acme";
  const std::string year_end = "2025-12-31";

  // The paper made and every requirement answered against its wording: unmeasured.
  auto answer_all = [&](d::Paper& paper, const std::optional<std::string_view>& in_use) -> Result<bool> {
    LEDVIK_TRY(std::vector<d::ChecklistRequirement> checklist, d::load_checklist_requirements(in_use));
    for (const auto& r : checklist) {
      LEDVIK_TRY(std::string hash, d::wording_hash(r.paragraph, r.words));
      paper.answers[r.id] = d::Answer{d::Compliance::Complied, "", "", true, false, std::move(hash)};
    }
    return true;
  };
  const fs::path papers_root = root / "papers";
  // Only a stored engagement's paper is opened: the engagement's folder first.
  fs::create_directories(papers_root / "engagements" / (client + "-" + year_end));
  if (!workpapers::change_disclosure_paper(papers_root, local, client, year_end, answer_all)) return 1;
  const fs::path data = workpapers::program_data_folder().value();
  if (!workpapers::install_disclosure_checklist(data, bytes, core::source_sha256_hex(bytes).value())) return 1;

  const auto set_answer = [&](int i) {
    workpapers::DisclosureAnswerArguments args{client, year_end, "req-" + std::to_string(i * 397 % 2500),
                                               i % 2 == 0 ? d::Compliance::NotComplied : d::Compliance::Complied,
                                               "", "Checked"};
    return workpapers::set_disclosure_answer(std::move(args));
  };
  {
    auto warm = workpapers::change_disclosure_paper(papers_root, local, client, year_end, set_answer(0));
    if (!warm) {
      std::fprintf(stderr, "%s\n", warm.error().c_str());
      return 1;
    }
  }

  const auto command_args = [&](int i) {
    return R"({"clientName":")" + client + R"(","yearEnd":")" + year_end + R"(","itemId":"req-)" +
           std::to_string(i * 211 % 2500) + R"(","compliance":")" + (i % 2 == 0 ? "notComplied" : "complied") +
           R"(","reason":"","comment":"Checked"})";
  };
  if (!set_answer_command(command_args(0))) return 1;

  std::printf("checklist %zu bytes, 2500 requirements, all answered\n", bytes.size());
  std::vector<double> command_ratios;
  for (int run = 1; run <= 5; ++run) {
    const auto start = Clock::now();
    const std::optional<std::size_t> reply_bytes = set_answer_command(command_args(run));
    const double command_ms = milliseconds_since(start);
    if (!reply_bytes) return 1;
    const double reads_ms = two_strict_reads_ms(bytes);
    command_ratios.push_back(command_ms / reads_ms);
    std::printf("run %d: disclosure_set_answer command, %zu-byte reply, %.2f ms; two strict reads %.2f ms; ratio %.2f\n",
                run, *reply_bytes, command_ms, reads_ms, command_ms / reads_ms);
  }
  std::printf("median ratio, command: %.2f\n", median(command_ratios));

  std::vector<double> ratios;
  for (int run = 1; run <= 5; ++run) {
    const auto frame_start = Clock::now();
    auto view = workpapers::change_disclosure_paper(papers_root, local, client, year_end, set_answer(run));
    if (!view) {
      std::fprintf(stderr, "%s\n", view.error().c_str());
      return 1;
    }
    const std::size_t reply_bytes = records::to_compact_text(*view).value_or("").size();
    const double frame_ms = milliseconds_since(frame_start);
    const double reads_ms = two_strict_reads_ms(bytes);
    ratios.push_back(frame_ms / reads_ms);
    std::printf("run %d: frame with its %zu-byte reply text %.2f ms; two strict reads %.2f ms; ratio %.2f\n",
                run, reply_bytes, frame_ms, reads_ms, frame_ms / reads_ms);
  }
  std::printf("median ratio, frame: %.2f\n", median(ratios));

  // Where one call's time goes (unmeasured above).
  auto t = Clock::now();
  auto checklist = d::load_checklist_requirements(std::string_view(bytes));
  std::printf("  load_checklist_requirements: %.2f ms\n", milliseconds_since(t));
  t = Clock::now();
  auto paper = d::load_disclosure_paper(papers_root, client, year_end);
  std::printf("  load_disclosure_paper: %.2f ms\n", milliseconds_since(t));
  if (!paper || !checklist) return 1;
  t = Clock::now();
  auto saved = d::save_disclosure_paper(papers_root / "engagements" / (client + "-" + year_end), *paper);
  std::printf("  save_disclosure_paper: %.2f ms\n", milliseconds_since(t));
  t = Clock::now();
  auto view = d::build_checklist_view(papers_root, *paper, std::string_view(bytes));
  std::printf("  build_checklist_view: %.2f ms\n", milliseconds_since(t));
  if (!view || !saved) return 1;
  t = Clock::now();
  (void)records::to_compact_text(*view);
  std::printf("  reply text: %.2f ms\n", milliseconds_since(t));
  fs::remove_all(root);
  return 0;
}
