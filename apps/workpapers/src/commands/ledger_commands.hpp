#pragma once
// The bodies of the paper's general-ledger commands:
//   read_paper_general_ledger   a general-ledger export read into postings,
//                               failing with {code, message}
//   read_cleaned_gl_text        the engagement's cleaned-ledger file as text,
//                               or null; failing with the sentence alone
//   reconcile_population_to_gl  the paper's accounts tied to that ledger;
//                               failing only when the papers root cannot be used

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

void read_paper_general_ledger_command(const platform::CommandCall& call);
void read_cleaned_gl_text_command(const platform::CommandCall& call);
void reconcile_population_to_gl_command(const platform::CommandCall& call);

}  // namespace ledvik::workpapers
