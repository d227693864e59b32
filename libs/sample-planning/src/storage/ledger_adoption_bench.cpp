// Adopting the ledger tidy's interchange as the engagement ledger, against
// reading the same packet and importing its sheet alone. The packet is a
// typed (amount-basis) ledger of 300,000 postings by default, beside an
// engagement saved in a managed engagement folder. In one run, each step in
// its own forked child (best of three, peak resident memory the step added):
//   read + import   the file read, the packet read and checked, laid out as
//                   the "GL" sheet and imported (the baseline)
//   adoption        the automatic road: the preparation under the locks, the
//                   interchange read, the packet read and checked, its rows
//                   imported and completed from the postings, the ledger
//                   accepted and fingerprinted ("seal"), the sidecar written
//                   and the engagement saved with its reference ("save"); the
//                   import and completion of the rows alone is "rows"
// and the ratio adoption / (read + import).
//
//   build/bin/ledger_adoption_bench [postings] [copy]
//
// With `copy`, the last adoption's sidecar is copied there (to compare the
// bytes two builds write).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engagement/engagement_fixture.hpp"
#include "interchange_import/testing/packet_fixtures.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/ledger_reading/interchange_sheet.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"
#include "testing/step_measure.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::sample_planning;
using testing::Measure;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

Measure best_of_three(const std::function<void()>& prepare, const std::function<std::string()>& work) {
  Measure best;
  for (int i = 0; i < 3; ++i) {
    std::string note;
    const Measure m = testing::measure(prepare, [&] { note = work(); }, [&] { return note; });
    if (i == 0 || m.seconds < best.seconds) {
      best.seconds = m.seconds;
      std::snprintf(best.note, sizeof best.note, "%s", m.note);
    }
    if (i == 0 || m.peak_mib > best.peak_mib) best.peak_mib = m.peak_mib;
  }
  return best;
}

void print(const char* name, const Measure& m) {
  std::printf("%-14s %8.3f s  peak +%7.1f MiB  %s\n", name, m.seconds, m.peak_mib, m.note);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t postings = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 300000;
  const fs::path root = fs::temp_directory_path() / ("ledvik-adoption-bench-" + std::to_string(::getpid()));
  const fs::path folder = root / "engagements" / "Acme-2025-02-28";
  fs::create_directories(folder);
  write_text(folder / "engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
  const fs::path path = fs::canonical(folder) / "audit-engagement.json";
  const fs::path packet_path = path.parent_path() / std::string(storage::tidy_interchange_name);
  const fs::path workbook = path.parent_path() / std::string(storage::tidy_workbook_name);

  const engagement::Engagement engagement = *storage::new_engagement("E1", engagement::testing::details());
  {
    auto held = storage::hold_document(storage::engagement_document, path, storage::storage_busy_message,
                                       storage::engagement_identity(engagement));
    if (!held || !storage::save_engagement_document(held->registry(), path, engagement, engagement::testing::sound)) {
      return 1;
    }
  }
  const std::string engagement_bytes = *platform::read_regular_file(path, 1ull << 30);
  const auto packet = interchange_import::testing::ledger_packet(core::interchange::version_amount_basis, postings);
  write_text(packet_path, *core::interchange::write_interchange_packet(packet));
  std::printf("postings %u; interchange %ju bytes\n", postings, static_cast<std::uintmax_t>(fs::file_size(packet_path)));

  const Measure baseline = best_of_three([] {}, [&] {
    auto bytes = platform::read_regular_file(packet_path, interchange_import::max_interchange_bytes);
    auto read = interchange_import::read_interchange_file(*bytes);
    if (!read) return std::string("FAILED: ") + read.error().substr(0, 60);
    const auto role = interchange_import::verify_interchange_provenance(*read).value_or(
        interchange_import::SourceDateRole::Transaction);
    auto sheet = ledger_reading::interchange_ledger_sheet(*read, std::string(storage::tidy_interchange_name),
                                                          *core::source_sha256_hex(*bytes));
    ImportRunInput input;
    input.file_name = sheet->file_name;
    input.workbook_fingerprint = sheet->workbook_fingerprint;
    input.sheet_name = sheet->sheet_name;
    input.header_row = 1;
    input.sheet_width = sheet->column_count;
    input.scanned_rows = sheet->rows;
    input.mapping = ledger_reading::interchange_column_mapping(role);
    input.conventions = ledger_reading::interchange_import_conventions(role);
    input.from_interchange = true;
    auto import = run_ledger_import(input);
    return import ? std::to_string(import->rows->size()) + " rows" : std::string("FAILED");
  });

  // Each adoption starts from the engagement without a ledger and no sidecar.
  const auto reset = [&] {
    write_text(path, engagement_bytes);
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
      if (entry.path().filename().string().ends_with(".ledger.json")) fs::remove(entry.path());
    }
  };
  const Measure adoption = best_of_three(reset, [&]() -> std::string {
    auto prepared = storage::prepare_ledger_adoption(path, engagement, workbook, engagement::testing::sound);
    if (!prepared) return "FAILED: " + prepared.error().message.substr(0, 60);
    auto bytes = storage::read_tidy_interchange(*prepared, packet_path);
    if (!bytes) return "FAILED: " + bytes.error().message.substr(0, 60);
    const std::string digest = *core::source_sha256_hex(*bytes);
    auto read = interchange_import::read_checked_interchange(*bytes);
    if (!read) return "FAILED: " + read.error().substr(0, 60);
    const auto converting = Clock::now();
    auto import = storage::ledger_rows_from_interchange(*read, storage::tidy_interchange_name, digest);
    if (!import) return "FAILED: " + import.error().substr(0, 60);
    const double rows = since(converting);
    const auto sealing = Clock::now();
    auto ledger = storage::build_engagement_ledger("E1", *import, storage::interchange_read_disclosure(*read), "Ana",
                                                   engagement::testing::at("2025-03-01T09:00:00Z"));
    if (!ledger) return "FAILED: " + ledger.error().message.substr(0, 60);
    const double seal = since(sealing);
    const auto saving = Clock::now();
    auto sealed = storage::seal_and_attach_ledger(*prepared, *ledger, engagement::testing::sound);
    if (!sealed) return "FAILED: " + sealed.error().message.substr(0, 60);
    char note[80];
    std::snprintf(note, sizeof note, "%u rows; rows %.3f s, seal %.3f s, save %.3f s", sealed->reference.row_count,
                  rows, seal, since(saving));
    return note;
  });

  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    if (entry.path().filename().string().ends_with(".ledger.json")) {
      std::printf("sidecar %ju bytes\n", static_cast<std::uintmax_t>(entry.file_size()));
      if (argc > 2) fs::copy_file(entry.path(), argv[2], fs::copy_options::overwrite_existing);
    }
  }
  print("read + import", baseline);
  print("adoption", adoption);
  std::printf("adoption / (read + import)   %.2f (reach 1.5)\n", adoption.seconds / baseline.seconds);
  fs::remove_all(root);
  fs::remove(fs::path(root.string() + ".audit-store.lock"));  // the store lock the engagement locks leave beside the root
  return 0;
}
