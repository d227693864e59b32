// The import engine's stages on one large ledger, timed one after another in
// one process, with the peak resident memory after each:
//
//   import_engine_bench FILE SHEET
//
// Stages: read_workbook alone (the baseline), then load_source_workbook,
// heading detection and layout proposal, the date-order and decimal proofs,
// the import run (classification and duplicate detection), stored-import
// validation and the accepted-import fingerprint. The ledger comes from the
// import foundation's `workbook_read_bench --generate DIR ROWS`.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/sample_planning/import/advice/convention_proof.hpp"
#include "ledvik/sample_planning/import/advice/layout_proposal.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace {

namespace sp = ledvik::sample_planning;
using Clock = std::chrono::steady_clock;

// On Linux ru_maxrss is in KiB. It is a high-water mark for the whole process, so a later stage's
// figure is never lower than an earlier one's, and it rises only when a stage needs more than all
// before it.
long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Stage {
  // The text is borrowed, not copied, so pass a string literal or something else that outlives the
  // stage list.
  const char* name;
  double seconds;
  long peak;
};

// Runs f once and hands back its result, so f must return a value. The elapsed time is taken
// before the peak is read, and the result is still alive at that moment, so its memory is counted.
template <class F>
auto timed(std::vector<Stage>& stages, const char* name, F&& f) {
  const auto start = Clock::now();
  auto result = f();
  stages.push_back({name, std::chrono::duration<double>(Clock::now() - start).count(), peak_kib()});
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: import_engine_bench FILE SHEET\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string sheet_name = argv[2];
  std::vector<Stage> stages;

  // Only a flag leaves this stage. The file bytes and the workbook are freed inside the timed
  // call, so their release is part of the baseline time and they aren't held through later stages.
  const bool read_ok = timed(stages, "read_workbook alone", [&] {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto book = ledvik::import::workbook::read_workbook(std::span(bytes), sp::workbook::source_limits);
    if (!book) std::fprintf(stderr, "read_workbook: %s\n", book.error().description.c_str());
    return book.has_value();
  });
  if (!read_ok) return 1;

  // This stage starts again from the path and shares nothing with the baseline, so its time can
  // fairly be set against the plain read.
  auto sheet = timed(stages, "load_source_workbook", [&] { return sp::workbook::load_source_workbook(path, sheet_name); });
  if (!sheet) {
    std::fprintf(stderr, "%s\n", sheet.error().text().c_str());
    return 1;
  }
  const auto proposal = timed(stages, "heading detection and proposal", [&] { return sp::propose_import_layout(*sheet); });
  // Both values are dereferenced below, so the run must stop here when either is absent.
  if (!proposal.header_row || !proposal.amount) {
    std::fprintf(stderr, "no heading row or amount layout was recognised\n");
    return 1;
  }
  // Both proofs share one timing. Their notes are merged for printing, but neither finding is
  // passed on: the import run below keeps its default separators and date convention.
  const auto finding = timed(stages, "date and decimal proofs", [&] {
    std::vector<std::string> notes;
    auto separators = sp::prove_decimal_convention(sheet->rows, *proposal.header_row,
                                                   {proposal.columns.at("debit"), proposal.columns.at("credit")}, {},
                                                   notes);
    auto order = sp::prove_date_order(sheet->rows, *proposal.header_row, proposal.columns.at("date"));
    order.notes.insert(order.notes.end(), notes.begin(), notes.end());
    (void)separators;
    return order;
  });

  sp::ImportRunInput input;
  input.file_name = sheet->file_name;
  input.workbook_fingerprint = sheet->workbook_fingerprint;
  input.sheet_name = sheet->sheet_name;
  input.header_row = *proposal.header_row;
  input.sheet_width = sheet->column_count;
  // The input views the sheet's rows without copying them, so the sheet must outlive the import
  // run.
  input.scanned_rows = sheet->rows;
  input.mapping.amount = *proposal.amount;
  input.mapping.transaction_date = proposal.columns.at("date");
  input.mapping.account_code = proposal.columns.at("account_code");
  input.mapping.account_name = proposal.columns.at("account_name");
  input.mapping.description = proposal.columns.at("description");
  input.mapping.document_number = proposal.columns.at("reference");
  input.mapping.running_balance = proposal.columns.at("running_balance");
  // With a required field set, check_mapping refuses the run if the transaction date column is not
  // mapped.
  input.conventions.dates.required_field = sp::DateField::Transaction;
  auto result = timed(stages, "import run with duplicates", [&] { return sp::run_ledger_import(input); });
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().display().c_str());
    return 1;
  }
  const bool valid = timed(stages, "stored-import validation", [&] { return sp::validate_import_record(*result).has_value(); });
  const auto fingerprint = timed(stages, "accepted-import fingerprint", [&] { return sp::accepted_import_fingerprint(*result); });

  std::printf("rows %zu, ready %llu, review %llu, blocked %llu; valid %s; fingerprint %s\n", result->rows->size(),
              static_cast<unsigned long long>(result->summary.ready),
              static_cast<unsigned long long>(result->summary.review),
              static_cast<unsigned long long>(result->summary.blocked), valid ? "yes" : "no",
              fingerprint ? fingerprint->c_str() : "failed");
  for (const std::string& note : finding.notes) std::printf("note: %s\n", note.c_str());
  // The sum leaves out stage 0, the baseline it is compared with. A baseline of 2 s and later
  // stages adding up to 5 s print as 2.50 x.
  double later = 0;
  for (std::size_t i = 0; i < stages.size(); ++i) {
    std::printf("%-34s %8.3f s   peak %8.1f MiB\n", stages[i].name, stages[i].seconds,
                static_cast<double>(stages[i].peak) / 1024.0);
    if (i > 0) later += stages[i].seconds;
  }
  std::printf("load_source_workbook and every later stage: %.3f s = %.2f x read_workbook alone (%.3f s)\n", later,
              later / stages[0].seconds, stages[0].seconds);
  // The figures are printed even when validation or the fingerprint failed; the exit status then
  // tells a script that the run was not good. Wrong usage gives 2 instead.
  return valid && fingerprint ? 0 : 1;
}
