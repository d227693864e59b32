/*
 * Makes the share step of document storage fail on demand. When the environment names a switch
 * file, a hook bound to that path is installed, and it stays installed whether or not the file
 * exists.
 */
#include "lib/share_fault.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::sample_planner {

namespace {
constexpr std::uint64_t switch_limit = 4096;
}

sample_planning::storage::testing::FaultHook share_fault_hook(std::filesystem::path switch_file) {
  return [switch_file = std::move(switch_file)](std::string_view step) -> std::optional<std::string> {
    if (step != "share") return std::nullopt;
    // Read on each share step, not once at installation, so creating or removing the file counts
    // from the next share on. A file that cannot be read means no fault.
    auto text = platform::read_regular_file(switch_file, switch_limit);
    if (!text) return std::nullopt;
    std::string reason(text::trim_white_space(*text));
    if (reason.empty()) reason = "Injected fault.";
    return reason;
  };
}

void install_share_fault_from_environment() {
  const std::optional<std::string> file = platform::env_text(share_fault_variable);
  // A variable set to empty text counts as unset.
  if (!file || file->empty()) return;
  sample_planning::storage::testing::set_fault_hook(share_fault_hook(*file));
}

}  // namespace ledvik::sample_planner
