// The section phase of the alignment proof: every row the layout left is a
// preamble, account-type, opening, closing, posting or blank line, and every
// account section adds up exactly.

#include <algorithm>
#include <set>
#include <unordered_set>

#include "ledvik/core/text/unicode.hpp"
#include "legacy/ledger_sheet.hpp"

namespace ledvik::import::legacy_sheet {
namespace {

ProofRefusal refuse_sections(const char* reason, std::uint32_t row) { return {reason, row}; }

// An optional sign, digits and at most one decimal point, with at least one digit.
bool reads_as_plain_decimal(std::string_view text) {
  // One sign at most comes off, so "--5" fails in the loop while "-5", ".5" and "5." pass; "+."
  // and the empty text fail for want of a digit.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  bool digit = false;
  bool point = false;
  for (char ch : text) {
    if (ledvik::text::is_ascii_digit(ch)) {
      digit = true;
    } else if (ch == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// A row without cells passes too, as all_of holds for an empty range. A cell without text, or one
// whose text is spaces, makes the row fail.
bool all_empty_texts(const SheetRow& row) {
  return std::all_of(row.cells.begin(), row.cells.end(), [](const SheetCell& c) {
    const std::string* text = c.cell->text();
    return text != nullptr && text->empty();
  });
}

// True when every non-blank cell of the row stands in one of the columns.
bool only_in(const SheetRow& row, std::initializer_list<std::uint32_t> columns) {
  return std::all_of(row.cells.begin(), row.cells.end(), [&columns](const SheetCell& c) {
    return is_blank(c.cell) || std::find(columns.begin(), columns.end(), c.column) != columns.end();
  });
}

// One account between its opening and closing row. Which side makes the running balance grow is
// not known beforehand, so both readings are tried side by side. With an opening debit of 100 and
// a posting of 30 credit, a displayed 70 fits the debit reading (100 - 30) and rules out the
// credit one (-100 + 30 = -70).
struct OpenSection {
  std::uint32_t opening_row = 0;
  std::string label;
  std::string code;
  std::string name;
  Decimal opening;
  Decimal run_debit_positive;         // runA
  Decimal run_credit_positive;        // runB
  // Once false, a flag stays false until the next opening. That is what remembers a mismatch,
  // since both runs move on to the displayed balance.
  bool debit_positive_holds = true;   // okA
  bool credit_positive_holds = true;  // okB
  std::vector<PostingProof> postings;
};

class SectionWalk {
 public:
  // The amount columns are taken as three neighbours from group_start. The layout is held by
  // reference and changed by the walk, so it must outlive this object.
  SectionWalk(const LedgerSheet& sheet, Layout& layout)
      : sheet_(sheet),
        layout_(layout),
        date_(layout.header.date()),
        reference_(layout.header.reference()),
        description_(layout.header.description()),
        boundary_(layout.header.description() + 1),
        debit_(layout.group_start),
        credit_(layout.group_start + 1),
        running_(layout.group_start + 2) {}

  // The first matching test decides what a row is, and a row that matches none ends the proof. The
  // layout must hold at least one header row, because the rows above the first one are judged as
  // preamble.
  Result<std::vector<BlockProof>, ProofRefusal> run() {
    const std::uint32_t first_header = layout_.header_rows.front();
    for (const SheetRow& row : sheet_.rows()) {
      const std::uint32_t r = row.row;
      // Skipping leaves preceding_posting_ as it was, so layout rows between two postings do not
      // break the continuity that a posting with blank sides needs.
      if (layout_.furniture.contains(r)) continue;
      if (r < first_header) {
        LEDVIK_TRY_VOID(preamble(row));
      } else if (is_text(cell_at(row, date_), "Account Type :")) {
        LEDVIK_TRY_VOID(account_type(row));
      } else if (is_text(cell_at(row, boundary_), "Opening Balance")) {
        LEDVIK_TRY_VOID(opening(row));
      } else if (is_text(cell_at(row, boundary_), "Closing Balance")) {
        LEDVIK_TRY_VOID(closing(row));
      } else if (std::optional<Date> date = slash_date(cell_at(row, date_), layout_.day_first)) {
        LEDVIK_TRY_VOID(posting(row, *date));
      } else if (all_empty_texts(row)) {
        // An empty row inside a section does break that continuity: clearing the flag makes
        // posting() refuse a following row with blank sides, although the empty row now counts as
        // furniture.
        layout_.furniture.insert(r);
        preceding_posting_ = false;
      } else {
        return fail(refuse_sections("unexplained source row", r));
      }
    }
    return finish();
  }

 private:
  Result<void, ProofRefusal> preamble(const SheetRow& row) {
    for (const SheetCell& c : row.cells) {
      const std::string* text = c.cell->text();
      // Empty text passes, as it has no digit. A preamble cell "2024" is refused, while
      // "01/02/2024" passes because the slash ends the decimal reading.
      if (text == nullptr || reads_as_plain_decimal(ledvik::text::trim_white_space(*text))) {
        return fail(refuse_sections("numeric preamble", row.row));
      }
    }
    layout_.furniture.insert(row.row);
    return ok();
  }

  Result<void, ProofRefusal> account_type(const SheetRow& row) {
    const LiteralCell* reference = cell_at(row, reference_);
    const bool named =
        reference != nullptr && reference->is_text() && !reference->text_value().empty();
    // An account type line may stand between sections but not inside one, and its row may hold
    // nothing besides the label and the reference.
    if (open_ || !named || !only_in(row, {date_, reference_})) {
      return fail(refuse_sections("unproved account type boundary", row.row));
    }
    layout_.furniture.insert(row.row);
    return ok();
  }

  // The signed amount of an opening or closing line: debit less credit.
  Result<Decimal, ProofRefusal> boundary_amount(const SheetRow& row) {
    const AmountReading debit = classify_amount_cell(cell_at(row, debit_));
    const AmountReading credit = classify_amount_cell(cell_at(row, credit_));
    if (debit.kind == AmountKind::Unreadable) return fail(refuse_sections("unreadable debit", row.row));
    if (credit.kind == AmountKind::Unreadable) return fail(refuse_sections("unreadable credit", row.row));
    if (debit.kind == AmountKind::Absent && credit.kind == AmountKind::Absent) {
      return fail(refuse_sections("boundary has no explicit side", row.row));
    }
    // An absent side takes part with its value, which therefore has to be zero: a lone credit of
    // 250 gives -250.
    auto amount = debit.value.checked_sub(credit.value);
    if (!amount) return fail(refuse_sections("decimal range", row.row));
    return *amount;
  }

  Result<void, ProofRefusal> opening(const SheetRow& row) {
    const std::uint32_t r = row.row;
    if (open_) return fail(refuse_sections("overlapping account sections", r));
    const LiteralCell* identity = cell_at(row, date_);
    if (identity == nullptr || !identity->is_text()) {
      return fail(refuse_sections("missing account identity", r));
    }
    const std::string& label = identity->text_value();
    // The label splits at the first " (" and its last bracket closes the name: "1200 (Bank (EUR))"
    // gives code "1200" and name "Bank (EUR)".
    const std::size_t split = label.find(" (");
    if (split == std::string::npos || split + 2 == label.size() || label.back() != ')') {
      return fail(refuse_sections("unreadable account identity", r));
    }
    std::string code = label.substr(0, split);
    std::string name = label.substr(split + 2, label.size() - split - 3);
    // The set receives a copy, so the code can still be moved later. It covers the whole sheet: a
    // second section with the same code is refused even under another name.
    if (code.empty() || name.empty() || !used_codes_.insert(code).second) {
      return fail(refuse_sections("duplicate or empty account identity", r));
    }
    LEDVIK_TRY(const Decimal amount, boundary_amount(row));
    if (!only_in(row, {date_, boundary_, debit_, credit_})) {
      return fail(refuse_sections("unexplained opening cells", r));
    }
    // A fresh section is needed because closing() moved the texts and postings out and the two
    // flags may be false.
    section_ = OpenSection{};
    section_.opening_row = r;
    section_.label = label;
    section_.code = std::move(code);
    section_.name = std::move(name);
    section_.opening = amount;
    section_.run_debit_positive = amount;
    section_.run_credit_positive = amount.negated();
    open_ = true;
    preceding_posting_ = false;
    return ok();
  }

  Result<void, ProofRefusal> posting(const SheetRow& row, const Date& date) {
    const std::uint32_t r = row.row;
    if (!open_) return fail(refuse_sections("posting outside explicit account", r));
    const AmountReading debit = classify_amount_cell(cell_at(row, debit_));
    const AmountReading credit = classify_amount_cell(cell_at(row, credit_));
    const AmountReading running = classify_amount_cell(cell_at(row, running_));
    if (debit.kind == AmountKind::Unreadable) return fail(refuse_sections("unreadable debit", r));
    if (credit.kind == AmountKind::Unreadable) return fail(refuse_sections("unreadable credit", r));
    if (running.kind == AmountKind::Unreadable)
      return fail(refuse_sections("unreadable running balance", r));
    if (running.kind == AmountKind::Absent) return fail(refuse_sections("missing running balance", r));
    // The sum is not kept; it proves that the two sizes add up within the decimal range, whatever
    // their signs.
    if (!debit.value.abs().checked_add(credit.value.abs())) {
      return fail(refuse_sections("absolute amount decimal range", r));
    }
    const LiteralCell* reference = cell_at(row, reference_);
    std::string reference_text = reference == nullptr ? std::string() : displayed_text(*reference);
    if (reference_text.empty()) return fail(refuse_sections("missing reference", r));
    const LiteralCell* description = cell_at(row, description_);
    if (description == nullptr || !description->is_text() || description->text_value().empty()) {
      return fail(refuse_sections("missing description", r));
    }
    const bool both_blank = debit.kind == AmountKind::Absent && credit.kind == AmountKind::Absent;
    if (both_blank) {
      // The flag is set after a posting is stored and cleared by opening(), so when it is true
      // postings.back() exists.
      if (!preceding_posting_) return fail(refuse_sections("blank sides have no preceding posting", r));
      for (std::uint32_t k = section_.postings.back().row + 1; k < r; ++k) {
        if (!layout_.furniture.contains(k)) {
          return fail(refuse_sections("blank-side continuity crosses an unexplained physical gap", r));
        }
      }
    }
    auto movement = debit.value.checked_sub(credit.value);
    if (!movement) return fail(refuse_sections("decimal range", r));

    // After a displayed 100, a debit of 30 must show 130 in the debit reading or 70 in the credit
    // one.
    const auto debit_positive = section_.run_debit_positive.checked_add(*movement);
    const auto credit_positive = section_.run_credit_positive.checked_sub(*movement);
    // An overflow counts as a mismatch for that reading, not as a refusal; a wrong balance is
    // refused at the closing row.
    section_.debit_positive_holds =
        section_.debit_positive_holds && debit_positive && *debit_positive == running.value;
    section_.credit_positive_holds =
        section_.credit_positive_holds && credit_positive && *credit_positive == running.value;
    section_.run_debit_positive = running.value;
    section_.run_credit_positive = running.value;

    PostingProof proof;
    proof.row = r;
    proof.date = date.to_iso();
    proof.reference = std::move(reference_text);
    proof.description = description->text_value();
    // A side is recorded when its cell held an amount, so a blank side stays distinct from a zero.
    if (debit.kind == AmountKind::Readable) proof.debit = decimal_text(debit.value);
    if (credit.kind == AmountKind::Readable) proof.credit = decimal_text(credit.value);
    proof.displayed_running = decimal_text(running.value);
    // This holds because of closing(): without movement a reading survives if the balance equals
    // the one before, and closing() refuses when neither survives.
    proof.unchanged_running_continuity = both_blank;
    section_.postings.push_back(std::move(proof));
    preceding_posting_ = true;
    return ok();
  }

  Result<void, ProofRefusal> closing(const SheetRow& row) {
    const std::uint32_t r = row.row;
    if (!open_) return fail(refuse_sections("closing without opening", r));
    LEDVIK_TRY(const Decimal closing_amount, boundary_amount(row));
    if (!only_in(row, {boundary_, debit_, credit_})) {
      return fail(refuse_sections("unexplained closing cells", r));
    }
    const bool debit_positive =
        section_.debit_positive_holds && section_.run_debit_positive == closing_amount;
    const bool credit_positive =
        section_.credit_positive_holds && section_.run_credit_positive == closing_amount.negated();
    // Exactly one reading must hold. Both hold when, for instance, the opening, the balances and
    // the closing are all zero, and the section then shows no orientation.
    if (debit_positive == credit_positive || section_.postings.empty()) {
      return fail(refuse_sections("running orientation is absent, ambiguous or inconsistent", r));
    }
    Decimal movement;
    // Sums the recorded texts again, so the proof covers the data handed on and not just the
    // readings: an opening of 100 less 30 credit must give 70.
    for (const PostingProof& p : section_.postings) {
      if (!add_recorded(movement, p.debit, false) || !add_recorded(movement, p.credit, true)) {
        return fail(refuse_sections("decimal range", r));
      }
    }
    const auto expected = section_.opening.checked_add(movement);
    if (!expected || *expected != closing_amount) {
      return fail(refuse_sections("opening movement closing mismatch", r));
    }
    BlockProof block;
    block.opening_row = section_.opening_row;
    block.closing_row = r;
    block.account_label = std::move(section_.label);
    block.account_code = std::move(section_.code);
    block.account_name = std::move(section_.name);
    // 1 when debits raise the displayed balance, -1 when credits raise it.
    block.displayed_running_orientation = debit_positive ? std::int8_t{1} : std::int8_t{-1};
    block.postings = std::move(section_.postings);
    blocks_.push_back(std::move(block));
    open_ = false;
    return ok();
  }

  // total += side (or -= side), from a recorded decimal text; false on overflow.
  static bool add_recorded(Decimal& total, const std::optional<std::string>& side, bool subtract) {
    if (!side) return true;
    const std::optional<Decimal> value = parse_decimal_text(*side);
    if (!value) return false;
    auto next = subtract ? total.checked_sub(*value) : total.checked_add(*value);
    if (!next) return false;
    total = *next;
    return true;
  }

  Result<std::vector<BlockProof>, ProofRefusal> finish() {
    if (open_ || blocks_.empty()) return fail(refuse_sections("incomplete account section", 0));
    Decimal debits;
    Decimal credits;
    // The totals are dropped; the pass proves that debits and credits over all accounts each fit
    // the decimal range. Credits are added here, in a sum of their own.
    for (const BlockProof& block : blocks_) {
      for (const PostingProof& p : block.postings) {
        if (!add_recorded(debits, p.debit, false) || !add_recorded(credits, p.credit, false)) {
          return fail(refuse_sections("complete population decimal range", 0));
        }
      }
    }
    return std::move(blocks_);
  }

  const LedgerSheet& sheet_;
  Layout& layout_;
  const std::uint32_t date_;
  const std::uint32_t reference_;
  const std::uint32_t description_;
  const std::uint32_t boundary_;  // the column right after Description
  const std::uint32_t debit_;
  const std::uint32_t credit_;
  const std::uint32_t running_;
  std::unordered_set<std::string> used_codes_;
  bool open_ = false;
  OpenSection section_;
  bool preceding_posting_ = false;
  std::vector<BlockProof> blocks_;
};

}  // namespace

// The layout is changed as well as read: preamble, account type and empty rows join its furniture,
// and rows added before a refusal remain there.
Result<std::vector<BlockProof>, ProofRefusal> prove_sections(const LedgerSheet& sheet,
                                                             Layout& layout) {
  return SectionWalk(sheet, layout).run();
}

}  // namespace ledvik::import::legacy_sheet
