// Importing a workbook of many take-on leases (2,000 by default) through the
// command, against sealing the same prepared inputs alone, in the same run:
// the import adds the workbook read, the row checks, the expected balances,
// one register write and then the rows' audit events in one workspace write.
// Prints both times and their ratio, and for scale the same number of audit
// events appended and saved alone (the workspace written after each, as the
// import writes it); one run each.
//
//   build/bin/lease_import_bench [rows]

#include <stdlib.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/seal/lease_fingerprints.hpp"
#include "engine/seal/result_sealing.hpp"
#include "commands/register_commands.hpp"
#include "import/lease_import.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_bench.hpp"

int main(int argc, char** argv) {
  using namespace ledvik;
  using namespace ledvik::lease;
  using testing::milliseconds;
  namespace fs = std::filesystem;
  const long rows = argc > 1 ? std::atol(argv[1]) : 2000;

  const std::optional<fs::path> made = testing::scratch_app_data("lease-import-bench");
  if (!made) return 1;
  const fs::path scratch = *made;

  // The workbook: the template's columns, one lease a row, terms varied.
  const fs::path book_path = scratch / "leases.xlsx";
  lxw_workbook* book = workbook_new(book_path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Lease Import");
  for (std::size_t c = 0; c < lease_import_headings.size(); ++c) {
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), std::string(lease_import_headings[c]).c_str(), nullptr);
  }
  for (long r = 1; r <= rows; ++r) {
    const auto row = static_cast<lxw_row_t>(r);
    const std::string number = "LEASE-" + std::to_string(r);
    const int start_year = 2020 + static_cast<int>(r % 5);
    worksheet_write_string(sheet, row, 0, number.c_str(), nullptr);
    worksheet_write_string(sheet, row, 1, "Lessor Ltd", nullptr);
    worksheet_write_string(sheet, row, 2, (std::to_string(start_year) + "-01-01").c_str(), nullptr);
    worksheet_write_string(sheet, row, 3, (std::to_string(start_year + 6) + "-12-31").c_str(), nullptr);
    worksheet_write_string(sheet, row, 4, "2026-06-30", nullptr);
    worksheet_write_number(sheet, row, 5, 100000.0 + static_cast<double>(r) * 37.5, nullptr);
    worksheet_write_number(sheet, row, 6, 90000.0 + static_cast<double>(r) * 11.25, nullptr);
    worksheet_write_number(sheet, row, 7, 7.0 + static_cast<double>(r % 9) * 0.5, nullptr);
  }
  if (workbook_close(book) != LXW_NO_ERROR) return 1;
  std::ifstream in(book_path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  WorkspaceState workspace = default_workspace_state();
  const CompanyProfile company = workspace.companies.front();
  if (!save_workspace_state(workspace)) return 1;
  CompanyState state(workspace);

  // The same inputs, prepared as the import prepares them, before any timing.
  auto read = read_lease_import_rows(bytes);
  if (!read) {
    std::fprintf(stderr, "%s\n", read.error().c_str());
    return 1;
  }
  std::vector<LeaseInput> inputs;
  for (std::size_t i = 0; i < read->size(); ++i) {
    auto input = imported_row_input((*read)[i], i + 2, company.accounting_framework);
    auto prepared = input ? normalise_lease_input(*input) : Result<LeaseInput>(fail(input.error()));
    if (!prepared) {
      std::fprintf(stderr, "%s\n", prepared.error().c_str());
      return 1;
    }
    inputs.push_back(std::move(*prepared));
  }

  const LeaseCalculationContext context = lease_calculation_context(company);
  bool sealed_all = true;
  const double sealing = milliseconds([&] {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      sealed_all = seal_lease_result("lease-" + std::to_string(i + 1), inputs[i], context).has_value() && sealed_all;
    }
  });
  Result<std::string> answer = fail(std::string());
  const double importing = milliseconds([&] { answer = import_leases(state, company.id, bytes); });
  if (!sealed_all || !answer) {
    std::fprintf(stderr, "failed: %s\n", answer ? "sealing" : answer.error().c_str());
    return 1;
  }
  const auto stored = load_lease_register();
  if (!stored) {
    std::fprintf(stderr, "the register does not read back: %s\n", stored.error().c_str());
    return 1;
  }

  // The import's one register write and its answer's readiness view, alone.
  std::size_t register_bytes = 0;
  const double register_write = milliseconds([&] {
    if (stored && save_lease_register(*stored)) register_bytes = fs::file_size(*lease_register_path());
  });
  std::size_t view_bytes = 0;
  const double view = milliseconds([&] {
    if (auto text = lease_register_view_reply(*stored, company)) view_bytes = text->size();
  });

  // The listing of the register kept between commands, its readiness kept
  // beside it since the import's answer.
  std::size_t kept_bytes = 0;
  const double kept_view = milliseconds([&] {
    if (auto text = get_leases(state)) kept_bytes = text->size();
  });

  const fs::path elsewhere = scratch / "events-alone";
  fs::create_directories(elsewhere);
  ::setenv("LOCALAPPDATA", elsewhere.c_str(), 1);
  if (!save_workspace_state(workspace)) return 1;
  CompanyState events_state(workspace);
  bool saved_all = true;
  const double events = milliseconds([&] {
    for (long r = 1; r <= rows; ++r) {
      saved_all = append_audit_event_and_save(events_state, AuditActionType::CreateLease, "lease-" + std::to_string(r),
                                              "Imported lease LEASE-" + std::to_string(r) +
                                                  " \xE2\x80\x94 liability 100000.00, ROU 90000.00 at 2026-06-30")
                      .has_value() &&
                  saved_all;
    }
  });
  if (!saved_all) return 1;
  std::printf("rows %ld, workbook %zu bytes, register %zu leases\n", rows, bytes.size(),
              stored ? stored->leases.size() : 0);
  std::printf("import_leases      %10.1f ms\n", importing);
  std::printf("seal_lease_result  %10.1f ms (the same inputs alone)\n", sealing);
  std::printf("ratio              %10.2f\n", importing / sealing);
  std::printf("register write     %10.1f ms (%zu bytes)\n", register_write, register_bytes);
  std::printf("readiness view    %10.1f ms (%zu bytes)\n", view, view_bytes);
  std::printf("kept listing       %10.1f ms (%zu bytes)\n", kept_view, kept_bytes);
  std::printf("events saved alone %10.1f ms (%ld audit events, the workspace written after each)\n", events, rows);
  fs::remove_all(scratch);
  return 0;
}
