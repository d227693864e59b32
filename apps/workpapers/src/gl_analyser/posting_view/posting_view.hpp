#pragma once
// Everything the GL analyser says about one posting: the posting, its other
// side, whether it was reversed (in full, line by line or in part), whether
// it reverses an earlier posting, where it was posted again, and the facts
// the journal-risk list works from.
//
//   std::optional<AnalyserTransaction> view = build_posting_view(*ledger, "p12");
//   if (!view) ...  // no such posting
//
// A reversal counts as found only when the later postings are linked to this
// one by their texts (reference, description, reversal words); postings that
// merely carry the same amount on the other side are listed as possible,
// nearest date first, and not chosen.

#include <optional>
#include <string>
#include <string_view>

#include "gl_analyser/analysed_ledger/analysed_ledger.hpp"
#include "paper/analyser_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view unknown_posting_message = "That posting is not in the ledger that is open.";

// The most possible reversals a view lists.
inline constexpr std::size_t max_possible_reversals = 5;

[[nodiscard]] std::optional<AnalyserTransaction> build_posting_view(const AnalysedLedger& ledger,
                                                            std::string_view posting_id);

// The most frequent trimmed non-empty source type among the account's
// postings (ties go to the one met first); empty when none has a source.
[[nodiscard]] std::string usual_source(const AnalysedLedger& ledger, std::string_view account_key);

// ---- Text links ------------------------------------------------------------------

// A text's words hold "rev", "reversal", "reverse", "reversing",
// "terugskrywing", "omkering" or "teenboeking".
[[nodiscard]] bool holds_reversal_word(std::string_view text);
// INV-88 and "Reversal of INV-88" are linked; INV-88 and "INV-88 credit" are not.
[[nodiscard]] bool references_linked(std::string_view a, std::string_view b);
// The later posting's texts point at the earlier one.
[[nodiscard]] bool texts_linked(const AnalysedPosting& later, const AnalysedPosting& earlier);

}  // namespace ledvik::workpapers
