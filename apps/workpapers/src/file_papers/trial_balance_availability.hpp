#pragma once
// What the engagement folder offers a file-paper window, read and never
// written: the shared trial balance as paper lines with the account types its
// source workbook states, and the summary of everything the file papers share
// (the trial balance, the opening-balance file, the cash sample, the
// published bank reconciliation and bank activity) with the sentence the
// trial-balance panel shows.
//
//   LEDVIK_TRY(FilePaperTrialBalance tb, file_paper_trial_balance(root, client, year_end));
//   LEDVIK_TRY(FilePaperSharedState state, file_paper_shared_state(root, client, year_end, tool_route_from_env()));
//
// Only an unreadable trial-balance packet fails the first; the second also
// fails on an unreadable or foreign bank packet. Every other gap is an answer:
// no lines with a reason, an empty type map, empty sample fields.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_papers/packets/shared_packets.hpp"
#include "file_papers/selected_items.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view opening_balance_file = "opening-balance.v1.json";
inline constexpr std::string_view engagement_trial_balance_source = "engagementTrialBalance";

inline constexpr std::string_view no_launch_client_reason =
    "Open this paper on a client to use the trial balance already on the file.";
inline constexpr std::string_view no_trial_balance_reason =
    "No trial balance is on this client yet. Import one in Sample Planner or Opening Balance, then come back.";
inline constexpr std::string_view no_lines_reason = "The trial balance on this client has no lines.";

struct FilePaperTrialBalance {
  bool available = false;
  std::vector<TrialBalanceLine> lines;
  std::string source;                 // "engagementTrialBalance" when available
  std::optional<std::string> reason;  // left out when there is none
  std::map<std::string, std::string> account_types;  // left out when empty
  friend bool operator==(const FilePaperTrialBalance&, const FilePaperTrialBalance&) = default;
};

// The cash sample's item as the shared state gives it.
using SharedSampleItem = SelectedSampleItem;

struct FilePaperSharedState {
  bool trial_balance_available = false;
  std::string source_path;
  std::string sheet_name;
  std::uint64_t line_count = 0;
  std::string modified_on;  // "YYYY-MM-DD" in UTC, empty when unknown
  bool opening_balance_present = false;
  std::vector<std::string> sample_files;
  std::optional<SharedBankReconPacket> bank_recon;
  std::optional<SharedBankActivityPacket> bank_activity;
  std::vector<SharedSampleItem> sample_items;
  std::vector<std::string> sample_account_codes;
  std::string note;
  friend bool operator==(const FilePaperSharedState&, const FilePaperSharedState&) = default;
};

struct AccountTypesCodec {
  using type = std::map<std::string, std::string>;
  [[nodiscard]] constexpr std::string_view expected() const { return "an object of texts"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const {
    const json::Object* object = v.as_object();
    if (object == nullptr) return fail(std::string("expected an object of texts"));
    type out;
    for (const auto& [code, value] : *object) {
      if (!value.is_text()) return fail(std::string("expected an object of texts"));
      out.emplace(code, *value.as_text());
    }
    return out;
  }
  [[nodiscard]] json::Value to_value(const type& types) const {
    json::Object object;
    for (const auto& [code, value] : types) object.emplace(code, json::Value(value));
    return json::Value(std::move(object));
  }
  template <class Out>
  void write(Out& out, const type& types) const {
    out.value(to_value(types));
  }
};
inline constexpr AccountTypesCodec account_types_codec{};

constexpr auto record_schema(records::For<FilePaperTrialBalance>) {
  namespace r = records;
  using T = FilePaperTrialBalance;
  return r::schema<T>(
      "struct FilePaperTrialBalance", r::Unknown::Ignore, r::required("available", &T::available, r::boolean),
      r::required("lines", &T::lines, r::list(r::record<TrialBalanceLine>)),
      r::required("source", &T::source, r::text),
      r::optional("reason", &T::reason, r::text, r::Absent::Omit),
      r::empty_when_missing("accountTypes", &T::account_types, account_types_codec, r::WriteDefault::Omit));
}

constexpr auto record_schema(records::For<FilePaperSharedState>) {
  namespace r = records;
  using S = FilePaperSharedState;
  return r::schema<S>(
      "struct FilePaperSharedState", r::Unknown::Ignore,
      r::required("trialBalanceAvailable", &S::trial_balance_available, r::boolean),
      r::required("sourcePath", &S::source_path, r::text), r::required("sheetName", &S::sheet_name, r::text),
      r::required("lineCount", &S::line_count, r::u64), r::required("modifiedOn", &S::modified_on, r::text),
      r::required("openingBalancePresent", &S::opening_balance_present, r::boolean),
      r::required("sampleFiles", &S::sample_files, r::list(r::text)),
      r::optional("bankRecon", &S::bank_recon, r::record<SharedBankReconPacket>, r::Absent::WriteNull),
      r::optional("bankActivity", &S::bank_activity, r::record<SharedBankActivityPacket>, r::Absent::WriteNull),
      r::required("sampleItems", &S::sample_items, r::list(r::record<SharedSampleItem>)),
      r::required("sampleAccountCodes", &S::sample_account_codes, r::list(r::text)),
      r::required("note", &S::note, r::text));
}

// The types the reading's source workbook states for the lines' codes, keyed by
// each line's own code; empty whenever the text is not a verified version 2 or
// 3 reading, its workbook or sheet cannot be read, or the sheet has no
// "Account type" heading.
[[nodiscard]] std::map<std::string, std::string> source_account_types(
    std::string_view packet_text, const std::vector<core::SharedTrialBalanceLine>& lines);

[[nodiscard]] Result<FilePaperTrialBalance> file_paper_trial_balance(const std::filesystem::path& root,
                                                                     std::string_view client_name,
                                                                     std::string_view year_end);

// `route` is the window's tool route; only "cash-and-bank" reads the cash
// sample. A blank client or year end reads nothing and fails with the
// file papers' no-client sentence.
[[nodiscard]] Result<FilePaperSharedState> file_paper_shared_state(const std::filesystem::path& root,
                                                                   std::string_view client_name,
                                                                   std::string_view year_end,
                                                                   const std::optional<std::string>& route);

}  // namespace ledvik::workpapers
