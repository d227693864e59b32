#pragma once
// The statement paper's sample commands: importing a hand-made sample
// template. Nothing is written.
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

void import_sample_template_command(const platform::CommandCall& call);

}  // namespace ledvik::workpapers
