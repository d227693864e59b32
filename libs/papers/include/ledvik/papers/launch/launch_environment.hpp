#pragma once
// The variables an audit program is started with by the engagement set-up
// program: where the papers are, which engagement to open and, for the
// workpapers program, which paper.
//
//   build_launch_environment("/home/ana/Documents/Ledvik", " Acme Ltd ", "2025-02-28", "revenue")
//   // LEDVIK_PAPERS_ROOT=/home/ana/Documents/Ledvik
//   // LEDVIK_ENGAGEMENT_CLIENT=Acme Ltd
//   // LEDVIK_ENGAGEMENT_YEAR_END=2025-02-28
//   // LEDVIK_STATEMENT_KIND=revenue
//
// The launcher applies the pairs over a copy of its own environment, so each
// replaces an inherited variable of the same name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ledvik::papers {

inline constexpr std::string_view statement_kind_variable = "LEDVIK_STATEMENT_KIND";

using LaunchEnvironment = std::vector<std::pair<std::string, std::string>>;

// In order: LEDVIK_PAPERS_ROOT always; LEDVIK_ENGAGEMENT_CLIENT and
// LEDVIK_ENGAGEMENT_YEAR_END, trimmed, only when both are non-blank;
// LEDVIK_STATEMENT_KIND, trimmed, when a non-blank paper kind is given.
// Touches nothing.
[[nodiscard]] LaunchEnvironment build_launch_environment(
    const std::filesystem::path& papers_root, std::string_view client_name,
    std::string_view year_end, std::optional<std::string_view> paper_kind);

}  // namespace ledvik::papers
