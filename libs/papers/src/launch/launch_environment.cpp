/*
 * Builds the ordered name and value pairs that carry the papers root, the engagement and the paper
 * kind to a launched program. The root is always present and first, while the rest depend on what
 * is left after trimming.
 */
#include "ledvik/papers/launch/launch_environment.hpp"

#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::papers {

LaunchEnvironment build_launch_environment(const std::filesystem::path& papers_root,
                                           std::string_view client_name,
                                           std::string_view year_end,
                                           std::optional<std::string_view> paper_kind) {
  LaunchEnvironment out;
  out.emplace_back(std::string(papers_root_variable), path_text(papers_root));
  const std::string_view client = text::trim_white_space(client_name);
  const std::string_view year = text::trim_white_space(year_end);
  // Client and year end travel as a pair or not at all: "Acme" with a blank year end adds neither.
  if (!client.empty() && !year.empty()) {
    out.emplace_back(std::string(core::engagement_client_variable), std::string(client));
    out.emplace_back(std::string(core::engagement_year_end_variable), std::string(year));
  }
  // Independent of the engagement, so a kind is still passed when the client is blank.
  if (paper_kind) {
    const std::string_view kind = text::trim_white_space(*paper_kind);
    if (!kind.empty()) out.emplace_back(std::string(statement_kind_variable), std::string(kind));
  }
  return out;
}

}  // namespace ledvik::papers
