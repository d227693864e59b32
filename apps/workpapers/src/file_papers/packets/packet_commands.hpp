#pragma once
// The bodies of the packet commands: file_paper_store_trial_balance,
// file_paper_store_bank_recon, file_paper_store_bank_activity,
// borrowings_handoff_save and borrowings_handoff_open. Each resolves the
// papers root, takes the launch client and year end, works on the blocking
// pool and answers null (or the stored hand-off) or the message text alone.

#include <string_view>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

// True when `name` is one of the packet commands, which then answered `call`.
bool run_packet_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers
