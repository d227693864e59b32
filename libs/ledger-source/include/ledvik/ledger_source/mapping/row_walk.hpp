#pragma once
// The row walk: every row of the headed sheet and of each continuation
// sheet, in order, classified under the current account section, with the
// rules that need more than one row: wrapped descriptions merged into their
// posting, blocked balance and total lines re-read as literal controls bound
// to their account frame, an account name over an opening balance that forms
// no supported section blocked, CSV records attached and the user's
// decisions applied.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/sheet_choice.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "ledvik/ledger_source/signed_source/signed_source.hpp"

namespace ledvik::ledger_source {

inline constexpr std::string_view kUnsupportedSectionReason =
    "This account-name/opening sequence does not establish a supported section. Review the source; following "
    "rows cannot inherit the previous account.";
inline constexpr std::string_view kFramedBalanceNote =
    "Literal balance control bound to its source account frame. Agreement is checked separately.";
inline constexpr std::string_view kLiteralAccountNote =
    "Literal account control. Agreement is checked separately from its structural disposition.";
inline constexpr std::string_view kAccountSectionScopePrefix = "account section: rows ";

// One row that carries an account code. The walk's list holds the codes and
// names in the order they were first read; a row that only repeats an entry
// listed just before it may have none of its own.
struct AccountListEntry {
  std::string code;
  std::string name;
  std::uint32_t row = 0;
  bool synthesised = false;
};

// A kept row that may lack an account name of its own.
struct NamelessCandidate {
  std::string sheet;
  std::uint32_t row = 0;
  std::string section_name;
};

using OverrideMap = std::map<std::uint32_t, RowFate>;

struct WalkInputs {
  const OpenedSource& source;
  const LayoutMapping& mapping;  // with the inferred date order
  const SourceSheet& headed;
  const std::vector<WalkPart>& parts;
  const OverrideMap& overrides;
  const SignedOccurrenceIndex* signed_occurrences = nullptr;
  const SignedReviewMap* review_map = nullptr;
  bool roles_unique = true;
  bool width_ok = true;
};

struct WalkResult {
  std::vector<ClassifiedRow> rows;
  std::vector<AccountListEntry> accounts;
  std::vector<NamelessCandidate> nameless;
};

[[nodiscard]] WalkResult walk_rows(const WalkInputs& inputs);

// The fate overrides as an ordered map; the later of two entries for one row wins.
[[nodiscard]] OverrideMap gather_overrides(const std::vector<FateOverride>& overrides);

}  // namespace ledvik::ledger_source
