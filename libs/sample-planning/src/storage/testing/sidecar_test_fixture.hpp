#pragma once
// A folder holding an engagement document path and its ledger sidecar, with
// two sealed ledgers of one import and their stored bytes, for the storage
// tests.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "engagement/testing/sealed_ledger.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"

namespace ledvik::sample_planning {
// What a failed comparison shows.
inline void PrintTo(const ErrorRecord& error, std::ostream* out) { *out << error.code << ": " << error.message; }
}  // namespace ledvik::sample_planning

namespace ledvik::sample_planning::testing {

struct SidecarFolder {
  platform::testing::TempFolder root;
  std::filesystem::path folder;
  std::filesystem::path engagement;  // the engagement document's path (never written here)
  std::filesystem::path path;        // the sidecar
  engagement::EngagementLedger a = sealed_example_ledger("Version A.");
  engagement::EngagementLedger b = sealed_example_ledger("Version B.");
  engagement::EngagementLedgerRef reference;
  std::string a_bytes, b_bytes;  // the stored forms

  // `managed`: inside root/engagements, with an engagement.json.
  explicit SidecarFolder(bool managed = false) {
    folder = managed ? root.path() / "engagements" / "Acme-2025-02-28" : root.path() / "work";
    std::filesystem::create_directories(folder);
    folder = std::filesystem::canonical(folder);
    if (managed) {
      platform::testing::write_text(folder / "engagement.json", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
    }
    engagement = folder / "audit-engagement.json";
    path = folder / "ledger.json";
    reference.sidecar_file_name = "ledger.json";
    reference.ledger_fingerprint = a.accepted.full_import_fingerprint;
    a_bytes = stored(a);
    b_bytes = stored(b);
  }

  [[nodiscard]] std::string stored(const engagement::EngagementLedger& ledger) const {
    const std::filesystem::path scratch = root.path() / "scratch.json";
    if (!storage::store_engagement_ledger(scratch, ledger)) std::abort();
    std::string bytes = platform::testing::read_text(scratch);
    std::filesystem::remove(scratch);
    return bytes;
  }

  [[nodiscard]] Result<storage::OpenOutcome<engagement::EngagementLedger>, ErrorRecord> open() const {
    return storage::load_active_ledger(engagement, reference);
  }

  // A save as its callers make it: the locks, then the save.
  [[nodiscard]] Result<storage::SaveResult, ErrorRecord> save(const engagement::EngagementLedger& ledger) const {
    LEDVIK_TRY(storage::DocumentHold held, storage::hold_document(storage::ledger_document, path,
                                                                  storage::storage_busy_message, std::nullopt));
    return storage::save_engagement_ledger(held.registry(), path, ledger);
  }

  [[nodiscard]] std::string text(const std::string& name) const { return platform::testing::read_text(folder / name); }
  [[nodiscard]] bool has(const std::string& name) const { return std::filesystem::exists(folder / name); }
};

}  // namespace ledvik::sample_planning::testing
