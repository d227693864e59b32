#pragma once
// The statement paper's sample commands: adopting the planner's audit
// sample from a pick (which stores the packet in its engagement folder) or
// from the engagement folder, and importing a hand-made sample template
// (nothing is written).
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

void adopt_audit_sample_command(const platform::CommandCall& call);
void adopt_audit_sample_if_present_command(const platform::CommandCall& call);
void import_sample_template_command(const platform::CommandCall& call);

}  // namespace ledvik::workpapers
