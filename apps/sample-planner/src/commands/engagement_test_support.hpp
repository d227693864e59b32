#pragma once
// What the engagement command tests share: a call through the real
// dispatcher answered on the calling thread (its engagement replies checked
// to be written straight), the answer's JSON, whole error
// records written out, small argument documents, and a scratch user whose
// Documents folder, local data and papers root are fresh folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "commands/dispatch.hpp"
#include "commands/engagement_bodies.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planner::engagement_bodies {

// A reply's reason for falling back, named in a failed check.
inline void PrintTo(const EngagementTextNotLaidOut&, std::ostream* out) { *out << "the engagement's text not laid out"; }

}  // namespace ledvik::sample_planner::engagement_bodies

namespace ledvik::sample_planner::engagement_testing {

namespace fs = std::filesystem;

struct Answer {
  bool ok = false;
  std::string json;
  json::Value value;
  std::size_t engagement_replies = 0;  // written for the call
  // A member path of the answer ("engagement.details.entityName"); null when absent.
  [[nodiscard]] const json::Value& at(std::string_view path) const {
    static const json::Value none;
    const json::Value* here = &value;
    while (!path.empty() && here != nullptr) {
      const std::size_t dot = path.find('.');
      here = here->find(path.substr(0, dot));
      path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return here != nullptr ? *here : none;
  }
  [[nodiscard]] std::string text(std::string_view path) const {
    const std::string* t = at(path).as_text();
    return t != nullptr ? *t : std::string("<not a text>");
  }
};

// The call through the planner's dispatcher, a task's part run here. Every
// engagement reply it writes must be written straight, not by way of the
// engagement's value (the same bytes, but none of the texts it was built to
// write falls back unseen).
inline Answer send(std::string_view name, std::string args = "{}") {
  const PlannerCommand* command = find_planner_command(name);
  EXPECT_NE(command, nullptr) << name;
  if (command == nullptr) return {};
  std::optional<platform::BridgeAnswer> got;
  platform::CommandCall call{std::string(name), std::move(args),
                             platform::Responder([&got](platform::BridgeAnswer a) { got = std::move(a); })};
  const engagement_bodies::EngagementReplyWatch watch;
  if (command->runs == Runs::Window) {
    EXPECT_TRUE(dispatch_planner_command(call));
  } else {
    run_planner_task(*command, call);
  }
  EXPECT_EQ(watch.fell_back(), std::vector<engagement_bodies::EngagementTextRefusal>())
      << name << " wrote its engagement reply by way of the engagement's value";
  EXPECT_TRUE(got.has_value()) << name << " was not answered";
  if (!got) return {};
  Answer answer{got->ok, got->json, json::Value(), watch.replies()};
  auto value = json::read_strict_json_value(answer.json);
  EXPECT_TRUE(value.has_value()) << answer.json;
  if (value) answer.value = std::move(value).value();
  return answer;
}

// The value as compact text, to embed in the next call's arguments.
inline std::string compact(const json::Value& value) {
  auto text = json::to_compact_text(value);
  return text ? *text : std::string("null");
}

struct Issue {
  std::string code;
  std::string message;
  std::optional<std::string> field;
};

// A whole command error record as the page receives it.
inline std::string error_record(std::string_view code, std::string_view message,
                                const std::vector<Issue>& issues = {}) {
  const auto quoted = [](std::string_view t) { return "\"" + std::string(t) + "\""; };
  std::string out = "{\"code\":" + quoted(code) + ",\"message\":" + quoted(message) + ",\"issues\":[";
  bool first = true;
  for (const Issue& issue : issues) {
    if (!first) out += ",";
    first = false;
    out += "{\"code\":" + quoted(issue.code) + ",\"message\":" + quoted(issue.message) +
           ",\"field\":" + (issue.field ? quoted(*issue.field) : std::string("null")) + "}";
  }
  return out + "]}";
}

// The record a list of issues makes: headed by the first.
inline std::string issues_record(const std::vector<Issue>& issues) {
  return error_record(issues.front().code, issues.front().message, issues);
}

// An object of raw JSON members, `replaced` over `members`; an empty value leaves the member out.
inline std::string object_json(std::map<std::string, std::string> members,
                               const std::map<std::string, std::string>& replaced) {
  for (const auto& [key, value] : replaced) members[key] = value;
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (value.empty()) continue;
    if (out.size() > 1) out += ",";
    out += "\"" + key + "\":" + value;
  }
  return out + "}";
}

// Engagement details with the given members replaced.
inline std::string details_json(const std::map<std::string, std::string>& replaced = {}) {
  return object_json({{"entityName", "\"Acme Trading\""},
                      {"financialYearEnd", "\"2025-02-28\""},
                      {"engagementReference", "\"ACME-25\""},
                      {"preparer", "\"Ana\""},
                      {"overallMateriality", "\"1000\""},
                      {"performanceMateriality", "\"600\""},
                      {"clearlyTrivial", "\"50\""}},
                     replaced);
}

// An inherited-materiality account with the given members replaced.
inline std::string account_json(std::string_view id, std::string_view name,
                                const std::map<std::string, std::string>& replaced = {}) {
  return object_json(
      {{"accountId", "\"" + std::string(id) + "\""},
       {"accountName", "\"" + std::string(name) + "\""},
       {"auditObjective", "\"Occurrence\""},
       {"samplingUnitDescription", "\"Invoice line\""},
       {"completenessConsideration", "\"\""},
       {"misstatementDefinition", "\"\""},
       {"glAccountCodes", "[\"4000\"]"},
       {"specificMateriality", R"({"source":"inherited"})"},
       {"judgements", R"([{"assertion":"existence_and_occurrence","rmm":"high","assuranceObtained":"none"}])"}},
      replaced);
}

// A new engagement's JSON, as create_audit_engagement answers it.
inline json::Value created_engagement(const std::string& details = details_json()) {
  const Answer created = send("create_audit_engagement", R"({"engagementId":"eng-1","details":)" + details + "}");
  EXPECT_TRUE(created.ok) << created.json;
  return created.value;
}

using platform::testing::in_fresh_process;

// A user of their own: Documents, local data and the papers root in a
// scratch folder, no launch client in the environment.
class ScratchUser {
 public:
  ScratchUser()
      : profile_("USERPROFILE", folder_.path().string()),
        local_("LOCALAPPDATA", (folder_.path() / "local").string()),
        papers_("LEDVIK_PAPERS_ROOT", (folder_.path() / "papers").string()),
        client_("LEDVIK_ENGAGEMENT_CLIENT", std::nullopt),
        year_end_("LEDVIK_ENGAGEMENT_YEAR_END", std::nullopt),
        script_("LEDVIK_DIALOG_SCRIPT", std::nullopt) {}

  [[nodiscard]] const fs::path& path() const { return folder_.path(); }
  [[nodiscard]] fs::path papers() const { return folder_.path() / "papers"; }
  [[nodiscard]] fs::path engagements() const { return papers() / "engagements"; }

 private:
  platform::testing::TempFolder folder_;
  platform::testing::ScopedVariable profile_;
  platform::testing::ScopedVariable local_;
  platform::testing::ScopedVariable papers_;
  platform::testing::ScopedVariable client_;
  platform::testing::ScopedVariable year_end_;
  platform::testing::ScopedVariable script_;
};

}  // namespace ledvik::sample_planner::engagement_testing
