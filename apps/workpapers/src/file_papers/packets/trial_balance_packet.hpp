#pragma once
// The engagement's shared trial balance, `trial-balance.v1.json`: the
// version 1 packet a file paper stores, and the reader that takes version 1,
// 2 and 3 packets alike and gives them in the version 1 shape.
//
//   LEDVIK_TRY(auto path, store_trial_balance_packet(root, client, year_end, packet));
//   LEDVIK_TRY(auto shared, read_trial_balance_packet_file(root, client, year_end));   // none: no file
//
// Failures are the message text alone. The store holds the engagement's locks
// from the identity check to the end of the write; the reader takes none.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view trial_balance_packet_file = "trial-balance.v1.json";
inline constexpr std::string_view trial_balance_v1_schema = "ledvik.trialBalance.v1";
// The most bytes of `trial-balance.v1.json` read.
inline constexpr std::uint64_t trial_balance_packet_read_limit = 512ull * 1024 * 1024;

struct SharedTrialBalancePacket {
  std::string schema;
  std::string source_path;
  std::string sheet_name;
  std::vector<std::uint32_t> skipped_rows;
  std::vector<std::string> section_account_codes;
  std::vector<core::SharedTrialBalanceLine> lines;
  friend bool operator==(const SharedTrialBalancePacket&, const SharedTrialBalancePacket&) = default;
};

constexpr auto record_schema(records::For<SharedTrialBalancePacket>) {
  namespace r = records;
  using P = SharedTrialBalancePacket;
  return r::schema<P>(
      "struct SharedTrialBalancePacket", r::Unknown::Ignore, r::required("schema", &P::schema, r::text),
      r::empty_when_missing("sourcePath", &P::source_path, r::text),
      r::empty_when_missing("sheetName", &P::sheet_name, r::text),
      r::empty_when_missing("skippedRows", &P::skipped_rows, r::list(r::u32)),
      r::empty_when_missing("sectionAccountCodes", &P::section_account_codes, r::list(r::text)),
      r::required("lines", &P::lines, r::list(r::record<core::SharedTrialBalanceLine>)));
}

// Checks, locks, identity, then the atomic write; the written path.
[[nodiscard]] Result<std::filesystem::path> store_trial_balance_packet(const std::filesystem::path& root,
                                                                      std::string_view client_name,
                                                                      std::string_view year_end,
                                                                      const SharedTrialBalancePacket& packet);

[[nodiscard]] Result<std::optional<SharedTrialBalancePacket>> read_trial_balance_packet_file(
    const std::filesystem::path& root, std::string_view client_name, std::string_view year_end);

}  // namespace ledvik::workpapers
