// What a ledger's rows cost the heap as each holder keeps them: the imported
// rows, a section's slice of half the accounts, and the line units of its
// debits and credits built from the slice. Heap bytes in use (mallinfo2)
// after each holder is made, per row of the ledger.
//
//   build/bin/row_holding_bench [rows]
//   build/bin/row_holding_bench <ledger sidecar> [account code prefix]
//   build/bin/row_holding_bench <engagement file>
//
// Given a sidecar (a kept journey folder's client/audit-engagement.<digest>
// .ledger.json, copied), the rows are its ledger as the planner loads it,
// the section is the accounts whose codes begin with the prefix ("4" by
// default), and the resident size is shown beside the heap. Given an
// engagement file (a kept folder's client/audit-engagement.json, copied),
// what its decoded engagement holds, as the planner's opening reads it.

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/import/trust/section_slice.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "testing/generated_import.hpp"

namespace {

using namespace ledvik::sample_planning;

// The generated ledger's row, every fifth a credit.
ImportedRow holding_row(std::uint32_t n) {
  ImportedRow row = testing::make_row(n);
  if (n % 5 == 1) {
    const std::string amount = row.normalized.amount->absolute;
    row.normalized.amount = NormalizedAmount{SignConvention::DebitPositive, "-" + amount, amount, "0", amount};
  }
  return row;
}

// Accounts 1000 to 1024, half of the generated ledger's fifty.
std::set<std::string> half_of_the_accounts() {
  std::set<std::string> codes;
  for (int code = 1000; code < 1025; ++code) codes.insert(std::to_string(code));
  return codes;
}

double in_use_mib() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
}

double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  unsigned long long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

bool names_a_file(const char* argument) {
  return argument != nullptr && std::strspn(argument, "0123456789") != std::strlen(argument);
}

bool names_an_engagement(const char* argument) {
  const std::string_view name(argument);
  return names_a_file(argument) && !name.ends_with(".ledger.json");
}

// The heap and resident size an engagement file's decoded engagement holds.
int hold_engagement(const char* path) {
  const double start = in_use_mib();
  const double resident_at_start = resident_mib();
  auto read = engagement::read_engagement_quickly(
      path, [](const project::AuditProject&) { return std::vector<ValidationIssue>{}; });
  if (!read) {
    std::printf("the quick reading does not take %s\n", path);
    return 1;
  }
  read->second.clear();
  malloc_trim(0);
  std::printf("engagement held: heap %.1f MiB, resident above the start %.1f MiB\n", in_use_mib() - start,
              resident_mib() - resident_at_start);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && names_an_engagement(argv[1])) return hold_engagement(argv[1]);
  const bool from_sidecar = argc > 1 && names_a_file(argv[1]);
  std::uint32_t count = argc > 1 && !from_sidecar ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
  const double start = in_use_mib();
  const double resident_at_start = resident_mib();
  ImportResult import;
  std::set<std::string> section;
  if (from_sidecar) {
    auto loaded = engagement::load_engagement_ledger_file(argv[1]);
    if (!loaded) {
      std::printf("load refused: %s\n", loaded.error().c_str());
      return 1;
    }
    import = std::move(loaded->ledger.accepted.import);
    const std::string prefix = argc > 2 ? argv[2] : "4";
    for (const ImportedRow& row : import.rows.get()) {
      if (row.normalized.account_code && row.normalized.account_code->starts_with(prefix)) {
        section.insert(*row.normalized.account_code);
      }
    }
    count = static_cast<std::uint32_t>(import.rows->size());
  } else {
    import.workbook_fingerprint = std::string(64, 'a');
    import.sheet_name = "GL";
    import.header_row = 1;
    import.mapping_fingerprint = std::string(64, 'c');
    std::vector<ImportedRow> rows;
    rows.reserve(count);
    for (std::uint32_t n = 0; n < count; ++n) rows.push_back(holding_row(n));
    import.rows = SharedRows(std::move(rows));
    section = half_of_the_accounts();
  }
  malloc_trim(0);
  const double with_rows = in_use_mib();
  const double resident_with_rows = resident_mib();
  auto slice = slice_import_to_codes(import, section);
  if (!slice) return 1;
  const double with_slice = in_use_mib();
  std::vector<PopulationResult> sides;
  for (SignScope scope : {SignScope::Debits, SignScope::Credits}) {
    PopulationDefinition definition;
    definition.sampling_unit = SamplingUnitKind::Line;
    definition.sign_scope = scope;
    definition.control_total = ControlTotalUnavailable{};
    auto built = build_population(*slice, definition);
    if (!built) {
      std::printf("build refused: %s\n", built.error().message.c_str());
      return 1;
    }
    sides.push_back(std::move(*built));
  }
  const double with_units = in_use_mib();
  malloc_trim(0);
  const double resident_with_units = resident_mib();
  const double per = 1048576.0 / count;
  std::printf("%u rows: heap in use, MiB (bytes per ledger row)\n", count);
  std::printf("  imported rows   %8.1f (%6.0f)\n", with_rows - start, (with_rows - start) * per);
  std::printf("  section slice   %8.1f (%6.0f)\n", with_slice - with_rows, (with_slice - with_rows) * per);
  std::printf("  both sides      %8.1f (%6.0f)\n", with_units - with_slice, (with_units - with_slice) * per);
  std::printf("  resident above the start, MiB: with the rows %.1f, with the slice and both sides %.1f\n",
              resident_with_rows - resident_at_start, resident_with_units - resident_at_start);
  std::printf("  section: %zu accounts, %zu rows\n", section.size(), slice->rows->size());
  std::printf("  sizeof: row %zu, line %zu, unit %zu\n", sizeof(ImportedRow), sizeof(PopulationLine),
              sizeof(PopulationUnit));
  return 0;
}
