#pragma once
// The five texts that describe a selected line wherever it is shown.
//
//   currency         the line's currency, else "Source currency"
//   account          account code, else account name
//   reference        document number, else journal number
//   transactionDate  the transaction date, else posting, else document date
//   description      the description
//   selectionMethod  always absent: the caller fills it
//
// Texts are copied exactly as held; a held empty text wins over a fallback.

#include <optional>
#include <string>

#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning {

struct UnitEvidenceTexts {
  std::string currency;
  std::optional<std::string> account;
  std::optional<std::string> reference;
  std::optional<std::string> transaction_date;
  std::optional<std::string> description;
  std::optional<std::string> selection_method;
  friend bool operator==(const UnitEvidenceTexts&, const UnitEvidenceTexts&) = default;
};

[[nodiscard]] UnitEvidenceTexts unit_evidence_text(const NormalizedFields& fields);

}  // namespace ledvik::sample_planning
