// The ledger tidy's interchange that an adoption reads may hold any bytes.
// A packet that reads must give ledger rows or a plain refusal, never a
// crash, and rows that keep their promises: one per posting, each bound to
// the posting it was laid out from, and a summary that counts them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"

namespace sp = ledvik::sample_planning;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto packet = sp::interchange_import::read_interchange_file(bytes);
  if (!packet) return 0;
  auto import = sp::storage::ledger_rows_from_interchange(*packet, sp::storage::tidy_interchange_name,
                                                          std::string(64, 'a'));
  if (!import) return 0;
  const auto& rows = import->rows.get();
  if (rows.size() != packet->records.size()) std::abort();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].normalized.source_row_identity != packet->records[i].source_row_identity) std::abort();
  }
  if (import->summary != sp::summarize_import_rows(rows)) std::abort();
  return 0;
}
