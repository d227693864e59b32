#pragma once
// Command arguments that hold whole documents, for the command tests: the
// smallest project and engagement the argument reader takes, and a call's
// arguments with `"project":{}` and `"engagement":{}` filled in by them while
// refusal positions still point into the text as the test wrote it.
//
//   DocumentArguments call(R"({"project":{},"runId":"R1"})");
//   auto decoded = decode_arguments(command, {name, call.text, ...});
//   EXPECT_EQ(call.as_written(decoded.error()), "... at line 1 column 20");
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/json/writer.hpp"

#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"

namespace ledvik::sample_planner::testing {

// A draft project with every member at its default, as the page would send it.
inline std::string minimal_project_json() {
  return json::to_compact_text(sample_planning::project::write_audit_project_json(sample_planning::project::AuditProject{}))
      .value();
}

inline std::string minimal_engagement_json() {
  return json::to_compact_text(sample_planning::engagement::engagement_to_value(sample_planning::engagement::Engagement{}))
      .value();
}

struct DocumentArguments {
  std::string text;
  // Where the placeholders stood in the written text, and how much each grew.
  std::vector<std::pair<std::size_t, std::size_t>> grown;

  explicit DocumentArguments(std::string_view written) : text(written) {
    fill("project", minimal_project_json());
    fill("engagement", minimal_engagement_json());
  }

  // A refusal text with its "column N" moved back to the written text.
  [[nodiscard]] std::string as_written(const std::string& refusal) const {
    static const std::regex column("column ([0-9]+)");
    std::smatch match;
    if (!std::regex_search(refusal, match, column)) return refusal;
    std::size_t at = std::stoul(match[1].str());
    std::size_t back = 0;
    for (const auto& [position, growth] : grown) {
      if (at > position + growth) back += growth;
    }
    return match.prefix().str() + "column " + std::to_string(at - back) + match.suffix().str();
  }

  // Fills `"<key>":{}` with `document`.
  void fill(std::string_view key, const std::string& document) {
    const std::string placeholder = "\"" + std::string(key) + "\":{}";
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos) return;
    const std::size_t value_at = at + placeholder.size() - 2;
    text.replace(value_at, 2, document);
    for (auto& [position, growth] : grown) {
      if (position > value_at) position += document.size() - 2;
    }
    grown.emplace_back(value_at, document.size() - 2);
  }
};

}  // namespace ledvik::sample_planner::testing
