#pragma once
// The trial-balance commands of a statement paper: inspecting a workbook's
// measures, reading the confirmed measures, and adopting the trial balance
// frozen with the paper's directed sample. None of them writes a file.
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

void inspect_trial_balance_measures_command(const platform::CommandCall& call);
void import_selected_trial_balance_command(const platform::CommandCall& call);
void import_trial_balance_command(const platform::CommandCall& call);
void adopt_trial_balance_if_present_command(const platform::CommandCall& call);

}  // namespace ledvik::workpapers
