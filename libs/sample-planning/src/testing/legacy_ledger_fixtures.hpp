#pragma once
// A printed legacy ledger on disk and the import it proves: a bare BIFF4
// worksheet with Bank (1000) and Sales (4000), its alignment proof kept as
// the legacy-alignment population, the ledger tidy's interchange packet of
// its postings and the import the sample planner makes of that packet.
//
//   testing::LegacyLedger legacy;                 // written to a fresh folder
//   ImportResult import = legacy.import();        // carries the population
//   legacy.rewrite_cell(...);                     // the original source changed

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/import/legacy/biff4_reader.hpp"
#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"

namespace ledvik::sample_planning::testing {

// Bank: opening 100, a debit of 50 and a credit of 30. Sales, credit
// balance: opening 500, credits of 200 and 80 around debits of 40 and 25.
inline std::vector<std::vector<import::testing::At>> legacy_ledger_rows(double first_sale = 200.0) {
  using namespace import::testing::rows;
  constexpr std::nullopt_t none = std::nullopt;
  const double after_sale = 500.0 + first_sale;
  return {page_control(1, 1),
          header(),
          account_type("Assets"),
          opening("1000 (Bank)", 100.0),
          posting("01/03/2024", "INV1", "Deposit", 50.0, none, 150),
          posting("15/03/2024", "PAY1", "Payment", none, 30.0, 120),
          closing(120.0),
          blank(),
          opening("4000 (Sales)", none, 500.0),
          posting("02/03/2024", "S1", "Sale one", none, first_sale, after_sale),
          posting("05/03/2024", "R1", "Return one", 40.0, none, after_sale - 40),
          posting("09/03/2024", "R2", "Return two", 25.0, none, after_sale - 65),
          posting("20/03/2024", "S2", "Sale two", none, 80.0, after_sale + 15),
          closing(none, after_sale + 15)};
}

inline std::vector<std::uint8_t> legacy_ledger_bytes(double first_sale = 200.0) {
  return import::testing::biff4_sheet(import::testing::sheet(legacy_ledger_rows(first_sale)));
}

struct LegacyLedger {
  platform::testing::TempFolder folder;
  std::filesystem::path path = folder / "ledger.xls";
  core::LegacyPopulation population;

  LegacyLedger() {
    const std::vector<std::uint8_t> bytes = legacy_ledger_bytes();
    write(bytes);
    population.version = 1;
    population.source_path = path.string();
    population.source_identity.native_fingerprint = core::native_source_fingerprint(bytes);
    population.source_identity.source_digest.hex = core::source_sha256_hex(bytes).value();
    auto proof = import::prove_raw_biff4_source(bytes);
    EXPECT_TRUE(proof.has_value()) << (proof ? "" : import::legacy_refusal_message(proof.error()));
    if (proof) population.proof = *proof;
  }

  void write(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The ledger tidy's packet of the proved postings, in proof order.
  [[nodiscard]] core::interchange::InterchangeFile packet() const {
    namespace interchange = core::interchange;
    interchange::InterchangeFile file;
    file.version = std::string(interchange::version_legacy_alignment);
    file.legacy_alignment_population = population;
    Decimal debits(0);
    Decimal credits(0);
    for (const core::BlockProof& block : population.proof.blocks) {
      for (const core::PostingProof& posting : block.postings) {
        interchange::GeneralLedgerRecord r;
        r.account_code = block.account_code;
        r.account_name = block.account_name;
        r.date = posting.date;
        r.reference = posting.reference;
        r.description = posting.description;
        const Decimal debit = posting.debit ? *Decimal::parse(*posting.debit) : Decimal(0);
        const Decimal credit = posting.credit ? *Decimal::parse(*posting.credit) : Decimal(0);
        r.signed_amount = debit.checked_sub(credit).value().to_text();
        r.debit_as_shown = posting.debit.value_or("");
        r.credit_as_shown = posting.credit.value_or("");
        auto& id = r.source_row_identity;
        id.workbook_fingerprint = population.source_identity.native_fingerprint;
        id.sheet_name = "Legacy worksheet";
        id.original_row_number = posting.row;
        id.normalized_row_id = interchange::normalized_row_id(id.workbook_fingerprint, id.sheet_name, posting.row);
        file.records.push_back(std::move(r));
        debits = debits.checked_add(debit).value();
        credits = credits.checked_add(credit).value();
      }
    }
    file.summary.interchange_version = file.version;
    file.summary.accounts = population.proof.blocks.size();
    file.summary.transactions = file.records.size();
    file.summary.debit_total = debits.to_text();
    file.summary.credit_total = credits.to_text();
    file.summary.balanced = debits == credits;
    return file;
  }

  // The packet imported as the sample planner imports a chosen interchange.
  [[nodiscard]] ImportResult import() const {
    auto imported = storage::ledger_rows_from_interchange(packet(), "cleaned-gl.interchange.json",
                                                         std::string(64, 'a'));
    EXPECT_TRUE(imported.has_value()) << (imported ? "" : imported.error());
    return imported ? *imported : ImportResult{};
  }
};

}  // namespace ledvik::sample_planning::testing
