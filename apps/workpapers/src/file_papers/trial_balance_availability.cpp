/*
 * Tells a file paper what the engagement folder offers it: the trial balance lines with their
 * account types, and the state of the related packets. Both public queries on the folder start
 * from `shared_reading`, which supplies the packet and the path that the later steps build on. An
 * unreadable trial balance or bank packet fails the query, while account types and sample data are
 * extras that simply come back empty. Account codes are matched by a folded key, but results keep
 * the spelling they were given.
 */
#include "file_papers/trial_balance_availability.hpp"

#include <chrono>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "file_papers/packets/trial_balance_packet.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/trial_balance_lines/combined_accounts.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "paper/file_paper.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;
namespace wb = sample_planning::workbook;

// The account key: white space, hyphens and slashes dropped, letters
// lower-cased ("ABC-1" and "abc1" are one account).
std::string availability_account_key(std::string_view code) { return text::fold_match_text(code, text::MatchFold::Compact); }

// Sees a link itself, not its target, so a broken link is treated as present and left to the
// reader to report.
bool exists_here(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The file's last change as a UTC calendar day; none when it has no time.
std::optional<Date> file_modified_date(const fs::path& path) {
  std::error_code ec;
  const fs::file_time_type written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // The file clock may count from another epoch than the system clock, so the time is converted
  // before its days are counted. `floor` rounds towards the past: one hour before the 1970 epoch
  // is day -1, where truncation would give day 0.
  const auto day = std::chrono::floor<std::chrono::days>(std::chrono::file_clock::to_sys(written));
  return Date::from_days_since_epoch(day.time_since_epoch().count());
}

// "Account Type", "ACCOUNT_TYPE", "account type": white space and underscores
// dropped, ASCII letters compared without case.
bool is_account_type_heading(std::string_view text) {
  std::string letters;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const text::Decoded d = text::decode_utf8_at(text, pos);
    // Decoding by code point lets a multi-byte space be dropped whole. Bytes that do not decode
    // are kept, so a heading that holds them cannot match.
    const bool skip = d.code_point && (*d.code_point == U'_' || text::is_white_space(*d.code_point));
    if (!skip) {
      for (std::size_t i = 0; i < d.length; ++i) {
        const char c = text[pos + i];
        letters.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      }
    }
    pos += d.length;
  }
  return letters == "accounttype";
}

// Columns count from 1, and 0 stands for no column. Rows may be shorter than the header, so column
// 3 of a row with two cells gives null.
const wb::SheetCell* cell_at(const wb::SheetRow& row, std::uint32_t column) {
  if (column == 0 || column > row.cells.size()) return nullptr;
  return &row.cells[column - 1];
}

struct TypedRow {
  std::string code;
  std::string type;
};

// The code and type texts of the rows under the header, rows without either skipped.
std::optional<std::vector<TypedRow>> typed_rows(const wb::SourceSheet& sheet, const core::SelectedEvidence& evidence) {
  const wb::SheetRow* header = nullptr;
  for (const wb::SheetRow& row : sheet.rows) {
    // The header is found by the row number from the workbook, not by its position in `rows`.
    if (row.original_row_number == evidence.header_row) header = &row;
  }
  if (header == nullptr) return std::nullopt;
  std::uint32_t type_column = 0;
  // The first matching heading wins and ends the search. The index is stored plus one, to suit
  // `cell_at` and to keep 0 free for "not found".
  for (std::size_t c = 0; c < header->cells.size() && type_column == 0; ++c) {
    if (is_account_type_heading(text::trim_white_space(header->cells[c].text))) {
      type_column = static_cast<std::uint32_t>(c + 1);
    }
  }
  if (type_column == 0) return std::nullopt;
  // Every row with a code, its type possibly blank: a combined column is split
  // over all its codes at once, as the reading split it.
  std::vector<TypedRow> rows;
  for (const wb::SheetRow& row : sheet.rows) {
    if (row.original_row_number <= evidence.header_row) continue;
    const wb::SheetCell* code = cell_at(row, evidence.code_column);
    if (code == nullptr || text::is_blank(code->text)) continue;
    const wb::SheetCell* type = cell_at(row, type_column);
    rows.push_back({std::string(text::trim_white_space(code->text)),
                    type == nullptr ? std::string() : std::string(text::trim_white_space(type->text))});
  }
  if (evidence.identity_layout == "combined") {
    std::vector<std::string> cells;
    cells.reserve(rows.size());
    for (const TypedRow& row : rows) cells.push_back(row.code);
    auto split = import::resolve_combined_accounts(cells);
    // The split codes are put back by index, so a result of another length could give a row its
    // neighbour's code; the types are given up instead.
    if (!split || split->size() != rows.size()) return std::nullopt;
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].code = std::string(text::trim_white_space((*split)[i].code));
  }
  // Rows are dropped only after the split, once the indexes no longer have to line up.
  std::erase_if(rows, [](const TypedRow& row) { return row.code.empty() || row.type.empty(); });
  return rows;
}

// The trial balance read from the engagement folder, or none when it has no file.
struct SharedReading {
  fs::path file;
  std::optional<SharedTrialBalancePacket> packet;
};

// The path is filled in even when there is no packet, because `file_paper_shared_state` takes the
// folder and the modified time from it.
Result<SharedReading> shared_reading(const fs::path& root, std::string_view client, std::string_view year_end) {
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(root, client, year_end));
  LEDVIK_TRY(std::optional<SharedTrialBalancePacket> packet, read_trial_balance_packet_file(root, client, year_end));
  return SharedReading{folder / trial_balance_packet_file, std::move(packet)};
}

// Keeps absence apart from damage: no file is an empty optional, while a file that cannot be read
// or parsed is a failure. The schema is compared before the record is read, so a packet of another
// kind is reported by the schema it needs and not by some missing member.
template <class Packet>
Result<std::optional<Packet>> bank_packet(const fs::path& file, std::string_view schema) {
  if (!exists_here(file)) return std::optional<Packet>{};
  auto text = read_file_capped(file, saved_paper_read_limit);
  if (!text) return fail("The packet could not be read: " + text.error());
  auto value = json::read_strict_json_value(*text);
  if (!value) return fail("The packet could not be read: " + value.error());
  const json::Value* named = value->is_object() ? value->find("schema") : nullptr;
  if (named == nullptr || !named->is_text() || *named->as_text() != schema) {
    return fail("The packet must use schema " + std::string(schema) + ".");
  }
  auto packet = records::read_record_from_value<Packet>(*value);
  if (!packet) return fail("The packet could not be read: " + packet.error());
  return std::optional<Packet>(std::move(*packet));
}

// The sample's own account list when it names one, else its items' distinct accounts.
std::vector<std::string> sample_account_codes(const fs::path& file, const std::vector<SharedSampleItem>& items) {
  // The file is read again because the flattened items do not carry the packet's `accountCodes`. A
  // failed read gives no codes, even if the items name accounts.
  auto text = read_file_capped(file, saved_paper_read_limit);
  if (!text) return {};
  auto value = json::read_strict_json_value(*text);
  if (!value) return {};
  const json::Value* listed = value->is_object() ? value->find("accountCodes") : nullptr;
  const json::Array* codes = listed != nullptr ? listed->as_array() : nullptr;
  if (codes != nullptr && !codes->empty()) {
    std::vector<std::string> out;
    for (const json::Value& code : *codes) {
      // One entry that is not a text discards the whole list: ["8400", 12] falls back to the
      // items' accounts instead of giving a partial list.
      if (!code.is_text()) {
        out.clear();
        break;
      }
      out.push_back(*code.as_text());
    }
    if (!out.empty()) return out;
  }
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen;
  for (const SharedSampleItem& item : items) {
    const std::string_view account = text::trim_white_space(item.account);
    if (account.empty()) continue;
    // The first spelling is kept: "ABC-1" followed by "abc1" gives only "ABC-1".
    if (seen.insert(availability_account_key(account)).second) out.emplace_back(account);
  }
  return out;
}

}  // namespace

// Goes back to the source workbook named in the packet, reads the type beside each code and
// matches the codes to `lines`. The workbook is opened at its recorded path, so types are found
// only while it can still be read there; each failure on the way gives an empty map.
std::map<std::string, std::string> source_account_types(std::string_view packet_text,
                                                        const std::vector<core::SharedTrialBalanceLine>& lines) {
  auto loaded = import::load_trial_balance_reading(packet_text);
  if (!loaded) return {};
  const core::TrialBalanceReading& reading = loaded->reading;
  const core::SelectedEvidence& evidence = reading.measure_evidence;
  if (!text::is_valid_utf8(reading.source_path) || reading.sheet_name.empty() || evidence.code_column == 0) {
    return {};
  }
  auto sheet = wb::load_source_workbook(fs::path(reading.source_path), reading.sheet_name);
  // Types from a differently named sheet could belong to other accounts, so the loaded sheet must
  // be the one that was read.
  if (!sheet || sheet->sheet_name != reading.sheet_name) return {};
  auto rows = typed_rows(*sheet, evidence);
  if (!rows) return {};

  std::map<std::string, std::string, std::less<>> types;
  std::set<std::string, std::less<>> conflicting;
  for (TypedRow& row : *rows) {
    std::string key = availability_account_key(row.code);
    // `key` is passed as an lvalue and so copied, which leaves it intact for the move below. Types
    // are compared exactly: "Asset" and "asset" on one account count as a conflict.
    auto [at, inserted] = types.try_emplace(key, row.type);
    if (!inserted && at->second != row.type) conflicting.insert(std::move(key));
  }
  // Conflicts are erased after the loop, not during it. With rows Asset, Expense, Asset for one
  // account, erasing at the second row would let the third put Asset back.
  for (const std::string& key : conflicting) types.erase(key);

  std::map<std::string, std::string> out;
  for (const core::SharedTrialBalanceLine& line : lines) {
    auto found = types.find(availability_account_key(line.account_code));
    // The map is keyed by the line's own spelling, so callers can look up `account_code` as it
    // stands. Lines without a type have no entry.
    if (found != types.end()) out.emplace(line.account_code, found->second);
  }
  return out;
}

// A blank client or year end, a missing file and a packet without lines are normal answers, with
// `available` false and a reason. Failure is kept for a folder or packet that cannot be resolved
// or read.
Result<FilePaperTrialBalance> file_paper_trial_balance(const fs::path& root, std::string_view client_name,
                                                       std::string_view year_end) {
  FilePaperTrialBalance answer;
  if (text::is_blank(client_name) || text::is_blank(year_end)) {
    answer.reason = std::string(no_launch_client_reason);
    return answer;
  }
  LEDVIK_TRY(SharedReading shared, shared_reading(root, client_name, year_end));
  if (!shared.packet) {
    answer.reason = std::string(no_trial_balance_reason);
    return answer;
  }
  if (shared.packet->lines.empty()) {
    answer.reason = std::string(no_lines_reason);
    return answer;
  }
  answer.available = true;
  answer.source = std::string(engagement_trial_balance_source);
  answer.lines.reserve(shared.packet->lines.size());
  // A missing name or prior balance becomes an empty text, so an absent prior balance is not
  // turned into zero.
  for (const core::SharedTrialBalanceLine& line : shared.packet->lines) {
    answer.lines.push_back(TrialBalanceLine{line.account_code, line.account_name.value_or(""), line.balance,
                                            line.prior_balance.value_or(""), "", false});
  }
  // The types need the packet's full text, since the version 1 shape drops the header row and code
  // column. If this second read fails, the lines are still returned, without types.
  if (auto text = platform::read_regular_file(shared.file, trial_balance_packet_read_limit)) {
    answer.account_types = source_account_types(*text, shared.packet->lines);
  }
  return answer;
}

Result<FilePaperSharedState> file_paper_shared_state(const fs::path& root, std::string_view client_name,
                                                     std::string_view year_end,
                                                     const std::optional<std::string>& route) {
  // Unlike `file_paper_trial_balance`, this query treats a blank client or year end as a failure.
  if (text::is_blank(client_name) || text::is_blank(year_end)) return fail(std::string(file_paper_no_client_message));
  LEDVIK_TRY(SharedReading shared, shared_reading(root, client_name, year_end));
  const fs::path folder = shared.file.parent_path();
  FilePaperSharedState state;
  // A packet without lines counts as not available, yet its file still sets `modified_on` below.
  if (shared.packet && !shared.packet->lines.empty()) {
    state.trial_balance_available = true;
    state.source_path = shared.packet->source_path;
    state.sheet_name = shared.packet->sheet_name;
    state.line_count = shared.packet->lines.size();
  }
  const std::optional<Date> modified = file_modified_date(shared.file);
  state.modified_on = modified ? modified->to_iso() : std::string();
  state.opening_balance_present = exists_here(folder / opening_balance_file);

  const std::string_view sample_name = cash_and_bank_packet_name();
  const fs::path sample = folder / sample_name;
  // An absent route compares unequal, so the sample is left out. Once listed, the file name stays
  // in `sample_files` even if the read gives no items.
  if (route == "cash-and-bank" && exists_here(sample)) {
    state.sample_files.emplace_back(sample_name);
    // The planner's hand-off pair, read under its lock once a killed
    // hand-off is finished; one that cannot be held now reads as a packet
    // that cannot be read (no items).
    struct SampleRead {
      std::vector<SharedSampleItem> items;
      std::vector<std::string> account_codes;
    };
    SampleRead read = papers::read_published_pair(
        papers::sample_handoff_pair(sample),
        [&] {
          // Both reads open the file themselves. Doing them inside one hold keeps the items and
          // account codes from coming from two different hand-offs.
          SampleRead out;
          out.items = read_selected_items(sample, sample_name);
          out.account_codes = sample_account_codes(sample, out.items);
          return out;
        },
        [](const papers::PairHoldFailure&) { return SampleRead{}; });
    state.sample_items = std::move(read.items);
    state.sample_account_codes = std::move(read.account_codes);
  }

  // Absent bank packets leave these empty, but a damaged one fails the whole state, including the
  // trial balance already gathered.
  LEDVIK_TRY(state.bank_recon, bank_packet<SharedBankReconPacket>(folder / bank_recon_file, bank_recon_schema));
  LEDVIK_TRY(state.bank_activity,
             bank_packet<SharedBankActivityPacket>(folder / bank_activity_file, bank_activity_schema));

  // A usable trial balance decides the note even when an opening balance file exists. A packet
  // without lines falls through to the other two notes.
  if (state.trial_balance_available) {
    const std::string source = state.source_path.empty() ? "the saved trial balance" : state.source_path;
    const std::string sheet = state.sheet_name.empty() ? "not named" : state.sheet_name;
    // The note is shown as it stands, so its date is in the form the screens show dates in.
    const std::string day = modified ? modified->to_day_month_year() : std::string();
    state.note = "Trial balance read from " + source + " sheet " + sheet + ". The date " + day +
                 " is the file modified time.";
  } else if (state.opening_balance_present) {
    state.note =
        "Opening Balance has a file on this client. It is not yet the shared trial balance. Replace the trial "
        "balance to write it.";
  } else {
    state.note = "No trial balance is on this client yet. Import one in Sample Planner or Opening Balance, or "
                 "replace it here.";
  }
  return state;
}

}  // namespace ledvik::workpapers
