// Benchmark (one run, not a test) of the prior-year carry of a new
// disclosure checklist paper under a papers root of 2,000 engagements, each
// with its `engagement.json`, against listing that root's engagements alone
// (collect_engagements), the step the carry cannot avoid. Both run once,
// after one unmeasured listing so that each finds the folders in the cache.
//
//   build/bin/prior_year_bench
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "disclosure/checklist_content.hpp"
#include "disclosure/prior_year.hpp"
#include "engagement/engagement_file.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"

namespace {

using namespace ledvik;
using ledvik::workpapers::Engagement;
using ledvik::workpapers::write_engagement_file;
using ledvik::workpapers::disclosure::Answer;
using ledvik::workpapers::disclosure::BuiltinChecklistRow;
using ledvik::workpapers::disclosure::Compliance;
using ledvik::workpapers::disclosure::Paper;
using ledvik::workpapers::disclosure::builtin_checklist_rows;
using ledvik::workpapers::disclosure::carry_prior_year_answers;
using ledvik::workpapers::disclosure::save_disclosure_paper;
using ledvik::workpapers::disclosure::wording_hash;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEngagements = 2000;
constexpr const char* kClient = "Client 0007";

bool add_engagement(const fs::path& root, const std::string& client, const std::string& year_end) {
  Engagement record;
  record.client_name = client;
  record.year_end = year_end;
  record.preparer.initials = "TM";
  record.preparer.full_name = "Thandi Mokoena";
  record.prepared_on = "2025-03-01";
  return static_cast<bool>(write_engagement_file(root, record));
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("prior-year-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  // 400 clients with five year ends each; one of them has last year's paper.
  for (int i = 0; i < kEngagements; ++i) {
    char client[32];
    std::snprintf(client, sizeof client, "Client %04d", i / 5);
    const std::string year_end = std::to_string(2020 + i % 5) + "-02-28";
    if (!add_engagement(root, client, year_end)) {
      std::fprintf(stderr, "could not write engagement %d\n", i);
      return 1;
    }
  }
  Paper prior;
  prior.client_name = kClient;
  prior.year_end = "2024-02-28";
  prior.carried_from = std::string();
  for (const BuiltinChecklistRow& row : builtin_checklist_rows()) {
    prior.answers.emplace(std::string(row.id), Answer{.compliance = Compliance::Complied,
                                                      .reason = "",
                                                      .comment = "Seen.",
                                                      .confirmed = true,
                                                      .carried = false,
                                                      .wording_hash = wording_hash(row.paragraph, row.words).value()});
  }
  if (!save_disclosure_paper(papers::engagement_folder(root, kClient, "2024-02-28").value(), prior)) return 1;

  (void)papers::collect_engagements(root);  // warms the cache for both

  auto start = Clock::now();
  const std::size_t listed = papers::collect_engagements(root).size();
  const double listing_ms = milliseconds_since(start);

  Paper paper;
  paper.client_name = kClient;
  paper.year_end = "2025-02-28";
  paper.bring_prior = true;
  start = Clock::now();
  carry_prior_year_answers(root, paper);
  const double carry_ms = milliseconds_since(start);

  std::printf("engagements listed: %zu\n", listed);
  std::printf("collect_engagements alone:       %8.2f ms\n", listing_ms);
  std::printf("carry_prior_year_answers:        %8.2f ms (carried %zu answers from %s)\n", carry_ms,
              paper.answers.size(), paper.carried_from.value_or("nothing").c_str());
  std::printf("ratio carry / listing:           %8.2f\n", carry_ms / listing_ms);
  fs::remove_all(root);
  return paper.carried_from == "2024-02-28" && paper.answers.size() == prior.answers.size() ? 0 : 1;
}
