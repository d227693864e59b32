#pragma once
// The packets the file papers publish into the engagement folder for the
// other papers: the bank reconciliation (`bank-recon.v1.json`) and the bank
// activity (`bank-activity.v1.json`), and the one locked write that they and
// the shared trial balance go through. Their items are the cash-and-bank
// paper's item records (bank_items.hpp).
//
//   LEDVIK_TRY(auto value, bank_recon_value(packet));
//   LEDVIK_TRY(auto path, store_shared_packet(root, client, year_end, bank_recon_file, bank_recon_schema, value));
//
// Amounts are decimal text stored as given. Failures are the message text.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "file_papers/bank_items.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view bank_recon_file = "bank-recon.v1.json";
inline constexpr std::string_view bank_recon_schema = "ledvik.bankRecon.v1";
inline constexpr std::string_view bank_activity_file = "bank-activity.v1.json";
inline constexpr std::string_view bank_activity_schema = "ledvik.bankActivity.v1";

struct SharedBankReconPacket {
  std::string schema;
  std::string source_path;
  std::string sheet_name;
  std::string account_code;
  std::string cashbook_balance;
  std::string statement_balance;
  std::string difference;
  std::vector<SharedBankReconItem> items;
  std::vector<SharedBankReconItem> cutoff;
  friend bool operator==(const SharedBankReconPacket&, const SharedBankReconPacket&) = default;
};

struct SharedBankActivityPacket {
  std::string schema;
  std::string source_path;
  std::string sheet_name;
  std::vector<SharedBankActivityLine> lines;
  friend bool operator==(const SharedBankActivityPacket&, const SharedBankActivityPacket&) = default;
};

constexpr auto record_schema(records::For<SharedBankReconPacket>) {
  namespace r = records;
  using P = SharedBankReconPacket;
  return r::schema<P>(
      "struct SharedBankReconPacket", r::Unknown::Ignore, r::required("schema", &P::schema, r::text),
      r::empty_when_missing("sourcePath", &P::source_path, r::text),
      r::empty_when_missing("sheetName", &P::sheet_name, r::text),
      r::empty_when_missing("accountCode", &P::account_code, r::text),
      r::required("cashbookBalance", &P::cashbook_balance, r::text),
      r::required("statementBalance", &P::statement_balance, r::text),
      r::required("difference", &P::difference, r::text),
      r::empty_when_missing("items", &P::items, r::list(r::record<SharedBankReconItem>)),
      r::empty_when_missing("cutoff", &P::cutoff, r::list(r::record<SharedBankReconItem>)));
}

constexpr auto record_schema(records::For<SharedBankActivityPacket>) {
  namespace r = records;
  using P = SharedBankActivityPacket;
  return r::schema<P>("struct SharedBankActivityPacket", r::Unknown::Ignore,
                      r::required("schema", &P::schema, r::text),
                      r::empty_when_missing("sourcePath", &P::source_path, r::text),
                      r::empty_when_missing("sheetName", &P::sheet_name, r::text),
                      r::required("lines", &P::lines, r::list(r::record<SharedBankActivityLine>)));
}

// The engagement folder's locks, its identity check, then the atomic write of
// `value` (pretty JSON, keys in ascending byte order, no backup) as `file_name`.
// The written path, or the first failure's message.
[[nodiscard]] Result<std::filesystem::path> write_locked_packet(const std::filesystem::path& root,
                                                               std::string_view client_name, std::string_view year_end,
                                                               std::string_view file_name, const json::Value& value);

// `value` must be an object whose `schema` is `schema`, and the client and
// year end must not be blank; then write_locked_packet.
[[nodiscard]] Result<std::filesystem::path> store_shared_packet(const std::filesystem::path& root,
                                                               std::string_view client_name, std::string_view year_end,
                                                               std::string_view file_name, std::string_view schema,
                                                               const json::Value& value);

}  // namespace ledvik::workpapers
