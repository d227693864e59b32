#pragma once
// What records review's command tests share: a scratch home (documents,
// application-data folders, papers root) named by the environment the
// commands read, small engagement documents, and calls through the real
// dispatcher that wait for their one answer.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::records_review::testing {

namespace fs = std::filesystem;

using program_kit::test_support::Answer;
using program_kit::test_support::failure_code;

using program_kit::test_support::member_text;
using program_kit::test_support::read_text;
using program_kit::test_support::reply_value;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;

// An engagement document as the set-up program writes it, with the client,
// the year end and the revision given and any members added at the end.
inline std::string engagement_json(std::string_view client, std::string_view year_end, unsigned revision = 1,
                                   std::string_view more = "") {
  return std::string(R"({"clientName":)") + platform::json_quote(client) + R"(,"yearEnd":)" +
         platform::json_quote(year_end) +
         R"(,"framework":"ifrs","accountingSystem":"sage",)"
         R"("materiality":{"overall":"250000.00","performance":"187500","clearlyTrivial":"12500","workingPaperRef":"<10.60>"},)"
         R"("preparer":{"initials":"AB","fullName":"A B"},"preparedOn":"2025-03-01","revision":)" +
         std::to_string(revision) + std::string(more) + "}";
}

// One test's home (program_kit/testing/scratch_home.hpp): the papers root is
// the saved setting's or `Ledvik` in the documents folder unless a test names one.
class ScratchHome : public program_kit::test_support::ScratchHome {
 public:
  ScratchHome() : program_kit::test_support::ScratchHome("records-review") {}

  [[nodiscard]] fs::path default_papers() const { return documents() / "Ledvik"; }
  [[nodiscard]] fs::path legacy_home() const { return app_data() / "com.ledvik.papersuite.recordsreview"; }
  [[nodiscard]] fs::path folder(std::string_view name) const {
    return papers() / "engagements" / std::string(name);
  }

  // The papers root by LEDVIK_PAPERS_ROOT with the engagement folder of
  // Acme, 2025-02-28 and its engagement.json; gives the folder.
  fs::path acme_engagement() const {
    use_papers_variable();
    const fs::path engagement = folder("Acme-2025-02-28");
    write_text(engagement / "engagement.json", engagement_json("Acme", "2025-02-28"));
    return engagement;
  }

  // Makes `papers()` the papers root by LEDVIK_PAPERS_ROOT and gives it.
  fs::path use_papers_variable() const {
    fs::create_directories(papers());
    set_env("LEDVIK_PAPERS_ROOT", papers().string());
    return papers();
  }
};

// The answer to a call whose `path` holds a NUL: the path kind's own refusal.
inline std::string nul_path_refusal(std::string_view command) {
  return platform::json_quote(program_kit::invalid_argument_text(command, "path", "a path may not hold a NUL character"));
}

inline std::string engagement_args(std::string_view document) {
  return std::string(R"({"engagement":)") + std::string(document) + "}";
}

inline std::string client_args(std::string_view client, std::string_view year_end) {
  return std::string(R"({"clientName":)") + platform::json_quote(client) + R"(,"yearEnd":)" +
         platform::json_quote(year_end) + "}";
}

inline std::string path_args(const fs::path& path) {
  return std::string(R"({"path":)") + platform::json_quote(path.string()) + "}";
}

// A paper as the page sends it (and as it reads stored): the revision, the
// journals (a JSON value), the procedures (a JSON array) and any members
// added at the end.
inline std::string paper_json(unsigned revision, std::string_view journals = "null",
                              std::string_view procedures = "[]", std::string_view more = "") {
  return std::string(R"({"reference":"10.70","title":"Records review","auditRisk":"Low","assertions":"Completeness",)"
                     R"("performedOn":"2025-03-01","system":{"listingStatus":"obtained","posters":[],)"
                     R"("discussedWith":"","discussedCapacity":"","routineTypes":[],"documentedPolicy":false,)"
                     R"("narrativeOverride":""},"procedures":)") +
         std::string(procedures) + R"(,"journals":)" + std::string(journals) +
         R"(,"revision":)" + std::to_string(revision) + std::string(more) + "}";
}

inline std::string save_paper_args(std::string_view client, std::string_view year_end, std::string_view paper) {
  return std::string(R"({"clientName":)") + platform::json_quote(client) + R"(,"yearEnd":)" +
         platform::json_quote(year_end) + R"(,"paper":)" + std::string(paper) + "}";
}

// A watch like the program's, fresh for the test.
inline papers::LauncherClientWatch fresh_watch() {
  return papers::LauncherClientWatch(program_kit::watched_papers_root, papers::decode_current_client);
}

inline Answer dispatch(CommandContext& context, const std::string& name, const std::string& args = "{}") {
  return program_kit::test_support::call_and_wait(
      [&context](platform::CommandCall& call) { return dispatch_command_in(context, call); }, name, args);
}

// A call with a watch of its own, for commands that do not use it.
inline Answer dispatch(const std::string& name, const std::string& args = "{}") {
  static papers::LauncherClientWatch watch = fresh_watch();
  static CommandContext context{watch};
  return dispatch(context, name, args);
}

// A call whose bytes are sent raw for `key` beside the named arguments, as the page sends a workbook.
inline Answer dispatch_with_bytes(const std::string& name, const std::string& args, const std::string& key,
                                  std::string bytes) {
  static papers::LauncherClientWatch watch = fresh_watch();
  static CommandContext context{watch};
  return program_kit::test_support::call_with_bytes_and_wait(
      [](platform::CommandCall& call) { return dispatch_command_in(context, call); }, name, args, key,
      std::move(bytes));
}

// The failure's message (the answer must be a failure record).
inline std::string failure_message(const Answer& answer) {
  auto value = json::read_strict_json_value(answer.json);
  const json::Value* message = value ? value->find("message") : nullptr;
  if (message == nullptr || message->as_text() == nullptr) {
    ADD_FAILURE() << "no message: " << answer.json;
    return {};
  }
  return *message->as_text();
}

using program_kit::test_support::in_fresh_process;

}  // namespace ledvik::records_review::testing
