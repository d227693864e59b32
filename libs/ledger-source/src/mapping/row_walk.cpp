#include "ledvik/ledger_source/mapping/row_walk.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>

#include "ledvik/core/threads/in_blocks.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"
#include "ledvik/ledger_source/mapping/continuation_rows.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"
#include "ledvik/ledger_source/mapping/row_classification.hpp"
#include "ledvik/ledger_source/mapping/row_labels.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"
#include "ledvik/platform/memory/large_block.hpp"

namespace ledvik::ledger_source {
namespace {

constexpr std::array<std::string_view, 2> kOpeningCaptions = {"opening balance", "balance brought forward"};
constexpr std::array<std::string_view, 1> kBroughtForward = {"balance brought forward"};
constexpr std::array<std::string_view, 1> kCarriedForward = {"balance carried forward"};
constexpr std::array<std::string_view, 1> kAccountTotal = {"Account total"};

// The header row holds only plain text: no formula, day number, error text
// or readable date.
bool is_plain_header(const RowView& header, DateOrder order) {
  for (std::size_t c = 0; c < header.size(); ++c) {
    CellView cell = header[c];
    if (cell.formula || cell.excel_serial || is_spreadsheet_error_text(trimmed(cell.text))) return false;
    if (read_date_text(cell.text, order)) return false;
  }
  return true;
}

bool repeats_header_exactly(const RowView& row, const RowView& header) {
  if (row.size() != header.size()) return false;
  for (std::size_t c = 0; c < row.size(); ++c) {
    CellView cell = row[c];
    if (cell.formula || cell.excel_serial || cell.text != header[c].text) return false;
  }
  return true;
}

bool same_account(const ClassifiedRow& a, const ClassifiedRow& b) {
  return a.identity.sheet_name == b.identity.sheet_name && a.account_code == b.account_code &&
         a.account_name == b.account_name;
}

std::string scope_rows(std::string_view prefix, std::uint32_t first, std::uint32_t last) {
  return std::string(prefix) + std::to_string(first) + " through " + std::to_string(last) + " (all physical rows)";
}

// The CSV record of a physical row (records are ordered by number).
const core::CsvRecordSource* csv_record_for(const OpenedSource& source, std::uint32_t number) {
  const auto& records = source.csv_records;
  auto it = std::lower_bound(records.begin(), records.end(), number,
                             [](const core::CsvRecordSource& r, std::uint32_t n) { return r.record_number < n; });
  if (it == records.end() || it->record_number != number) return nullptr;
  return &*it;
}

// Below this the rows' pages come faster on first write than a thread starts.
constexpr std::size_t kSuppliedTableBytes = std::size_t{4} << 20;
// Below this a sheet is classified faster on one thread than on several.
constexpr std::size_t kRowsInBlocks = 16'384;
// A large sheet's rows are classified on this many threads, each taking a
// chunk of rows at a time, so a thread held up by others' work holds up none.
constexpr std::size_t kWalkBlocks = 8;
constexpr std::size_t kWalkChunk = 2'048;

class Walk {
 public:
  explicit Walk(const WalkInputs& in) : in_(in), m_(in.mapping) {
    headed_header_ = row_by_number(in.headed, m_.header_row);
    leading_heading_ = find_leading_heading();
    title_rows_ = find_title_rows();
    result_.rows.reserve(in.headed.row_count());
  }

  WalkResult run() {
    auto walk = [this] {
      for (const WalkPart& part : in_.parts) walk_part(part);
    };
    // A large sheet's rows fill tens of megabytes: their pages are supplied
    // on a second thread while this one classifies. Only where each row of
    // the one sheet becomes one classified row, so the rows stay in the
    // storage reserved for them and use all of it (a wrapped layout folds
    // rows together and would leave supplied pages unused).
    void* const storage = result_.rows.data();
    const std::size_t bytes = result_.rows.capacity() * sizeof(ClassifiedRow);
    if (m_.wraps || in_.parts.size() != 1 || in_.parts.front().sheet != &in_.headed ||
        in_.parts.front().column_shift != 0 || bytes < kSuppliedTableBytes || classifies_in_blocks(in_.parts.front())) {
      walk();
    } else {
      core::run_beside([storage, bytes] { platform::map_for_writing(storage, bytes); }, walk);
    }
    return std::move(result_);
  }

 private:
  struct Section {
    std::string code;
    std::string name;
    bool synthesised = false;
  };

  // ---- Leading heading ----------------------------------------------------

  std::optional<std::uint32_t> find_leading_heading() const {
    if (m_.kind != LayoutKind::sectionedByAccount || !in_.roles_unique || !in_.width_ok || m_.header_row < 2) {
      return std::nullopt;
    }
    const SourceSheet& sheet = in_.headed;
    const std::uint32_t number = m_.header_row - 2;
    auto candidate = row_by_number(sheet, number);
    auto between = row_by_number(sheet, m_.header_row - 1);
    auto below = row_by_number(sheet, m_.header_row + 1);
    if (number == 0 || !candidate || !between || !below) return std::nullopt;
    auto heading = recognise_section_heading(*candidate, m_, sheet);
    if (!heading || heading->code.empty() || heading->name.empty()) return std::nullopt;
    if (is_title_like(heading->name) || is_total_like(heading->name)) return std::nullopt;
    for (std::string_view phrase : {"opening balance", "closing balance", "ending balance", "balance brought forward"}) {
      if (label_equals(heading->name, phrase)) return std::nullopt;
    }
    auto label_column = first_filled_cell(*candidate);
    if (!label_column || !is_labelled_balance_line(*between, m_.columns, *label_column, kOpeningCaptions)) {
      return std::nullopt;
    }
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
      RowView row = sheet.row(r);
      if (row.number() >= number) break;
      if (row_date(row, m_)) return std::nullopt;
      for (AssignmentRole role : {AssignmentRole::debit, AssignmentRole::credit}) {
        auto text = role_text(row, m_.columns, role);
        if (text && import::parse_money(*text)) return std::nullopt;
      }
      if (recognise_section_heading(row, m_, sheet)) return std::nullopt;
    }
    ClassifiedRow as_heading = classify_source_row(RowClassification{
        .source_key = in_.source.native_fingerprint, .sheet = sheet, .row = *candidate, .mapping = m_,
        .header_row_number = 0, .header_row = headed_header_});
    if (as_heading.fate != RowFate::discardSectionHeading || as_heading.account_code != heading->code ||
        as_heading.account_name != heading->name) {
      return std::nullopt;
    }
    ClassifiedRow first = classify_source_row(RowClassification{
        .source_key = in_.source.native_fingerprint, .sheet = sheet, .row = *below, .mapping = m_,
        .header_row_number = m_.header_row, .header_row = headed_header_,
        .section = AccountSection{heading->code, heading->name, heading->synthesised}});
    if (first.fate != RowFate::keep || first.account_code != heading->code || first.account_name != heading->name) {
      return std::nullopt;
    }
    return number;
  }

  // ---- Page-top title rows -------------------------------------------------

  // The lines printed above the headed sheet's header that a page break may
  // print again: not blank, not dated, without an amount, and not the
  // account heading (or its opening line) that opens the first section.
  std::vector<RowView> find_title_rows() const {
    std::vector<RowView> titles;
    const SourceSheet& sheet = in_.headed;
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
      RowView row = sheet.row(r);
      if (row.number() >= m_.header_row) break;
      if (!first_filled_cell(row) || row_date(row, m_)) continue;
      if (leading_heading_ && (row.number() == *leading_heading_ || row.number() == *leading_heading_ + 1)) continue;
      if (role_text(row, m_.columns, AssignmentRole::debit) || role_text(row, m_.columns, AssignmentRole::credit)) {
        continue;
      }
      titles.push_back(row);
    }
    return titles;
  }

  // ---- Parts ----------------------------------------------------------------

  void walk_part(const WalkPart& part) {
    // A continuation sheet is lined up under the headed sheet's columns.
    std::unique_ptr<SourceSheet> lined_up;
    if (part.column_shift != 0) {
      lined_up = std::make_unique<SourceSheet>(line_up_continuation_sheet(*part.sheet, part.column_shift));
    }
    const SourceSheet& sheet = lined_up ? *lined_up : *part.sheet;
    // What the header says about the side fields is the same for every row
    // of the part: the headed sheet's header, or this sheet's own row
    // numbered headerRow when the headed sheet lacks one.
    const std::optional<RowView> header = headed_header_ ? headed_header_ : row_by_number(sheet, m_.header_row);
    std::optional<HeaderColumns> header_columns;
    if (header) header_columns = read_header_columns(*header, m_);
    if (classifies_in_blocks(part)) {
      walk_in_blocks(part, header_columns ? &*header_columns : nullptr);
      return;
    }

    KnownAccountNames names;
    NarrativeContinuations narratives;
    bool narrative_mode = false;
    LayoutMapping unwrapped = m_;
    unwrapped.wraps = false;
    if (m_.wraps) {
      names = collect_known_account_names(sheet, m_.columns, 0, part.header_row);
      if (part.column_shift == 0) narratives = find_narrative_continuations(sheet, m_);
      narrative_mode = narratives.owners.size() >= 2;
    }

    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
      RowView row = sheet.row(r);
      const std::uint32_t number = row.number();
      std::optional<std::string> leading;
      if (part.leading_is_account && part.column_shift != 0) {
        leading = leading_account_text(part.sheet->row(r), part.column_shift);
      }
      auto own_code = role_text(row, m_.columns, AssignmentRole::accountCode);
      const LayoutMapping& classify_with =
          narrative_mode && !narratives.rows.contains(number) ? unwrapped : m_;
      ClassifiedRow row_out =
          classify_row(part, sheet, row, passed_section(own_code), classify_with,
                       leading ? std::optional<std::string_view>(*leading) : std::nullopt,
                       header_columns ? &*header_columns : nullptr);

      if (m_.kind == LayoutKind::sectionedByAccount && row_out.fate == RowFate::keep &&
          !row_out.account_code_synthesised && trimmed(row_out.account_name).empty() && !section_.name.empty() &&
          own_code && *own_code != section_.code) {
        result_.nameless.push_back(NamelessCandidate{sheet.name(), number, section_.name});
      }

      if (part.headed) {
        block_unsupported_section(sheet, r, row, row_out);
        frame_literal_balance(sheet, r, row, row_out);
        frame_account_total(sheet, r, row, row_out);
      }

      if (m_.wraps && merge_continuation(row, row_out, names, narrative_mode, narratives, part)) continue;

      // The user's fate for the row comes first: a row the user calls page
      // furniture opens no account and changes none.
      const bool overridden = part.column_shift == 0 && apply_override(number, row_out);
      settle_row(row, row_out, overridden, result_.rows.size());
      result_.rows.push_back(std::move(row_out));
    }
  }

  // The section a row is classified in: the current one, without its name
  // when a synthesised section meets a row with another code of its own.
  AccountSection passed_section(std::optional<std::string_view> own_code) const {
    AccountSection passed{section_.code, section_.name, section_.synthesised};
    if (section_.synthesised && !heading_synthesised_ && own_code) {
      if (*own_code != section_.code) passed.name.clear();
    }
    return passed;
  }

  ClassifiedRow classify_row(const WalkPart& part, const SourceSheet& sheet, const RowView& row,
                             const AccountSection& passed, const LayoutMapping& classify_with,
                             std::optional<std::string_view> leading, const HeaderColumns* header_columns) const {
    const std::uint32_t number = row.number();
    const bool is_leading_heading = part.headed && leading_heading_ && number == *leading_heading_;
    ClassifiedRow row_out = classify_source_row(RowClassification{
        .source_key = in_.source.native_fingerprint, .sheet = sheet, .row = row, .mapping = classify_with,
        .header_row_number = is_leading_heading ? 0 : part.header_row, .header_row = headed_header_,
        .section = passed, .leading_account_text = leading,
        .signed_occurrences = in_.signed_occurrences, .review_map = in_.review_map,
        .header_columns = header_columns, .title_rows = &title_rows_});
    if (!in_.source.csv_records.empty()) {
      if (const auto* record = csv_record_for(in_.source, number)) row_out.identity.csv_records.push_back(*record);
    }
    return row_out;
  }

  // The current section and the account list after the row at `at` (the
  // rows before it final).
  void settle_row(const RowView& row, ClassifiedRow& row_out, bool overridden, std::size_t at) {
    track_section(row, row_out, overridden, at);
    if (row_out.account_code.empty()) return;
    const bool heading = row_out.fate == RowFate::discardSectionHeading;
    if (!heading && listed_recently(row_out)) return;
    result_.accounts.push_back(AccountListEntry{row_out.account_code, row_out.account_name, row.number(),
                                                row_out.account_code_synthesised});
    if (heading) {
      heading_account_entry_ = result_.accounts.size() - 1;
    } else if (m_.kind != LayoutKind::sectionedByAccount) {
      recent_accounts_[recent_next_++ % recent_accounts_.size()] = result_.accounts.size();
    }
  }

  // The account list's readers ask only which codes were read with which
  // names, and in what order each was first read, so an entry that repeats
  // one listed just before adds nothing. Outside an account-sectioned report
  // only a heading's own entry is ever changed after it is listed: such
  // entries are neither left out nor stand for a repeat. (In a sectioned
  // report a framed opening's entry may change too: nothing is left out.)
  bool listed_recently(const ClassifiedRow& row) const {
    for (std::size_t listed : recent_accounts_) {
      if (listed == 0) continue;
      const AccountListEntry& entry = result_.accounts[listed - 1];
      if (entry.synthesised == row.account_code_synthesised && entry.code == row.account_code &&
          entry.name == row.account_name) {
        return true;
      }
    }
    return false;
  }

  // ---- Large sheets not sectioned by account ----------------------------------

  // Outside an account-sectioned report every step after a row's
  // classification but the user's fate and the current section is for
  // sectioned reports or wrapped layouts, and the section stays empty
  // unless the user's fate makes a row a heading. So the rows of one large
  // sheet are classified in blocks side by side as if in no section, and
  // then walked in order: a row that does stand in a section is classified
  // again there, before its fate and the section are settled as above.
  bool classifies_in_blocks(const WalkPart& part) const {
    return m_.kind != LayoutKind::sectionedByAccount && !m_.wraps && in_.parts.size() == 1 &&
           part.sheet == &in_.headed && part.column_shift == 0 && part.sheet->row_count() >= kRowsInBlocks &&
           result_.rows.empty() && result_.rows.capacity() >= part.sheet->row_count();
  }

  void walk_in_blocks(const WalkPart& part, const HeaderColumns* header_columns) {
    const SourceSheet& sheet = *part.sheet;
    const std::size_t count = sheet.row_count();
    std::vector<ClassifiedRow>& rows = result_.rows;
    // The rows' pages are supplied a block on each thread before the rows
    // are made.
    auto* const storage = reinterpret_cast<unsigned char*>(rows.data());
    const std::size_t row_bytes = sizeof(ClassifiedRow);
    core::run_in_blocks(count, kWalkBlocks, [&](std::size_t, std::size_t from, std::size_t to) {
      platform::map_for_writing(storage + from * row_bytes, (to - from) * row_bytes);
    });
    rows.resize(count);
    // Each row is made where it lies, in place of the empty row there, with
    // no copy to move in and free; should making it fail, an empty row takes
    // its place again.
    core::run_in_chunks(count, kWalkBlocks, kWalkChunk, [&](std::size_t, std::size_t from, std::size_t to) {
      for (std::size_t r = from; r < to; ++r) {
        void* const slot = &rows[r];
        std::destroy_at(&rows[r]);
        try {
          ::new (slot) ClassifiedRow(
              classify_row(part, sheet, sheet.row(r), AccountSection{}, m_, std::nullopt, header_columns));
        } catch (...) {
          ::new (slot) ClassifiedRow();
          throw;
        }
      }
    });
    for (std::size_t r = 0; r < count; ++r) {
      RowView row = sheet.row(r);
      const AccountSection passed = passed_section(role_text(row, m_.columns, AssignmentRole::accountCode));
      if (passed != AccountSection{}) {
        rows[r] = classify_row(part, sheet, row, passed, m_, std::nullopt, header_columns);
      }
      const bool overridden = apply_override(row.number(), rows[r]);
      settle_row(row, rows[r], overridden, r);
    }
  }

  // ---- Step 7: an account name over an opening balance ---------------------

  void block_unsupported_section(const SourceSheet& sheet, std::size_t index, const RowView& row, ClassifiedRow& out) {
    if (m_.kind != LayoutKind::sectionedByAccount || row.number() <= m_.header_row ||
        out.fate == RowFate::discardSectionHeading || row_date(row, m_)) {
      return;
    }
    auto first = first_filled_cell(row);
    if (!first) return;
    std::string_view text = trimmed(row[*first].text);
    if (!is_name_like(text) || is_title_like(text) || import::is_balance_label(text)) return;
    if (auto colon = text.find(':'); colon != std::string_view::npos) {
      if (is_account_code_token(trimmed(text.substr(0, colon))) && !trimmed(text.substr(colon + 1)).empty()) return;
    }
    if (split_code_and_name(text)) return;
    auto next = next_filled_row(sheet, index, row.number());
    if (!next) return;
    RowView below = sheet.row(*next);
    if (row_date(below, m_)) return;
    auto below_first = first_filled_cell(below);
    if (!below_first || !label_equals(below[*below_first].text, "opening balance")) return;
    block_row(out, std::string(kUnsupportedSectionReason));
    out.account_code.clear();
    out.account_name.clear();
    out.account_code_synthesised = false;
    section_ = Section{};
    heading_synthesised_ = false;
  }

  // ---- Step 8: framed literal opening and closing lines --------------------

  void frame_literal_balance(const SourceSheet& sheet, std::size_t index, const RowView& row, ClassifiedRow& out) {
    if (!in_.roles_unique || !in_.width_ok || m_.kind != LayoutKind::sectionedByAccount ||
        out.account_code.empty() || out.account_name.empty()) {
      return;
    }
    auto label = first_filled_cell(row);
    if (!label) return;
    const bool blocked = out.fate == RowFate::blocked;
    const bool brought = blocked && is_labelled_balance_line(row, m_.columns, *label, kBroughtForward);
    const bool leading_opening = leading_heading_ && row.number() + 1 == m_.header_row &&
                                 out.fate == RowFate::discardTitle &&
                                 is_labelled_balance_line(row, m_.columns, *label, kOpeningCaptions);
    if (brought || leading_opening) {
      if (frames_opening(sheet, index, row, out)) {
        const std::uint32_t first = result_.rows.back().identity.original_row_number;
        become_control(row, out, RowFate::discardOpeningBalance, scope_rows("framed literal opening: account section rows ", first, row.number()));
      }
      return;
    }
    if (blocked && is_labelled_balance_line(row, m_.columns, *label, kCarriedForward)) {
      if (auto first = closing_frame(out)) {
        become_control(row, out, RowFate::discardClosingBalance,
                       scope_rows("framed literal closing: account section rows ", *first, row.number()));
      }
    }
  }

  bool frames_opening(const SourceSheet& sheet, std::size_t index, const RowView& row, const ClassifiedRow& out) {
    if (result_.rows.empty()) return false;
    const ClassifiedRow& before = result_.rows.back();
    if (before.fate != RowFate::discardSectionHeading || !same_account(before, out) ||
        before.identity.original_row_number + 1 != row.number()) {
      return false;
    }
    if (index + 2 >= sheet.row_count()) return false;
    RowView first = sheet.row(index + 1);
    RowView second = sheet.row(index + 2);
    if (first.number() != row.number() + 1 || second.number() != row.number() + 2) return false;
    if (!headed_header_ || !is_plain_header(*headed_header_, m_.date_order) ||
        !repeats_header_exactly(first, *headed_header_)) {
      return false;
    }
    if (has_formula_or_error_cell(second)) return false;
    ClassifiedRow posting = classify_source_row(RowClassification{
        .source_key = in_.source.native_fingerprint, .sheet = sheet, .row = second, .mapping = m_,
        .header_row_number = m_.header_row, .header_row = headed_header_,
        .section = AccountSection{section_.code, section_.name, section_.synthesised},
        .signed_occurrences = in_.signed_occurrences, .review_map = in_.review_map});
    if (posting.fate != RowFate::keep || is_packet_reader_excluded(posting)) return false;
    if (is_nonzero_amount(posting.debit) && is_nonzero_amount(posting.credit)) return false;
    if (posting.account_name != out.account_name) return false;
    if (out.account_code_synthesised) return !posting.account_code_synthesised;
    return posting.account_code == out.account_code;
  }

  std::optional<std::uint32_t> closing_frame(const ClassifiedRow& out) const {
    bool postings = false;
    for (std::size_t i = result_.rows.size(); i-- > 0;) {
      const ClassifiedRow& r = result_.rows[i];
      if (!same_account(r, out)) return std::nullopt;
      switch (r.fate) {
        case RowFate::discardPageHeader:
        case RowFate::discardTitle:
        case RowFate::blocked:
        case RowFate::discardOpeningBalance: break;
        case RowFate::keep: postings = true; break;
        case RowFate::discardAuditTrailTotal:
          if (r.control_formula || !r.control_scope || !r.control_scope->starts_with(kAccountSectionScopePrefix)) {
            return std::nullopt;
          }
          break;
        case RowFate::discardClosingBalance: return std::nullopt;
        case RowFate::discardSectionHeading:
          if (!postings) return std::nullopt;
          return r.identity.original_row_number;
      }
    }
    return std::nullopt;
  }

  void become_control(const RowView& row, ClassifiedRow& out, RowFate fate, std::string scope) {
    ClassifiedRow control = new_classified_row(out.identity, fate, section_.code.empty() ? out.account_code : section_.code,
                                               section_.name.empty() ? out.account_name : section_.name,
                                               section_.code.empty() ? out.account_code_synthesised : section_.synthesised);
    control = read_control_row_amounts(row, m_.columns, std::move(control));
    control.control_scope = std::move(scope);
    control.control_note = fate == RowFate::discardAuditTrailTotal ? std::string(kLiteralAccountNote)
                                                                   : std::string(kFramedBalanceNote);
    out = std::move(control);
  }

  // ---- Step 9: literal account totals -------------------------------------

  void frame_account_total(const SourceSheet& sheet, std::size_t index, const RowView& row, ClassifiedRow& out) {
    if (m_.kind != LayoutKind::sectionedByAccount || row.number() <= m_.header_row || !in_.roles_unique ||
        row_date(row, m_) || out.fate != RowFate::blocked) {
      return;
    }
    auto debit = first_column_with(m_.columns, AssignmentRole::debit);
    auto credit = first_column_with(m_.columns, AssignmentRole::credit);
    if (!debit || !credit || *debit == *credit) return;
    for (std::size_t c = 0; c < row.size(); ++c) {
      std::string_view text = trimmed(row[c].text);
      if (row[c].formula || is_spreadsheet_error_text(text)) return;
      if (!text.empty() && c != *debit && c != *credit && row[c].excel_serial) return;
    }
    if (!is_labelled_total_row(row, m_, kAccountTotal)) {
      if (out.block_reason == kNoDateReason && is_account_total_caption(row)) {
        out.block_reason = std::string(kUnprovenAccountTotalReason);
      } else if (follows_cut_account_total(sheet, index, row, out)) {
        out.block_reason = std::string(kCutAccountTotalReason);
      }
      return;
    }
    auto first = section_heading_row(result_.rows, out);
    if (!first) {
      // Left blocked: the reason says what the line is, not that it lacks a date.
      out.block_reason = std::string(kUnprovenAccountTotalReason);
      return;
    }
    become_control(row, out, RowFate::discardAuditTrailTotal, scope_rows(kAccountSectionScopePrefix, *first, row.number()));
  }

  // A row of amounts alone (debit, credit or running balance) below a lone
  // "Account total" caption, with only blank rows, page lines and repeated
  // column headers between: the caption ended a page and its amounts went
  // over to the next.
  bool follows_cut_account_total(const SourceSheet& sheet, std::size_t index, const RowView& row,
                                 const ClassifiedRow& out) const {
    if (out.block_reason != kNoDateReason) return false;
    bool amount = false;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (trimmed(row[c].text).empty()) continue;
      if (!is_amount_column(c) || !is_amount_within_limit(row[c].text)) return false;
      amount = true;
    }
    if (!amount) return false;
    for (std::size_t k = index; k-- > 0;) {
      RowView above = sheet.row(k);
      if (above.number() <= m_.header_row) return false;
      if (is_blank_row(above) || is_page_line(above) ||
          (headed_header_ && repeats_header_exactly(above, *headed_header_))) {
        continue;
      }
      return is_account_total_caption(above);
    }
    return false;
  }

  bool is_amount_column(std::size_t c) const {
    for (const ColumnAssignment& a : m_.columns) {
      if (a.column == c &&
          (a.role == AssignmentRole::debit || a.role == AssignmentRole::credit || a.role == AssignmentRole::cumulative)) {
        return true;
      }
    }
    return false;
  }

  static bool is_blank_row(const RowView& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!trimmed(row[c].text).empty()) return false;
    }
    return true;
  }

  // "Page 3 of 12" and the like, in any cell.
  static bool is_page_line(const RowView& row) {
    std::string text;
    for (std::size_t c = 0; c < row.size(); ++c) {
      for (char ch : row[c].text) text += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
      text += ' ';
    }
    return text.find("page ") != std::string::npos && text.find(" of ") != std::string::npos;
  }

  // A row whose one filled cell reads "Account total" and holds no amount.
  static bool is_account_total_caption(const RowView& row) {
    std::size_t filled = 0;
    bool caption = false;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (trimmed(row[c].text).empty()) continue;
      ++filled;
      caption = label_equals(row[c].text, kAccountTotal[0]);
    }
    return filled == 1 && caption;
  }

  // ---- Step 10: description-only continuations -----------------------------

  bool merge_continuation(const RowView& row, const ClassifiedRow& out, const KnownAccountNames& names,
                          bool narrative_mode, const NarrativeContinuations& narratives, const WalkPart& part) {
    if (out.fate != RowFate::blocked || (part.column_shift == 0 && in_.overrides.contains(row.number()))) return false;
    if (result_.rows.empty() || !is_continuation_candidate(row, m_.columns, names)) return false;
    ClassifiedRow& previous = result_.rows.back();
    if (previous.identity.sheet_name != out.identity.sheet_name || !can_own_continuation(previous)) return false;
    const std::uint32_t last = previous.identity.continuation_rows.empty()
                                   ? previous.identity.original_row_number
                                   : previous.identity.continuation_rows.back();
    if (last + 1 != row.number()) return false;
    if (narrative_mode) {
      auto owner = narratives.owners.find(row.number());
      if (owner == narratives.owners.end() || owner->second != previous.identity.original_row_number) return false;
      if (has_formula_or_error_cell(row)) return false;
    }
    auto text = role_text(row, m_.columns, AssignmentRole::description);
    if (!text) return false;
    if (previous.description && !previous.description->empty()) {
      *previous.description += ' ';
      *previous.description += *text;
    } else {
      previous.description = std::string(*text);
    }
    previous.identity.continuation_rows.push_back(row.number());
    for (const auto& record : out.identity.csv_records) previous.identity.csv_records.push_back(record);
    return true;
  }

  // ---- Step 11: the current section ----------------------------------------

  // `at` is the row's position in the rows; those before it are final.
  void track_section(const RowView& row, ClassifiedRow& out, bool overridden, std::size_t at) {
    if (out.fate == RowFate::discardSectionHeading) {
      section_ = Section{out.account_code, out.account_name, out.account_code_synthesised};
      heading_synthesised_ = out.account_code_synthesised;
      heading_row_ = at;
      heading_account_entry_.reset();
      return;
    }
    if (out.fate == RowFate::discardOpeningBalance && !out.account_code.empty() && !out.account_name.empty()) {
      if (out.account_code != section_.code || out.account_name != section_.name) {
        section_ = Section{out.account_code, out.account_name, out.account_code_synthesised};
        heading_synthesised_ = false;
      }
      return;
    }
    // A marked opening line opens its account by its cells, unless the user
    // gave the row another fate.
    if (m_.kind == LayoutKind::sectionedByAccount && !overridden && !row_date(row, m_)) {
      auto reference = role_text(row, m_.columns, AssignmentRole::reference);
      if (reference && label_equals(*reference, "opening balance")) {
        auto code = role_text(row, m_.columns, AssignmentRole::accountCode);
        auto name = role_text(row, m_.columns, AssignmentRole::description);
        if (code && has_account_code_form(*code) && name) {
          section_ = Section{std::string(*code), std::string(*name), false};
          heading_synthesised_ = false;
        }
        return;
      }
    }
    if (heading_synthesised_ && out.fate == RowFate::keep && !out.account_code_synthesised &&
        !out.account_code.empty() && out.account_name == section_.name && out.account_code != section_.code) {
      replace_synthesised_code(out.account_code, at);
    }
  }

  // `done` rows are final: the heading and the line below it lie among them.
  void replace_synthesised_code(const std::string& code, std::size_t done) {
    const std::string old = section_.code;
    if (heading_row_ && *heading_row_ < done) {
      ClassifiedRow& heading = result_.rows[*heading_row_];
      if (heading.account_code == old) {
        heading.account_code = code;
        heading.account_code_synthesised = false;
        if (heading_account_entry_) {
          result_.accounts[*heading_account_entry_].code = code;
          result_.accounts[*heading_account_entry_].synthesised = false;
        }
        const std::size_t below = *heading_row_ + 1;
        if (below < done) {
          ClassifiedRow& opening = result_.rows[below];
          if (opening.identity.sheet_name == heading.identity.sheet_name && opening.account_code == old &&
              opening.account_name == heading.account_name && opening.control_scope &&
              opening.control_scope->starts_with("framed literal opening")) {
            opening.account_code = code;
            opening.account_code_synthesised = false;
            for (AccountListEntry& entry : result_.accounts) {
              if (entry.row == opening.identity.original_row_number && entry.code == old) {
                entry.code = code;
                entry.synthesised = false;
              }
            }
          }
        }
      }
    }
    section_.code = code;
    section_.synthesised = false;
    heading_synthesised_ = false;
  }

  // ---- Step 13: the user's decisions -------------------------------------------

  // Applies the user's fate for the row when it may replace the row's own;
  // true when it did. A heading the user turns into other furniture keeps
  // the account of the section it stands in, not the one it would have
  // opened.
  bool apply_override(std::uint32_t number, ClassifiedRow& out) const {
    if (in_.review_map && in_.review_map->contains(number)) return false;
    auto it = in_.overrides.find(number);
    if (it == in_.overrides.end()) return false;
    const RowFate fate = it->second;
    const bool applies = (out.fate != RowFate::keep && fate != RowFate::keep) ||
                         (out.fate == RowFate::keep && is_packet_reader_excluded(out)) ||
                         (out.fate == RowFate::blocked && out.block_reason == kDatedBalanceReason);
    if (!applies) return false;
    if (out.fate == RowFate::discardSectionHeading && fate != RowFate::discardSectionHeading) {
      out.account_code = section_.code;
      out.account_name = section_.name;
      out.account_code_synthesised = section_.synthesised;
    }
    out.fate = fate;
    if (fate != RowFate::blocked) out.block_reason.reset();
    return true;
  }

  const WalkInputs& in_;
  const LayoutMapping& m_;
  std::optional<RowView> headed_header_;
  std::optional<std::uint32_t> leading_heading_;
  std::vector<RowView> title_rows_;
  Section section_;
  bool heading_synthesised_ = false;
  std::optional<std::size_t> heading_row_;
  std::optional<std::size_t> heading_account_entry_;
  // Positions (one past) in the account list of the entries last listed
  // that may stand for a repeat; 0 for none.
  std::array<std::size_t, 8> recent_accounts_{};
  std::size_t recent_next_ = 0;
  WalkResult result_;
};

}  // namespace

OverrideMap gather_overrides(const std::vector<FateOverride>& overrides) {
  OverrideMap map;
  for (const FateOverride& o : overrides) map[o.original_row_number] = o.fate;
  return map;
}

WalkResult walk_rows(const WalkInputs& inputs) { return Walk(inputs).run(); }

}  // namespace ledvik::ledger_source
