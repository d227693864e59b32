/*
 * Proposes how a ledger sheet should be read: its heading row, the role of each column, its kind
 * and its date order. suggest_layout tries a chain of recognisers, each looking for one report
 * shape, and takes the first mapping it is given; if none answers, the result is an empty layout.
 * Recognisers that find a heading row mostly build their mapping from its captions through
 * assign_header_roles. The chosen mapping is then refined from the rows themselves: account
 * column, amount basis, date order, and last whether descriptions wrap over several rows. That
 * order matters, since later steps read what earlier ones filled in.
 */
#include "ledvik/ledger_source/suggest/layout_suggestion.hpp"

#include <array>
#include <charconv>
#include <set>
#include <string>

#include "ledvik/core/date/date.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/amount_basis.hpp"
#include "ledvik/ledger_source/mapping/caption_matching.hpp"
#include "ledvik/ledger_source/mapping/continuation_rows.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"
#include "ledvik/ledger_source/mapping/layout_checks.hpp"
#include "ledvik/ledger_source/mapping/mapped_population.hpp"
#include "ledvik/ledger_source/mapping/row_classification.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"
#include "ledvik/ledger_source/signed_source/signed_source.hpp"

namespace ledvik::ledger_source {
namespace {

using List = std::span<const std::string_view>;
using R = AssignmentRole;

// The document date captions stand here as well as in kDocumentDateCaptions. A sheet with no
// posting date can then use its document date as the date, and assign_header_roles takes the role
// away again when a posting date stands beside it.
constexpr std::array<std::string_view, 7> kDateCaptions = {"date", "datum", "posting date", "transaction date",
                                                           "doc. date", "doc.date", "document date"};
constexpr std::array<std::string_view, 5> kAccountCodeCaptions = {"g/l account no", "g/l account no.", "account code",
                                                                  "account", "rekening"};
constexpr std::array<std::string_view, 3> kAccountNameCaptions = {"account name", "g/l account name",
                                                                  "ledger account"};
constexpr std::array<std::string_view, 5> kSourceCaptions = {"source", "source type", "transaction type",
                                                             "entry type", "journal type"};
constexpr std::array<std::string_view, 5> kIgnoredCaptions = {"tax", "tax rate", "tax rate name", "document type",
                                                              "user id"};
constexpr std::array<std::string_view, 2> kDescriptionCaptions = {"description", "beskrywing"};
constexpr std::array<std::string_view, 4> kReferenceCaptions = {"reference", "document no", "document no.",
                                                                "verwysing"};
constexpr std::array<std::string_view, 5> kDebitCaptions = {"debit", "debits", "debit amount", "debit amount (lcy)",
                                                            "debiet"};
constexpr std::array<std::string_view, 5> kCreditCaptions = {"credit", "credits", "credit amount",
                                                             "credit amount (lcy)", "krediet"};
constexpr std::array<std::string_view, 4> kCumulativeCaptions = {"cumulative", "running balance", "balance", "saldo"};
constexpr std::array<std::string_view, 3> kDocumentDateCaptions = {"doc. date", "doc.date", "document date"};

// The two search limits count rows from the top of the sheet while a heading row is sought. The
// two budgets count rows examined below a heading row already found, so a long preamble does not
// use them up.
constexpr std::size_t kShortSearch = 10;
constexpr std::size_t kLongSearch = 60;
constexpr std::size_t kHeadingBudget = 80;
constexpr std::size_t kAccountColumnBudget = 400;
constexpr std::size_t kYearEndRows = 8;

// The span points into the array and copies nothing, so the array must outlive it. The caption
// tables are constexpr at namespace scope or static inside their method for this reason.
template <std::size_t N>
constexpr List list(const std::array<std::string_view, N>& a) {
  return List(a.data(), a.size());
}

bool any_cell_matches(const RowView& row, List captions) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (caption_matches(row[c].text, captions)) return true;
  }
  return false;
}

bool any_cell_heading_matches(const RowView& row, std::string_view caption) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (heading_matches(row[c].text, caption)) return true;
  }
  return false;
}

bool is_blank(const CellView& cell) { return trimmed(cell.text).empty(); }

// Changes the letters A to Z and leaves other bytes alone, so accented UTF-8 text keeps its bytes
// and the result has the same length as the input.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Reads a number that fills the whole text, apart from trailing commas, so the "2026," of a period
// line still gives 2026. Empty text, a lone sign and a number too large for long give nothing.
std::optional<long> whole_number(std::string_view text, bool allow_minus) {
  while (!text.empty() && text.back() == ',') text.remove_suffix(1);
  // std::from_chars accepts no leading plus, so the sign is taken off here and the remainder is
  // read by a second call.
  if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    auto v = whole_number(text, false);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
  }
  if (text.empty()) return std::nullopt;
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first character that is not a digit, so the end must be compared too:
  // "30th" stops after 30 and is refused.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The words are views into the given text, which must stay alive while they are used. Runs of
// white space count as one gap, so no empty word is returned.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The year end a report's period line names: of the pieces of a first cell
// split at " to ", the last that begins with a day, a month name and a year
// (so "1 July 2025 to 30 June 2026" gives the end of the period), and only
// a day that its month has: a row whose last such piece names an impossible
// day gives none.
std::string find_year_end(const SourceSheet& sheet) {
  // Looks at the first cell of the leading rows and stops at the first row that yields a date. The
  // result is an ISO date, or an empty string when no row gives one.
  for (std::size_t r = 0; r < sheet.row_count() && r < kYearEndRows; ++r) {
    RowView row = sheet.row(r);
    if (row.empty()) continue;
    const std::string lower = ascii_lower(row[0].text);
    std::string_view rest = lower;
    bool dated = false;
    std::optional<ledvik::Date> end;
    while (true) {
      const std::size_t to = rest.find(" to ");
      // With no further " to " the position is npos and substr takes the whole remainder, so the
      // last piece is read before the loop breaks. A piece must begin with the day: "for the year
      // 1 july 2025" is passed over because "for" is no number.
      const std::vector<std::string_view> words = words_of(rest.substr(0, to));
      if (words.size() >= 3) {
        auto day = whole_number(words[0], false);
        auto month = month_from_name(words[1]);
        auto year = whole_number(words[2], true);
        if (day && *day >= 1 && *day <= 31 && month && year && *year >= 1900 && *year <= 2100) {
          dated = true;
          // Each dated piece overwrites the one before, which is how the end of the period wins
          // over its start.
          end = ledvik::Date::from_ymd(static_cast<int>(*year), *month, static_cast<unsigned>(*day));
        }
      }
      if (to == std::string_view::npos) break;
      rest = rest.substr(to + 4);
    }
    // A period that ends on a day its month lacks proposes nothing.
    if (dated && end) return end->to_iso();
  }
  return {};
}

// Shape recognisers: each gives the base mapping or nothing.
class Recognisers {
 public:
  // Keeps a reference to the sheet, so a Recognisers object must not outlive the sheet it was made
  // for.
  Recognisers(const SourceSheet& sheet) : sheet_(sheet) {}

  LayoutMapping base(std::string_view name) const {
    LayoutMapping m = empty_layout(name);
    return m;
  }

  // The index is a position in the sheet's row list, while header_row stores the row's own number,
  // which later steps compare with row.number(). The result always holds a value, so callers use
  // it without testing it.
  std::optional<LayoutMapping> from_header(std::size_t index, LayoutKind kind, DateOrder order) const {
    LayoutMapping m = base(sheet_.name());
    RowView header = sheet_.row(index);
    m.header_row = header.number();
    m.columns = assign_header_roles(header);
    m.kind = kind;
    m.date_order = order;
    return m;
  }

  // Beyond a date and a debit caption, the heading row must hold a source and a running balance. A
  // G/L account number or an entry type rules the shape out, leaving such sheets to the
  // recognisers that look for those captions.
  std::optional<LayoutMapping> account_transactions() const {
    static constexpr std::array<std::string_view, 1> kDate = {"date"};
    static constexpr std::array<std::string_view, 1> kDebit = {"debit"};
    static constexpr std::array<std::string_view, 1> kSource = {"source"};
    static constexpr std::array<std::string_view, 3> kNot = {"g/l account no", "g/l account no.", "entry type"};
    auto index = find_header_row(sheet_, list(kDate), list(kDebit));
    if (!index) return std::nullopt;
    RowView header = sheet_.row(*index);
    if (!any_cell_matches(header, list(kSource)) || !any_cell_heading_matches(header, "running balance") ||
        any_cell_matches(header, list(kNot))) {
      return std::nullopt;
    }
    auto m = from_header(*index, LayoutKind::sectionedByAccount, DateOrder::source);
    static constexpr std::array<std::string_view, 2> kTitles = {"general ledger detail", "account transactions"};
    // The first cell of the second row is taken as the client name unless it is one of the known
    // report titles. In that case the client name is left as it was.
    if (sheet_.row_count() >= 2 && !sheet_.row(1).empty()) {
      std::string_view name = trimmed(sheet_.row(1)[0].text);
      if (!caption_matches(name, list(kTitles))) m->client_name = std::string(name);
    }
    m->year_end = find_year_end(sheet_);
    return m;
  }

  // Recognises one exact heading: the first seven cells must equal the fixed captions letter for
  // letter, in this order, with no trimming or case folding. Further columns are tolerated but get
  // no assignment.
  std::optional<LayoutMapping> fixed_flat_export() const {
    static constexpr std::array<std::string_view, 7> kFixed = {"Date", "Account code", "Account name", "Description",
                                                               "Reference", "Debit", "Credit"};
    for (std::size_t r = 0; r < sheet_.row_count() && r < kShortSearch; ++r) {
      RowView row = sheet_.row(r);
      if (row.size() < 7) continue;
      bool exact = true;
      for (std::size_t c = 0; c < 7; ++c) exact = exact && row[c].text == kFixed[c];
      if (!exact) continue;
      LayoutMapping m = base(sheet_.name());
      m.header_row = row.number();
      m.columns = {{0, R::date}, {1, R::accountCode}, {2, R::accountName}, {3, R::description},
                   {4, R::reference}, {5, R::debit}, {6, R::credit}};
      m.kind = LayoutKind::flat;
      m.date_order = DateOrder::iso;
      return m;
    }
    return std::nullopt;
  }

  // Recognises a ledger whose account code and name columns stay blank on postings because the
  // account stands in a heading row above them. Finding the captions is not enough: a heading row
  // must follow, and after it a posting with a date in a known form, which also settles the date
  // order.
  std::optional<LayoutMapping> account_heading_ledger() const {
    static constexpr std::array<std::string_view, 2> kDate = {"posting date", "date"};
    static constexpr std::array<std::string_view, 1> kCode = {"account code"};
    static constexpr std::array<std::string_view, 1> kName = {"account name"};
    static constexpr std::array<std::string_view, 1> kDescription = {"description"};
    static constexpr std::array<std::string_view, 1> kReference = {"reference"};
    static constexpr std::array<std::string_view, 2> kDebit = {"debit", "debits"};
    static constexpr std::array<std::string_view, 2> kCredit = {"credit", "credits"};
    for (std::size_t r = 0; r < sheet_.row_count() && r < kShortSearch; ++r) {
      RowView row = sheet_.row(r);
      auto date = unique_column(row, list(kDate));
      auto code = unique_column(row, list(kCode));
      auto name = unique_column(row, list(kName));
      auto debit = unique_column(row, list(kDebit));
      auto credit = unique_column(row, list(kCredit));
      if (!date || !code || !name || !unique_column(row, list(kDescription)) ||
          !unique_column(row, list(kReference)) || !debit || !credit) {
        continue;
      }
      // Only the first such row is tried.
      bool pending = false;
      // Heading rows and skipped rows count towards the budget too, so a large sheet that never
      // shows a usable posting ends the search after kHeadingBudget rows.
      std::size_t examined = 0;
      for (std::size_t b = r + 1; b < sheet_.row_count() && examined < kHeadingBudget; ++b, ++examined) {
        RowView below = sheet_.row(b);
        if (is_heading_row(below, *date)) {
          pending = true;
          continue;
        }
        // Amounts above the first account heading prove nothing about this shape. Once one heading
        // has been seen the flag stays set, so the deciding posting need not follow it directly.
        if (!pending) continue;
        auto cell_blank = [&](std::size_t c) { auto cell = below.at(c); return !cell || is_blank(*cell); };
        // A row with its own code or name does not fit this shape, and one without an amount is no
        // posting. Both are passed over and the search goes on.
        if (!cell_blank(*code) || !cell_blank(*name) || (cell_blank(*debit) && cell_blank(*credit))) continue;
        auto date_cell = below.at(*date);
        // A posting too short to reach the date column ends the attempt. A date cell that is
        // present but in an unknown form merely moves the search to the next row.
        if (!date_cell) return std::nullopt;
        if (date_cell->excel_serial || is_iso_date_text(trimmed(date_cell->text))) {
          return from_header(r, LayoutKind::sectionedByAccount, DateOrder::iso);
        }
        if (is_two_digit_first_date_text(trimmed(date_cell->text))) {
          return from_header(r, LayoutKind::sectionedByAccount, DateOrder::source);
        }
      }
      return std::nullopt;
    }
    return std::nullopt;
  }

  // An account heading fills no cell but the one in the date column, in the form code, colon,
  // name. "1000/000: Sales" passes: the left part has permitted characters and the right part is
  // not blank. "Opening balance: 500" fails because a space is not allowed before the colon. The
  // first colon splits the text, so the name may contain others.
  static bool is_heading_row(const RowView& row, std::size_t date) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c != date && !is_blank(row[c])) return false;
    }
    auto cell = row.at(date);
    if (!cell) return false;
    std::string_view text = trimmed(cell->text);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view left = trimmed(text.substr(0, colon));
    if (left.empty() || trimmed(text.substr(colon + 1)).empty()) return false;
    for (char c : left) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                      c == '.' || c == '-';
      if (!ok) return false;
    }
    return true;
  }

  // Recognises a ledger whose account column has no caption of its own. The column is found from
  // the opening balance rows, where a code-like value must stand in exactly one column outside the
  // five captioned ones.
  std::optional<LayoutMapping> opening_balance_ledger() const {
    static constexpr std::array<std::string_view, 1> kDescription = {"description"};
    static constexpr std::array<std::string_view, 1> kReference = {"reference"};
    static constexpr std::array<std::string_view, 1> kDebits = {"debits"};
    static constexpr std::array<std::string_view, 1> kCredits = {"credits"};
    for (std::size_t r = 0; r < sheet_.row_count() && r < kLongSearch; ++r) {
      RowView row = sheet_.row(r);
      auto date = unique_column(row, list(kDocumentDateCaptions));
      auto description = unique_column(row, list(kDescription));
      auto reference = unique_column(row, list(kReference));
      auto debits = unique_column(row, list(kDebits));
      auto credits = unique_column(row, list(kCredits));
      if (!date || !description || !reference || !debits || !credits) continue;
      // A plain amount or reference such as "1500" also looks like an account code, so the
      // captioned columns must be kept out of the search.
      const std::set<std::size_t> captioned{*date, *description, *reference, *debits, *credits};
      auto text_at = [](const RowView& x, std::size_t c) {
        auto cell = x.at(c);
        return cell ? trimmed(cell->text) : std::string_view();
      };
      std::set<std::size_t> account_columns;
      bool dated_after_opening = false;
      bool iso_after_opening = false;
      bool opening_seen = false;
      // There is no row budget here: the whole sheet is read, because a code-like value in a
      // second column on a later opening balance row must still refuse the shape.
      for (std::size_t b = r + 1; b < sheet_.row_count(); ++b) {
        RowView below = sheet_.row(b);
        std::string_view ref = text_at(below, *reference);
        // Allows "Opening balance:" as well as "Opening balance", and trims again in case a space
        // stood before the colon.
        if (!ref.empty() && ref.back() == ':') ref = trimmed(ref.substr(0, ref.size() - 1));
        const bool amount = !text_at(below, *debits).empty() || !text_at(below, *credits).empty();
        if (ascii_lower(ref) == "opening balance" && !text_at(below, *description).empty() &&
            text_at(below, *date).empty() && amount) {
          opening_seen = true;
          for (std::size_t c = 0; c < below.size(); ++c) {
            if (!captioned.contains(c) && looks_like_account_code(below[c].text)) account_columns.insert(c);
          }
          continue;
        }
        // Postings count once an opening balance has been seen, and a single ISO date among them
        // makes the whole sheet ISO. Without one, two-digit dates leave the order to be worked out
        // later.
        if (!opening_seen || !amount) continue;
        std::string_view d = text_at(below, *date);
        if (is_iso_date_text(d)) {
          dated_after_opening = true;
          iso_after_opening = true;
        } else if (is_two_digit_first_date_text(d)) {
          dated_after_opening = true;
        }
      }
      // No code column, several candidates, or no dated posting after an opening balance ends the
      // attempt. Later heading rows are not tried.
      if (account_columns.size() != 1 || !dated_after_opening) return std::nullopt;
      auto m = from_header(r, LayoutKind::sectionedByAccount, iso_after_opening ? DateOrder::iso : DateOrder::source);
      const std::size_t account = *account_columns.begin();
      bool assigned = false;
      // The heading row gave this column some role of its own, often ignore, and the evidence of
      // the opening balance rows replaces it.
      for (ColumnAssignment& a : m->columns) {
        if (a.column == account) {
          a.role = R::accountCode;
          assigned = true;
        }
      }
      if (!assigned) return std::nullopt;  // the account column lies beyond the header
      return m;
    }
    return std::nullopt;
  }

  // Recognises a ledger by an entry type caption beside the date and the debit. The client name
  // comes from the title in the sheet's first cell.
  std::optional<LayoutMapping> entry_types() const {
    static constexpr std::array<std::string_view, 2> kDate = {"date", "datum"};
    static constexpr std::array<std::string_view, 2> kDebit = {"debit", "debiet"};
    static constexpr std::array<std::string_view, 1> kEntry = {"entry type"};
    static constexpr std::array<std::string_view, 3> kRunning = {"cumulative", "balance", "saldo"};
    auto index = find_header_row(sheet_, list(kDate), list(kDebit));
    if (!index) return std::nullopt;
    RowView header = sheet_.row(*index);
    if (!any_cell_matches(header, list(kEntry))) return std::nullopt;
    auto m = from_header(*index, LayoutKind::sectionedByAccount, DateOrder::source);
    if (auto running = first_matching_column(header, list(kRunning))) {
      const ColumnAssignment entry{static_cast<std::uint32_t>(*running), R::cumulative};
      const bool already = m->columns.size() == 1 && m->columns.front() == entry;
      if (!already) m->columns.push_back(entry);
    }
    if (!sheet_.empty() && !sheet_.row(0).empty()) {
      std::string_view title = sheet_.row(0)[0].text;
      // The name ends where "Prepared" begins. "Client A | Prepared 1 May" becomes "Client A |"
      // after trimming, then loses its bar, and the last trim removes the space before it. Without
      // the first trim the trailing space would hide the bar from the loop.
      if (auto at = title.find("Prepared"); at != std::string_view::npos) title = title.substr(0, at);
      title = trimmed(title);
      while (!title.empty() && title.back() == '|') title.remove_suffix(1);
      m->client_name = std::string(trimmed(title));
    }
    return m;
  }

  // The account number stands among the columns of the heading row, so the sheet is flat and needs
  // no account headings between the postings.
  std::optional<LayoutMapping> gl_entries() const {
    static constexpr std::array<std::string_view, 2> kA = {"posting date", "g/l account no"};
    static constexpr std::array<std::string_view, 1> kB = {"debit amount"};
    static constexpr std::array<std::string_view, 4> kAccount = {"g/l account no", "g/l account no.", "gl account no",
                                                                 "g l account no"};
    auto index = find_header_row(sheet_, list(kA), list(kB));
    if (!index || !any_cell_matches(sheet_.row(*index), list(kAccount))) return std::nullopt;
    return from_header(*index, LayoutKind::flat, DateOrder::source);
  }

  // The one recogniser here that gives a ledger sectioned by journal. infer_wraps does nothing for
  // that kind, so its wraps flag keeps its initial value.
  std::optional<LayoutMapping> audit_trail() const {
    static constexpr std::array<std::string_view, 1> kA = {"ledger account"};
    static constexpr std::array<std::string_view, 2> kB = {"tr code", "audit trail"};
    static constexpr std::array<std::string_view, 5> kSkip = {"audit trail", "date", "reference", "debit", "credit"};
    static constexpr std::array<std::string_view, 1> kAudit = {"audit trail"};
    auto index = find_header_row(sheet_, list(kA), list(kB));
    if (!index) return std::nullopt;
    auto m = from_header(*index, LayoutKind::sectionedByJournal, DateOrder::source);
    for (std::size_t r = 0; r < sheet_.row_count(); ++r) {
      RowView row = sheet_.row(r);
      bool found = false;
      for (std::size_t c = 0; c < row.size(); ++c) {
        // A row counts as the title row when some cell is filled with something other than the
        // report's own captions. The name is then taken from that row's first cell, whichever cell
        // made it count, and the search ends there even if the cell reads "audit trail".
        if (!row[c].text.empty() && !caption_matches(row[c].text, list(kSkip))) found = true;
      }
      if (!found) continue;
      std::string first(row.empty() ? std::string_view() : row[0].text);
      if (!caption_matches(first, list(kAudit))) m->client_name = first;
      break;
    }
    return m;
  }

  // Recognises a sheet by a period caption next to a document date, debits, credits and a
  // description, all in one row. It comes late in the chain, so the more particular shapes have
  // had their turn.
  std::optional<LayoutMapping> period_ledger() const {
    static constexpr std::array<std::string_view, 1> kPeriod = {"period"};
    static constexpr std::array<std::string_view, 1> kDebits = {"debits"};
    static constexpr std::array<std::string_view, 1> kCredits = {"credits"};
    static constexpr std::array<std::string_view, 1> kDescription = {"description"};
    for (std::size_t r = 0; r < sheet_.row_count() && r < kLongSearch; ++r) {
      RowView row = sheet_.row(r);
      if (first_matching_column(row, list(kPeriod)) && first_matching_column(row, list(kDocumentDateCaptions)) &&
          first_matching_column(row, list(kDebits)) && first_matching_column(row, list(kCredits)) &&
          first_matching_column(row, list(kDescription))) {
        return from_header(r, LayoutKind::sectionedByAccount, DateOrder::source);
      }
    }
    return std::nullopt;
  }

  // The fallback for an ordinary heading with a date and an amount. It needs exactly one debit and
  // one credit column, because with more of them it could not tell which to use. An account column
  // makes the sheet flat; without one the accounts are taken to stand in sections.
  std::optional<LayoutMapping> generic_header() const {
    static constexpr std::array<std::string_view, 6> kA = {"date", "datum", "posting date", "doc. date", "doc.date",
                                                           "document date"};
    static constexpr std::array<std::string_view, 4> kB = {"debit", "debiet", "credit", "krediet"};
    auto index = find_header_row(sheet_, list(kA), list(kB));
    if (!index) return std::nullopt;
    auto m = from_header(*index, LayoutKind::sectionedByAccount, DateOrder::source);
    if (count_role(m->columns, R::debit) != 1 || count_role(m->columns, R::credit) != 1) return std::nullopt;
    if (has_role(m->columns, R::accountCode) || has_role(m->columns, R::accountName)) m->kind = LayoutKind::flat;
    return m;
  }

  // Handles a heading with several debit and credit pairs where nothing states which pair to use.
  // The date and account roles are proposed, and the choice of pair is left open.
  std::optional<LayoutMapping> several_pairs() const {
    for (std::size_t r = 0; r < sheet_.row_count() && r < kLongSearch; ++r) {
      RowView row = sheet_.row(r);
      if (!detect_unstated_amount_pairs(header_cells_of(row))) continue;
      bool plain = true;
      for (std::size_t c = 0; c < row.size(); ++c) {
        // A formula or a text starting with "#" marks the row as something other than a plain
        // heading, so the search moves on.
        if (row[c].formula || trimmed(row[c].text).starts_with("#")) plain = false;
      }
      if (!plain) continue;
      std::vector<ColumnAssignment> roles = assign_header_roles(row);
      if (count_role(roles, R::date) != 1 ||
          !(has_role(roles, R::accountCode) || has_role(roles, R::accountName))) {
        continue;
      }
      auto m = from_header(r, LayoutKind::flat, DateOrder::source);
      for (ColumnAssignment& a : m->columns) {
        // Ignoring every debit and credit column avoids guessing a pair. As a result
        // infer_account_column and infer_wraps both return early for this mapping, since each
        // needs an amount column.
        if (a.role == R::debit || a.role == R::credit) a.role = R::ignore;
      }
      return m;
    }
    return std::nullopt;
  }

 private:
  const SourceSheet& sheet_;
};

bool is_dated_text(const CellView& cell) {
  if (cell.excel_serial) return true;
  std::string_view text = trimmed(cell.text);
  return is_iso_date_text(text) || is_two_digit_first_date_text(text) || is_day_month_name_year_text(text);
}

// Finds an account column that the heading did not name, by letting the rows vote. Rows below the
// heading with a date and a readable amount are postings, and on each one every column outside the
// date and amounts scores a point if it holds an account label with a code-like code. An existing
// account code column is left alone.
void infer_account_column(const SourceSheet& sheet, LayoutMapping& m) {
  if (has_role(m.columns, R::accountCode) || !has_role(m.columns, R::date) ||
      !(has_role(m.columns, R::debit) || has_role(m.columns, R::credit))) {
    return;
  }
  const std::uint32_t date = *first_column_with(m.columns, R::date);
  std::set<std::uint32_t> amounts;
  for (const ColumnAssignment& a : m.columns) {
    if (a.role == R::debit || a.role == R::credit) amounts.insert(a.column);
  }
  std::map<std::uint32_t, std::size_t> points;
  std::size_t postings = 0;
  std::size_t examined = 0;
  for (std::size_t r = 0; r < sheet.row_count() && examined < kAccountColumnBudget; ++r) {
    RowView row = sheet.row(r);
    // Rows up to the heading are skipped before the counter moves, so the budget is spent on rows
    // that could be postings.
    if (row.number() <= m.header_row) continue;
    ++examined;
    auto date_cell = row.at(date);
    if (!date_cell || !is_dated_text(*date_cell)) continue;
    bool amount = false;
    for (std::uint32_t c : amounts) {
      auto cell = row.at(c);
      amount = amount || (cell && import::parse_money(cell->text));
    }
    if (!amount) continue;
    ++postings;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // A date such as 2025-06-30 and an amount such as 1500 both pass as account codes, so these
      // columns would win the vote if they took part.
      if (c == date || amounts.contains(static_cast<std::uint32_t>(c))) continue;
      if (auto split = split_account_label(row[c].text); split && looks_like_account_code(split->code)) {
        ++points[static_cast<std::uint32_t>(c)];
      }
    }
  }
  // A share taken from fewer than five postings says little. The test also keeps the division
  // below away from zero.
  if (points.empty() || postings < 5) return;
  std::uint32_t winner = 0;
  std::size_t best = 0;
  for (const auto& [column, score] : points) {
    // The map runs in column order and an equal score replaces the leader, so the rightmost of
    // tied columns wins.
    if (score >= best) {
      best = score;
      winner = column;
    }
  }
  // The winner must score on at least 80 percent of the postings, rounded down: 33 of 40 gives 82
  // and passes, 31 of 40 gives 77 and does not.
  if (best * 100 / postings < 80) return;
  // A column that already has a role, such as description or reference, loses it to the account
  // code. A column the mapping does not list gets a new entry.
  for (ColumnAssignment& a : m.columns) {
    if (a.column == winner) {
      a.role = R::accountCode;
      return;
    }
  }
  m.columns.push_back({winner, R::accountCode});
}

// Sets wraps when at least two cases show a description running on into the next row; a single
// case could be chance. A flat sheet is judged pair by pair from neighbouring rows, a sheet
// sectioned by account from a trial reading of the whole. The flag is never cleared here.
void infer_wraps(const OpenedSource& source, const SourceSheet& sheet, LayoutMapping& m) {
  if (m.kind == LayoutKind::flat) {
    // Rows are classified through the mapping below, so one with clashing roles or a heading that
    // does not fit the sheet is left as it is.
    if (!check_role_uniqueness(m.columns).empty() || !check_header_and_width(sheet, m).empty()) return;
    if (!has_role(m.columns, R::date) || !has_role(m.columns, R::accountCode) ||
        !has_role(m.columns, R::description) || !(has_role(m.columns, R::debit) || has_role(m.columns, R::credit))) {
      return;
    }
    if (sheet.row_count() < 2) return;
    const KnownAccountNames names = collect_known_account_names(sheet, m.columns, 0, m.header_row);
    std::size_t counted = 0;
    for (std::size_t r = 1; r < sheet.row_count(); ++r) {
      RowView above = sheet.row(r - 1);
      RowView lower = sheet.row(r);
      // Neighbours in the row list can be apart in the sheet. The numbers must follow directly, or
      // a row after a gap would be taken as the continuation of the one before it.
      if (above.number() <= m.header_row || lower.number() != above.number() + 1) continue;
      if (!is_continuation_candidate(lower, m.columns, names)) continue;
      ClassifiedRow owner = classify_source_row(RowClassification{.source_key = source.native_fingerprint,
                                                                   .sheet = sheet, .row = above, .mapping = m,
                                                                   .header_row_number = m.header_row});
      // The upper row must be able to own a continuation and must carry an account code of its
      // own, not one filled in during classification.
      if (!can_own_continuation(owner) || owner.account_code_synthesised) continue;
      ClassifiedRow continuation = classify_source_row(RowClassification{
          .source_key = source.native_fingerprint, .sheet = sheet, .row = lower, .mapping = m,
          .header_row_number = m.header_row});
      // The lower row counts when the present mapping, without wraps, would block it, which is the
      // problem wraps is there to solve. The counter moves for blocked rows alone, and the second
      // one settles the matter.
      if (continuation.fate == RowFate::blocked && ++counted == 2) {
        m.wraps = true;
        return;
      }
    }
    return;
  }
  if (m.kind != LayoutKind::sectionedByAccount) return;
  const NarrativeContinuations found = find_narrative_continuations(sheet, m);
  // Two separate owners are needed at the end, so fewer than two candidate rows cannot succeed and
  // the costly trial reading is skipped.
  if (found.rows.size() < 2) return;
  // The flag is set on a copy, so the caller's mapping stays unchanged if the trial does not bear
  // it out.
  LayoutMapping trial = m;
  trial.wraps = true;
  // The trial reading asks no suggestion of its own, which bounds the
  // suggestion and the reading calling each other.
  const MappedPopulation population = read_mapped_population(source, trial, {}, ReadingOptions{});
  std::size_t absorbed = 0;
  for (std::size_t i : population.keeps_for_review) {
    const ClassifiedRow& row = population.rows[i];
    for (std::uint32_t n : row.identity.continuation_rows) {
      auto owner = found.owners.find(n);
      // A case counts when the trial reading joined the row to the same owner that the search had
      // found. The break makes each owner count once: a posting with three continuation rows is
      // one case, not three.
      if (owner != found.owners.end() && owner->second == row.identity.original_row_number) {
        ++absorbed;
        break;
      }
    }
  }
  if (absorbed >= 2) m.wraps = true;
}

}  // namespace

// A loose test of form: at most 16 letters, digits, slashes or hyphens after trimming, with two
// digits or more. "1000/000" passes, "A1" has too few digits, and "12.50" fails on its point.
// Whole amounts and ISO dates pass as well, so callers must leave out the columns known to hold
// those.
bool looks_like_account_code(std::string_view text) {
  text = trimmed(text);
  if (text.empty() || text.size() > 16) return false;
  std::size_t digits = 0;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool ok = digit || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/' || c == '-';
    if (!ok) return false;
    if (digit) ++digits;
  }
  return digits >= 2;
}

// Serves both as the starting point of the recognisers' mappings and as the answer when none of
// them fits. It assigns no columns, which sets it apart from a recognised sheet.
LayoutMapping empty_layout(std::string_view sheet_name) {
  LayoutMapping m;
  m.sheet_name = std::string(sheet_name);
  m.header_row = 1;
  m.kind = LayoutKind::flat;
  m.date_order = DateOrder::source;
  return m;
}

// Gives one entry per heading cell, in column order, with ignore for captions it does not know.
// Amount headings are judged first by their wording and then by the caption lists, of which the
// first match wins.
std::vector<ColumnAssignment> assign_header_roles(const RowView& header) {
  std::vector<ColumnAssignment> roles;
  roles.reserve(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) {
    std::string_view text = header[c].text;
    std::optional<R> role;
    if (auto word = amount_heading_word(text)) {
      const R by_word = *word == AmountWord::debit ? R::debit : *word == AmountWord::credit ? R::credit : R::cumulative;
      auto qualifier = parse_amount_qualifier(text);
      // An amount heading without a qualifier takes its role at once. One qualified as ZAR does
      // too, and LCY is accepted for debit and credit but not for a running balance. Any other
      // qualifier leaves the role open for the caption lists below.
      if (!is_qualified_amount_heading(text)) {
        role = by_word;
      } else if (qualifier && qualifier->currency == "ZAR") {
        role = by_word;
      } else if (qualifier && qualifier->currency == "LCY" && (*word == AmountWord::debit || *word == AmountWord::credit)) {
        role = by_word;
      }
    }
    if (!role) {
      const std::array<std::pair<List, R>, 10> lists = {{
          {list(kDateCaptions), R::date},          {list(kAccountCodeCaptions), R::accountCode},
          {list(kAccountNameCaptions), R::accountName}, {list(kSourceCaptions), R::source},
          {list(kIgnoredCaptions), R::ignore},     {list(kDescriptionCaptions), R::description},
          {list(kReferenceCaptions), R::reference}, {list(kDebitCaptions), R::debit},
          {list(kCreditCaptions), R::credit},      {list(kCumulativeCaptions), R::cumulative},
      }};
      for (const auto& [captions, r] : lists) {
        if (caption_matches(text, captions)) {
          role = r;
          break;
        }
      }
    }
    // Unknown captions are recorded rather than dropped. opening_balance_ledger depends on this,
    // since it looks up the entry of an uncaptioned column to give it the account code role.
    roles.push_back({static_cast<std::uint32_t>(c), role.value_or(R::ignore)});
  }
  // A posting date beside document dates: the document dates are not the date.
  static constexpr std::array<std::string_view, 1> kPostingDate = {"posting date"};
  // Both "posting date" and "document date" got the date role from the same list, and this pass
  // leaves it to the posting date. With no posting date the document date keeps the role, and with
  // two posting dates nothing is changed, as neither can be preferred.
  std::size_t posting = 0;
  for (const ColumnAssignment& a : roles) {
    if (a.role == R::date && caption_matches(header[a.column].text, list(kPostingDate))) ++posting;
  }
  if (posting == 1) {
    for (ColumnAssignment& a : roles) {
      if (a.role == R::date && caption_matches(header[a.column].text, list(kDocumentDateCaptions))) a.role = R::ignore;
    }
  }
  return roles;
}

// The chain runs from narrow shapes to broad ones, and its order is part of the result:
// generic_header would accept many sheets that an earlier recogniser describes better. A new shape
// must be placed before any broader one that also matches it.
LayoutMapping suggest_layout(const OpenedSource& source, const SourceSheet& sheet,
                             std::optional<std::string_view> hint) {
  const Recognisers shapes(sheet);
  const bool xero = hint && *hint == "xero";
  std::optional<LayoutMapping> m;
  // The hint changes when account_transactions is tried, not what it accepts. With the hint it
  // goes first; otherwise it waits until after audit_trail, and the second call is skipped if the
  // first has already failed.
  if (xero) m = shapes.account_transactions();
  if (!m) m = shapes.fixed_flat_export();
  if (!m) m = shapes.account_heading_ledger();
  if (!m) m = shapes.opening_balance_ledger();
  if (!m) m = shapes.entry_types();
  if (!m) m = shapes.gl_entries();
  if (!m) m = shapes.audit_trail();
  if (!m && !xero) m = shapes.account_transactions();
  if (!m) m = shapes.period_ledger();
  if (!m) m = shapes.generic_header();
  if (!m) m = shapes.several_pairs();
  if (!m) return empty_layout(sheet.name());

  // This must come before infer_wraps, whose flat branch gives up on a mapping without an account
  // code column.
  infer_account_column(sheet, *m);
  if (!m->amount_basis) m->amount_basis = suggest_amount_basis(sheet, *m);
  // A mapping that takes the signed road is returned as it stands, without date order or wrap
  // inference.
  if (takes_signed_road(*m)) return *m;
  // A recogniser that has already settled on ISO dates is not overruled. For the others the order
  // is inferred from the source, and stays at source when the inference gives no answer.
  if (m->date_order == DateOrder::source) {
    // The included sheets are cleared on a copy, so the mapping returned to the caller keeps its
    // own list.
    LayoutMapping probe = *m;
    probe.included_sheets.clear();
    if (auto order = infer_source_date_order(source, probe)) m->date_order = *order;
  }
  // Comes last because it classifies and reads rows through the mapping, so the account column,
  // amount basis and date order must already be in place.
  infer_wraps(source, sheet, *m);
  return *m;
}

// Wraps suggest_layout for callers that have no hint to pass. The lambda captures nothing, so it
// can be kept for as long as needed.
SheetSuggester hintless_suggester() {
  return [](const OpenedSource& source, const SourceSheet& sheet) {
    return suggest_layout(source, sheet, std::nullopt);
  };
}

}  // namespace ledvik::ledger_source
