#pragma once
// A switch for the browser journeys, which cannot fill a disk at the right
// moment: while the file named by LEDVIK_TEST_SHARE_FAULT exists, the write
// of the shared trial-balance file fails with the file's text as the
// system's reason (the engagement itself is still saved, and the share can
// be retried once the file is gone). Without the variable nothing is
// installed and every write goes ahead.
//
//   install_share_fault_from_environment();  // at start-up, before any command

#include <filesystem>
#include <string_view>

#include "ledvik/sample_planning/storage/document_storage.hpp"

namespace ledvik::sample_planner {

inline constexpr std::string_view share_fault_variable = "LEDVIK_TEST_SHARE_FAULT";

// The storage fault hook that fails the "share" step while `switch_file`
// exists, with its text trimmed (or "Injected fault." when that is empty).
[[nodiscard]] sample_planning::storage::testing::FaultHook share_fault_hook(std::filesystem::path switch_file);

// Installs share_fault_hook for the file the variable names, when it is set.
void install_share_fault_from_environment();

}  // namespace ledvik::sample_planner
