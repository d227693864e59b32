#pragma once
// For the GL analyser's tests: a scratch papers root with one engagement
// folder, a cleaned ledger written into it by hand, and the commands called
// through the program's real dispatcher.
//
//   GlHome home;
//   home.write(ledger_json(version_dates, {posting("1000", "Bank", "100.00", "2025-01-31")}));
//   json::Value opening = home.open();

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers::gl_testing {

using program_kit::test_support::ScratchHome;

// ledger_json() writes the label it is given and does not fit the records to it; members that go
// with a version are passed through `more` and `tail`.
inline constexpr std::string_view v1 = "ledvik-gl-interchange-v1";
inline constexpr std::string_view v2 = "ledvik-gl-interchange-v2-dates";
inline constexpr std::string_view v3 = "ledvik-gl-interchange-v3-amount-basis";

// The call's answer, waited for.
inline platform::BridgeAnswer call(std::string name, std::string args) {
  // Shared with the responder's lambda, so an answer that comes after the wait below has given up
  // still finds a live promise.
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto answer = promise->get_future();
  platform::CommandCall c{std::move(name), std::move(args),
                          platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(a); })};
  // An expectation does not end the function: a false return is recorded and the wait still runs.
  EXPECT_TRUE(dispatch_command(c));
  // get() alone would block for ever on a command that never answers; the limit turns that into a
  // failure and an empty answer.
  if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return answer.get();
}

// A posting as the ledger tidy writes it; `more` holds further members
// (",\"contraAccount\":\"...\"").
inline std::string posting(std::string_view code, std::string_view name, std::string_view signed_amount,
                           std::string_view date = "", std::string_view reference = "",
                           std::string_view description = "", std::string_view more = "") {
  // Each value is quoted here, but `more` is appended raw, so it must begin with its own comma.
  // The amount is written as JSON text, not as a number.
  std::string out = "{\"accountCode\":" + platform::json_quote(code) + ",\"accountName\":" + platform::json_quote(name) +
                    ",\"signedAmount\":" + platform::json_quote(signed_amount);
  // An empty argument leaves the member out altogether, so a test can write a record with no date
  // rather than one with a blank date.
  if (!date.empty()) out += ",\"date\":" + platform::json_quote(date);
  if (!reference.empty()) out += ",\"reference\":" + platform::json_quote(reference);
  if (!description.empty()) out += ",\"description\":" + platform::json_quote(description);
  return out + std::string(more) + "}";
}

// The file: version, records and whatever `tail` adds (",\"summary\":{...}").
inline std::string ledger_json(std::string_view version, const std::vector<std::string>& records,
                               std::string_view tail = "") {
  std::string out = "{\"version\":" + platform::json_quote(version) + ",\"records\":[";
  // The comma goes before each record but the first, so an empty list gives "records":[].
  for (std::size_t i = 0; i < records.size(); ++i) out += (i == 0 ? "" : ",") + records[i];
  return out + "]" + std::string(tail) + "}";
}

// The reference returned points into `value`, which must outlive it. An absent member fails the
// test and gives a static empty value, so the reference is valid in that case too.
inline const json::Value& member(const json::Value& value, std::string_view name) {
  static const json::Value missing;
  const json::Value* found = value.find(name);
  EXPECT_NE(found, nullptr) << "no member " << name;
  return found != nullptr ? *found : missing;
}
inline std::string text_of(const json::Value& value, std::string_view name) {
  const std::string* text = member(value, name).as_text();
  return text != nullptr ? *text : std::string("<not text>");
}

// A whole number member, or a value no test expects.
inline std::int64_t number_of(const json::Value& value, std::string_view name) {
  // The value may hold a whole number as unsigned or as signed, so both are tried.
  const json::Value& m = member(value, name);
  if (const std::uint64_t* u = m.as_unsigned()) return static_cast<std::int64_t>(*u);
  if (const std::int64_t* i = m.as_signed()) return *i;
  ADD_FAILURE() << name << " is not a whole number";
  return -999999;
}

// A true-or-false member: "true", "false" or "not a boolean".
inline std::string bool_of(const json::Value& value, std::string_view name) {
  const bool* b = member(value, name).as_bool();
  return b == nullptr ? "not a boolean" : (*b ? "true" : "false");
}

// Keeps the client and year end the same in the folder and in the command arguments. No ledger
// exists until write() is called, which lets a test see the missing-file answer first. The command
// helpers are static because they reach the folder through the environment variable, not through
// the object.
class GlHome {
 public:
  GlHome() {
    program_kit::test_support::set_env("LEDVIK_PAPERS_ROOT", home_.papers().string());
    folder_ = papers::engagement_folder(home_.papers(), "Acme", "2025-02-28").value();
    std::filesystem::create_directories(folder_);
  }
  [[nodiscard]] std::filesystem::path file() const { return folder_ / "cleaned-gl.interchange.json"; }
  void write(std::string_view bytes) const { program_kit::test_support::write_text(file(), bytes); }

  [[nodiscard]] static platform::BridgeAnswer open_answer() {
    return call("gl_analyser_open", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  }
  [[nodiscard]] static json::Value open() { return value_of(open_answer()); }
  [[nodiscard]] static platform::BridgeAnswer transaction_answer(std::string_view posting_id) {
    // The posting id is quoted separately, so an id with quotes or backslashes still gives valid
    // JSON.
    return call("gl_analyser_transaction",
                R"({"clientName":"Acme","yearEnd":"2025-02-28","postingId":)" + platform::json_quote(posting_id) + "}");
  }
  [[nodiscard]] static json::Value transaction(std::string_view posting_id) {
    return value_of(transaction_answer(posting_id));
  }

  // Expects a successful answer, and a refused ledger counts as one. A test of a failing command
  // must use the raw answer instead.
  static json::Value value_of(const platform::BridgeAnswer& answer) {
    EXPECT_TRUE(answer.ok) << answer.json;
    auto value = json::read_strict_json_value(answer.json);
    EXPECT_TRUE(static_cast<bool>(value)) << answer.json;
    return value ? *value : json::Value();
  }

 private:
  ScratchHome home_{"workpapers-gl"};
  std::filesystem::path folder_;
};

// The posting ids of an array of postings.
inline std::vector<std::string> ids_of(const json::Value& postings) {
  // Keeps the order of the array, so a comparison with a list of ids checks the order as well.
  std::vector<std::string> out;
  const json::Array* list = postings.as_array();
  EXPECT_NE(list, nullptr);
  if (list == nullptr) return out;
  for (const json::Value& p : *list) out.push_back(text_of(p, "postingId"));
  return out;
}

}  // namespace ledvik::workpapers::gl_testing
