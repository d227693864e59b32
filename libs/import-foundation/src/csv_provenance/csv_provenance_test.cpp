/*
 * Runs the provenance check over a table of small occurrence lists and compares the outcome as
 * text, "ok" or the exact refusal. Cases start from the occurrence helper, which gives well-formed
 * records that do not overlap, and most then change a few fields to break one rule.
 */
#include "ledvik/import/csv_provenance/csv_provenance.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

// The sentences are repeated here because the checker's own constants are local to its file; a
// change of wording has to be made in both places.
constexpr const char* kOwner = "CSV provenance has a missing or conflicting source/record owner.";
constexpr const char* kOwnership =
    "CSV provenance changes, repeats or crosses original record/line ownership.";
constexpr const char* kOverlap = "CSV provenance overlaps original source lines or bytes.";

// Record n on its own line n, bytes 10n to 10n + 9.
core::SignedOccurrence occurrence(std::uint32_t record) {
  core::SignedOccurrence o;
  o.source.source_fingerprint = core::NativeFingerprint{"4aa3e4b34416e6c9"};
  o.source.source_digest =
      core::SourceDigest{core::DigestAlgorithm::Sha256,
                         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"};
  o.source.source_sheet = "ledger";
  o.source.source_row = record;
  o.source.csv_record =
      core::CsvRecordSource{record, record, record, 10ULL * record, 10ULL * record + 9};
  return o;
}

TEST(CsvProvenance, OwnershipAndOverlap) {
  using Occurrences = std::vector<core::SignedOccurrence>;
  struct Case {
    const char* what;
    // A function, so that the list can be built and then edited inside its own case.
    std::function<Occurrences()> occurrences;
    std::string message;
  };
  const Case cases[] = {
      {"no occurrences", [] { return Occurrences{}; }, "ok"},
      {"one record at the start",
       [] {
         Occurrences o{occurrence(1)};
         // A record of no length at byte 0 passes: its end may equal its start.
         o[0].source.csv_record = {1, 1, 1, 0, 0};
         return o;
       },
       "ok"},
      {"stored out of order",
       [] {
         // Passes because overlap is judged in record order, not in list order.
         return Occurrences{occurrence(3), occurrence(2)};
       },
       "ok"},
      {"a record over two lines",
       [] {
         Occurrences o{occurrence(2), occurrence(3)};
         o[0].source.csv_record.end_line = 3;  // record 2 on lines 2-3
         o[1].source.csv_record.start_line = 4;
         o[1].source.csv_record.end_line = 4;
         return o;
       },
       "ok"},
      // Owner.
      {"another digest",
       [] {
         Occurrences o{occurrence(2), occurrence(3)};
         o[1].source.source_digest.hex[0] = 'c';
         return o;
       },
       kOwner},
      {"another fingerprint",
       [] {
         Occurrences o{occurrence(2), occurrence(3)};
         o[1].source.source_fingerprint.hex = "4aa3e4b34416e6c8";
         return o;
       },
       kOwner},
      {"empty fingerprint",
       [] {
         Occurrences o{occurrence(2)};
         // A single occurrence always matches itself, so only the test for an empty value can
         // refuse this.
         o[0].source.source_fingerprint.hex.clear();
         return o;
       },
       kOwner},
      {"empty digest",
       [] {
         Occurrences o{occurrence(2)};
         o[0].source.source_digest.hex.clear();
         return o;
       },
       kOwner},
      // Record.
      {"record number 0",
       [] {
         // The row is 0 as well, so the two numbers agree and only the test for zero catches it.
         Occurrences o{occurrence(0)};
         return o;
       },
       kOwnership},
      {"record number differs from the row",
       [] {
         Occurrences o{occurrence(2)};
         o[0].source.source_row = 3;
         return o;
       },
       kOwnership},
      {"record 5 claimed twice",
       [] {
         // The two claims are not next to each other, so comparing neighbours in the list would
         // miss them.
         return Occurrences{occurrence(5), occurrence(4), occurrence(5)};
       },
       kOwnership},
      {"starts on a line before its number",
       [] {
         Occurrences o{occurrence(4)};
         o[0].source.csv_record.start_line = 3;
         return o;
       },
       kOwnership},
      {"ends before it starts (lines)",
       [] {
         Occurrences o{occurrence(4)};
         o[0].source.csv_record.start_line = 6;
         o[0].source.csv_record.end_line = 5;
         return o;
       },
       kOwnership},
      {"ends before it starts (bytes)",
       [] {
         Occurrences o{occurrence(4)};
         // Record 4 starts at byte 40, so 39 is one byte before its start.
         o[0].source.csv_record.end_byte = 39;
         return o;
       },
       kOwnership},
      // Overlap, in record order.
      {"shared line",
       [] {
         Occurrences o{occurrence(3), occurrence(2)};
         o[1].source.csv_record.end_line = 3;  // record 2 ends on the line record 3 starts
         return o;
       },
       kOverlap},
      {"shared byte",
       [] {
         Occurrences o{occurrence(2), occurrence(3)};
         o[0].source.csv_record.end_byte = 30;  // record 3 starts at byte 30
         return o;
       },
       kOverlap},
      {"later record on earlier bytes",
       [] {
         Occurrences o{occurrence(2), occurrence(3)};
         // Bytes 5 to 8 share nothing with record 2's 20 to 29, but a later record must also lie
         // after the earlier one.
         o[1].source.csv_record.start_byte = 5;
         o[1].source.csv_record.end_byte = 8;
         return o;
       },
       kOverlap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Occurrences occurrences = c.occurrences();
    auto r = check_csv_provenance(occurrences);
    // Success becomes "ok", so one comparison covers both outcomes and a failure prints the
    // message received.
    EXPECT_EQ(r ? std::string("ok") : r.error(), c.message);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
