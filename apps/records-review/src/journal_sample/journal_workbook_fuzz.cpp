// Fuzzes the journal workbook import on arbitrary bytes, small journal
// workbooks as seeds. A refusal is the one workbook refusal; every journal
// it gives has lines, an id of its document number, and lines of one
// posting date and document number.
#include <cstddef>
#include <cstdint>
#include <span>

#include "journal_sample/journal_workbook.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::records_review;
  const auto buckets = import_journal_workbook(std::span<const std::uint8_t>(data, size));
  if (!buckets) {
    if (buckets.error().code != "WORKBOOK_READ_FAILED") __builtin_trap();
    return 0;
  }
  for (const JournalBucket& bucket : *buckets) {
    for (const Journal& journal : bucket.journals) {
      if (journal.lines.empty() || !journal.id.starts_with(journal.document_no + "-")) __builtin_trap();
      for (const JournalLine& line : journal.lines) {
        if (line.document_no != journal.document_no || line.posting_date != journal.posting_date) __builtin_trap();
      }
    }
  }
  return 0;
}
