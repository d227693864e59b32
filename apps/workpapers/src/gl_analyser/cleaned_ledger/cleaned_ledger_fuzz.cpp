// Fuzzes the cleaned-ledger reader and what is built on it: whatever the
// bytes, the reader accepts or refuses them, and an accepted file is
// analysed and every posting's view (of the first 64) built without fault,
// as are the views of its first accounts, searches made from its own texts
// and the reference look-up of its first record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gl_analyser/accounts/account_view.hpp"
#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"
#include "gl_analyser/entry_lookup/gl_entry_lookup.hpp"
#include "gl_analyser/posting_view/posting_view.hpp"
#include "gl_analyser/search/posting_search.hpp"
#include "ledvik/core/text/unicode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::workpapers;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto file = decode_cleaned_ledger(bytes);
  if (!file) return 0;
  const AnalysedLedger ledger = analyse_ledger("00", ledger_facts(*file), loaded_postings(*file));
  for (std::size_t n = 0; n < ledger.postings.size() && n < 64; ++n) {
    if (!build_posting_view(ledger, ledger.postings[n].posting_id)) __builtin_trap();
  }
  for (std::size_t n = 0; n < ledger.postings.size() && n < 8; ++n) {
    const AnalysedPosting& p = ledger.postings[n];
    // Only totals too large to add may refuse an account that is there.
    auto view = account_view(ledger, p.account_code);
    if (!view && view.error() == unknown_account_message) __builtin_trap();
    for (const std::string& query : {p.description, p.reference + " " + p.date, p.date + ".." + p.date}) {
      const SearchPage page = search_postings(ledger, query, 2, 3);
      if (page.hits.size() > 3) __builtin_trap();
    }
  }
  if (!file->records.empty() && file->records.front().reference) {
    const std::string_view reference = ledvik::text::trim_white_space(*file->records.front().reference);
    if (!reference.empty() && analyse_gl_entry_in(*file, ledger, reference).legs.empty()) __builtin_trap();
  }
  return 0;
}
