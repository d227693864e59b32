#pragma once
// Test helpers: the sample legacy ledger in a scratch folder of its own, its
// proved population and a one-sided legacy sample packet drawn from it.

#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "sample_packets/signed_test_fixture.hpp"

namespace ledvik::import::testing {

struct LegacyScratch {
  ScratchFolder folder;
};

// The ledger as ledger.xls in its own scratch folder (made first, removed last).
struct LegacyLedger : LegacyScratch, LegacyLedgerFile {
  LegacyLedger() : LegacyLedgerFile(folder.path() / "ledger.xls") {}
};

}  // namespace ledvik::import::testing
