#pragma once
// How the checklist screen shows a requirement's section and citation.
//
//   section_label("Employee benefits", ReportingFramework::Ifrs);         // "Employee benefits (IAS 19)"
//   short_citation("IAS 1, paragraphs 29 to 31", std::nullopt);           // "IAS 1 p29 to 31"
//   short_citation("IFRS for SMEs, Section 13", SmeEdition::Edition2025); // "IFRS for SMEs (2025) s13"
//
// Under full IFRS the two employee-benefit topics meet under one IAS 19
// heading and the two financial-instrument topics under one IFRS 9/IFRS 7
// heading; every other heading, and every heading under IFRS for SMEs, is
// shown as stored. Both are pure text functions that cannot fail.

#include <optional>
#include <string>
#include <string_view>

#include "paper/value_sets.hpp"

namespace ledvik::workpapers::disclosure {

// The heading a section or topic label is shown under on a paper of `framework`.
[[nodiscard]] std::string section_label(std::string_view label, ReportingFramework framework);

// The short form of a citation an auditor writes in a working paper, with the
// IFRS for SMEs edition (2015 when none is chosen yet) filled in.
[[nodiscard]] std::string short_citation(std::string_view citation, std::optional<SmeEdition> edition);

}  // namespace ledvik::workpapers::disclosure
