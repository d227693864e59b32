// Benchmark (one run, not a test): a preview of one 300-procedure library
// against another installed one, and the update plan of a paper holding the
// first library's procedures under the second, each against validating the
// two libraries alone (the baseline), in the same run. The two libraries
// share 250 ids, 40 of them with another wording; each has 50 of its own.
// Each figure is the median of eleven rounds.
//
//   build/bin/library_changes_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "library/builtin_libraries.hpp"
#include "library/catalogue_writer.hpp"
#include "library/installed_library.hpp"
#include "library/library_install.hpp"
#include "library/procedure_library.hpp"
#include "library/procedure_plan.hpp"
#include "routing/paper_kinds.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);

// Ends the run with status 1, so a failed step cannot show up as a timing. Because it does not
// return, callers may use a result straight after their check.
[[noreturn]] void stop(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// The position decides everything: 0 to 249 get shared ids, the rest get ids counted from
// `first_own`. With 0 that gives own-250 to own-299, with 1000 own-1250 to own-1299, so the two
// sets do not meet. `changed_wording` goes only on the first 40, all of them shared. Set against
// each other, two such lists give 50 added, 40 modified, 210 unchanged and 50 retired.
std::vector<CatalogueProcedure> procedures_of(int first_own, const std::string& changed_wording) {
  // Whole sentences are appended until the text has at least 1000 bytes, so each procedure has a
  // long wording to compare.
  std::string wording;
  while (wording.size() < 1000) wording += "Agree the sale to the signed delivery note \u2014 quantity, price and date. ";
  std::vector<CatalogueProcedure> out;
  for (int i = 0; i < 300; ++i) {
    CatalogueProcedure p;
    p.id = i < 250 ? "shared-" + std::to_string(i) : "own-" + std::to_string(first_own + i);
    p.number = std::to_string(i + 1);
    p.wording = i < 40 ? changed_wording + wording : wording;
    p.source = "ISA 500.7; ISA 330.18";
    p.destination = ProcedureArea::Credits;
    p.answer_mode = EvidenceLevel::PerTransaction;
    p.default_applicable = true;
    // Every third procedure, 100 of the 300, carries a condition. It names the same framework and
    // edition as the request in `main`.
    if (i % 3 == 0) p.applicability = Applicability{{ReportingFramework::IfrsForSmes}, {SmeEdition::Edition2025}, {}, {}};
    out.push_back(std::move(p));
  }
  return out;
}

// Both libraries share package, publisher and date, so they differ only in title and procedures.
std::string library_text(const std::vector<CatalogueProcedure>& procedures, const char* title) {
  auto text = write_procedure_catalogue_json(procedures, title, std::string("firm-large"), "A firm", "2026-10-01", revenue);
  if (!text) stop(text.error().message.c_str());
  return *text;
}

// Binary mode keeps the bytes as they are, which the digest in the file's name depends on. The
// stream is a temporary, so the file is closed before the function returns.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// `text` installed as the current library of `data`.
void install_in(const fs::path& data, const std::string& text) {
  // Validation comes first because its digest names the file and goes into the record. The record
  // is written last, once the file it points to is there.
  auto library = validate_procedure_library(text, revenue);
  if (!library) stop(library.error().message.c_str());
  write_file(installed_library_path(data, revenue, library->sha256), text);
  const InstallRecord record = install_record_from_library(*library, LibraryOrigin::File, "large.json", "2026-10-01");
  if (!write_install_record(data, revenue, {std::string(installed_pointer_schema), record, std::nullopt})) {
    stop("the pointer could not be written");
  }
}

// The answer is tested inside the timed span and the figure stored outside it. After sorting,
// index 5 of 11 has five rounds on either side, so a few slow rounds do not shift it. The two
// numbers must change together.
template <class Work>
double median_seconds(Work work) {
  std::vector<double> rounds;
  for (int r = 0; r < 11; ++r) {
    const auto start = Clock::now();
    if (!work()) stop("a round failed");
    rounds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[5];
}

}  // namespace

int main() {
  // The process id keeps two runs at the same time out of each other's files.
  const fs::path scratch = fs::temp_directory_path() / ("library-changes-bench-" + std::to_string(::getpid()));
  const std::vector<CatalogueProcedure> first = procedures_of(0, "");
  const std::vector<CatalogueProcedure> second = procedures_of(1000, "Changed: ");
  const std::string first_text = library_text(first, "First library");
  const std::string second_text = library_text(second, "Second library");

  // Preview: the second library picked as a file, the first installed.
  const fs::path preview_data = scratch / "preview";
  install_in(preview_data, first_text);
  const fs::path picked = scratch / "second.json";
  write_file(picked, second_text);
  const LibrarySource source = LibraryFileSource{picked.string()};

  // Plan: a paper holding the first library's procedures, the second installed.
  const fs::path plan_data = scratch / "plan";
  install_in(plan_data, second_text);
  auto paper = default_paper(revenue);
  if (!paper) stop("no default paper");
  // The default paper supplies everything but the procedures; those are replaced so that the plan
  // has the first library to compare with the second.
  paper->procedures.clear();
  for (const CatalogueProcedure& p : first) paper->procedures.push_back(catalogue_procedure_to_paper_procedure(p));
  BasisRequest request;
  request.framework = ReportingFramework::IfrsForSmes;
  request.year_end = "2026-12-31";
  request.period_start = "2026-01-01";
  request.sme_edition = SmeEdition::Edition2025;
  request.early_adoption = true;

  const double validate = median_seconds([&] {
    // The second library is validated only if the first passes, but a failure stops the run, so a
    // reported figure covers both.
    return validate_procedure_library(first_text, revenue) && validate_procedure_library(second_text, revenue);
  });
  const double preview = median_seconds([&] { return bool(preview_procedure_library(preview_data, revenue, source)); });
  const double plan = median_seconds([&] {
    return bool(plan_procedure_update(plan_data, revenue, *paper, request, PlanLibrary::Installed, "2026-10-01"));
  });
  // With an error code, a folder that cannot be removed does not throw and the figures are still
  // printed.
  std::error_code ignored;
  fs::remove_all(scratch, ignored);

  std::printf("two libraries of 300 procedures, %zu and %zu bytes\n", first_text.size(), second_text.size());
  std::printf("validating both libraries (baseline): %.2f ms\n", validate * 1000);
  // Times are in seconds until here. A preview of 0.015 against a baseline of 0.010 prints as
  // 15.00 ms and 1.50 x baseline.
  std::printf("preview_procedure_library: %.2f ms (%.2f x baseline)\n", preview * 1000, preview / validate);
  std::printf("plan_procedure_update: %.2f ms (%.2f x baseline)\n", plan * 1000, plan / validate);
  return 0;
}
