#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/import/legacy/biff4_reader.hpp"
#include "ledvik/import/testing/legacy_test_sheets.hpp"

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

using Bytes = std::vector<std::uint8_t>;

core::LegacyPopulation population_of(const Bytes& bytes) {
  core::LegacyPopulation population;
  population.version = 1;
  population.source_path = "/clients/acme/2024/ledger.xls";
  population.source_identity.native_fingerprint = core::native_source_fingerprint(bytes);
  population.source_identity.source_digest.hex = core::source_sha256_hex(bytes).value();
  auto proof = prove_raw_biff4_source(bytes);
  if (proof) population.proof = *proof;
  return population;
}

TEST(LegacyReproof, StandsOnTheUnchangedFileAfterStorage) {
  const Bytes bytes = testing::biff4_sheet(testing::sample_ledger_cells());
  const core::LegacyPopulation population = population_of(bytes);
  ASSERT_EQ(population.proof.blocks.size(), 1u);
  EXPECT_TRUE(reprove_legacy_population(population, bytes).has_value());

  // What is stored and read back still stands.
  const auto stored =
      core::read_legacy_population_from_value(core::legacy_population_to_value(population));
  ASSERT_TRUE(stored.has_value()) << stored.error();
  const auto again = reprove_legacy_population(*stored, bytes);
  EXPECT_TRUE(again.has_value()) << again.error();
}

TEST(LegacyReproof, RefusesAChangedSourceOrProof) {
  const Bytes bytes = testing::biff4_sheet(testing::sample_ledger_cells());
  auto unexplained = testing::sample_ledger_cells();
  unexplained.push_back(testing::text_cell(8, 0, "unexplained"));
  const Bytes unprovable = testing::biff4_sheet(unexplained);
  Bytes formula = bytes;
  formula[formula.size() - 4] = 0x06;  // the EOF record becomes a formula
  formula[formula.size() - 3] = 0x04;

  struct Case {
    const char* name;
    Bytes file;
    std::function<void(core::LegacyPopulation&)> change;  // applied to the file's own population
    const char* message;
  };
  const char* identity = "Legacy alignment original source identity changed.";
  const char* differs = "Legacy alignment evidence differs from the original source proof.";
  const std::vector<Case> cases = {
      {"record version 2", bytes, [](core::LegacyPopulation& p) { p.version = 2; }, identity},
      {"another file's fingerprint", bytes,
       [&](core::LegacyPopulation& p) {
         p.source_identity.native_fingerprint = core::native_source_fingerprint(unprovable);
       },
       identity},
      {"another file's digest", bytes,
       [&](core::LegacyPopulation& p) {
         p.source_identity.source_digest.hex = core::source_sha256_hex(unprovable).value();
       },
       identity},
      {"digest stored in upper case", bytes,
       [](core::LegacyPopulation& p) {
         std::string& hex = p.source_identity.source_digest.hex;
         std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) {
           return static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
         });
       },
       identity},
      {"sheet no longer proves", unprovable, [](core::LegacyPopulation&) {},
       "Legacy source proof refused at row 8: unexplained source row"},
      {"file no longer reads", formula, [](core::LegacyPopulation&) {},
       "Legacy source proof refused at row 0: unsupported literal source"},
      {"amount stored with its trailing zero", bytes,
       [](core::LegacyPopulation& p) { p.proof.blocks[0].postings[0].debit = "50.0"; }, differs},
      {"orientation flipped", bytes,
       [](core::LegacyPopulation& p) { p.proof.blocks[0].displayed_running_orientation = -1; },
       differs},
      {"furniture row dropped", bytes,
       [](core::LegacyPopulation& p) { p.proof.furniture_rows.pop_back(); }, differs},
      {"no blocks kept", bytes, [](core::LegacyPopulation& p) { p.proof.blocks.clear(); }, differs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::LegacyPopulation population = population_of(c.file);
    if (population.proof.blocks.empty()) population.proof = population_of(bytes).proof;
    c.change(population);
    const auto result = reprove_legacy_population(population, c.file);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
