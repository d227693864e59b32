/*
 * Reads and writes arrays of the two bank item records through one list codec each, so both
 * directions follow the same schema.
 */
#include "file_papers/bank_items.hpp"

namespace ledvik::workpapers {
namespace r = records;

namespace {
constexpr auto recon_items = r::list(r::record<SharedBankReconItem>);
constexpr auto activity_lines = r::list(r::record<SharedBankActivityLine>);
}  // namespace

Result<std::vector<SharedBankReconItem>> read_bank_recon_items(const json::Value& value) {
  return r::read_from_value(recon_items, value);
}

Result<std::vector<SharedBankActivityLine>> read_bank_activity_lines(const json::Value& value) {
  return r::read_from_value(activity_lines, value);
}

void write_bank_recon_items(json::TextWriter& out, std::string_view key,
                            const std::vector<SharedBankReconItem>& items) {
  // The key must come before its array, and the caller must already have an object open in the
  // writer.
  out.key(key);
  recon_items.write(out, items);
}

void write_bank_activity_lines(json::TextWriter& out, std::string_view key,
                               const std::vector<SharedBankActivityLine>& lines) {
  out.key(key);
  activity_lines.write(out, lines);
}

}  // namespace ledvik::workpapers
