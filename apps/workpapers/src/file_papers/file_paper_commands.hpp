#pragma once
// The bodies of the file-paper commands: the open and save of each of the four
// kinds (cash_paper_open/_save, capital_paper_open/_save,
// borrowings_paper_open/_save, and file_paper_open/_save for the analytical
// review), file_paper_trial_balance and file_paper_shared_state. Each takes
// the papers root, the launch client and year end first, works on the
// blocking pool and answers its record or the message text alone.

#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "paper/file_paper.hpp"

namespace ledvik::workpapers {

// The opening as the open commands answer it, keys in order.
[[nodiscard]] Result<std::string> file_paper_opening_json(const FilePaperOpening& opening);

// True when `name` is one of the file-paper commands, which then answered `call`.
bool run_file_paper_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers
