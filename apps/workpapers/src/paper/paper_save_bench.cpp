// Benchmark (one run, not a test): saving a statement paper of 100,000
// credits and 100,000 debits over its stored previous version (read, checks,
// backup, atomic write) against the baseline of reading the stored file's
// bytes, parsing them strictly and writing that value with write_json_atomic,
// measured in the same run on the same folder.
//
//   build/bin/paper_save_bench
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "paper/paper_document.hpp"
#include "paper/paper_save.hpp"
#include "routing/paper_kinds.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 100000;

// Builds one statement line whose id, description, reference and amount all carry the index, so
// the lines of one side differ; the side in the id keeps credit 7 and debit 7 apart. Index 7 gives
// the amount "1007.50" and the reference "INV7".
SampleTransaction line(const char* side, int i) {
  SampleTransaction t;
  const std::string n = std::to_string(i);
  t.id = std::string(side) + "-" + n + "-0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
  t.side = side;
  t.date = "2025-02-14";
  t.entry_type = "monetary_unit";
  t.description = "Invoice " + n + " to customer";
  t.reference = "INV" + n;
  t.amount = std::to_string(1000 + i) + ".50";
  t.account = "4000 Sales";
  t.ticks = {"agree-tb"};
  return t;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main() {
  char pattern[] = "/tmp/paper-save-bench-XXXXXX";
  // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable array and
  // names the new folder afterwards.
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path folder = root / "engagements" / "Acme-Trading-2026-02-28";
  fs::create_directories(folder);
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the first save looks for the engagement.
  std::ofstream(folder / "engagement.json") << R"({"clientName":"Acme Trading","yearEnd":"2026-02-28"})";
  const StatementKindDescriptor kind = statement_kind_descriptor(StatementKind::revenue);

  Paper paper;
  paper.reference = "700";
  paper.title = "Revenue occurrence";
  for (int i = 0; i < kLines; ++i) paper.credits.push_back(line("credit", i));
  for (int i = 0; i < kLines; ++i) paper.debits.push_back(line("debit", i));

  // This untimed save takes a copy, since the paper is needed again, and leaves the stored version
  // that both measurements read.
  auto first = save_statement_paper(root, "Acme Trading", "2026-02-28", paper, kind);
  if (!first) {
    std::fprintf(stderr, "first save: %s\n", first.error().message.c_str());
    return 1;
  }
  // A save is accepted when its revision equals the stored one; with its old 0 the timed save
  // would be refused as stale.
  paper.revision = first->revision;

  const fs::path stored = folder / kind.paper_file;
  const auto baseline_start = Clock::now();
  auto bytes = platform::read_regular_file(stored, statement_paper_read_limit);
  if (!bytes) return 1;
  auto value = json::read_strict_json_value(*bytes);
  // The baseline goes to a file of its own, so the stored paper is still the first save's when the
  // timed save starts.
  if (!value || !files::write_json_atomic(folder / "baseline.json", *value)) return 1;
  const double baseline = seconds_since(baseline_start);


  const auto save_start = Clock::now();
  // Moving keeps a copy of 200,000 lines out of the measured time; the paper must not be read
  // after this.
  auto saved = save_statement_paper(root, "Acme Trading", "2026-02-28", std::move(paper), kind);
  const double save = seconds_since(save_start);
  if (!saved) {
    std::fprintf(stderr, "second save: %s\n", saved.error().message.c_str());
    return 1;
  }

  // The stored bytes are the saved paper's document written pretty from its value.
  auto written = platform::read_regular_file(stored, statement_paper_read_limit);
  // This check runs after both timers have stopped, so its own read and formatting add nothing to
  // the figures.
  auto expected = json::to_pretty_text(paper_document_value(*saved));
  if (!written || !expected || *written != *expected) {
    std::fprintf(stderr, "the stored bytes differ from the document's pretty text\n");
    return 1;
  }

  std::printf("paper of %d credits and %d debits, stored file %ju bytes (the document's pretty text)\n", kLines,
              kLines, static_cast<std::uintmax_t>(fs::file_size(stored)));
  std::printf("baseline (read stored bytes + strict parse + write_json_atomic): %.1f ms\n", baseline * 1000);
  std::printf("save_statement_paper over the stored version (with .bak): %.1f ms (%.2f x baseline)\n",
              save * 1000, save / baseline);
  fs::remove_all(root);
  return 0;
}
