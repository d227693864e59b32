/*
 * Turns coded engine items and file-level stop messages into sentences a person can act on.
 * explain looks the item's code up in kCatalogue, then either fills the template's placeholders
 * from the item's fields or, where the template text is empty, hands the item to own_rule. Helpers
 * signal "cannot be said" with an empty optional, which travels up to explain and becomes the code
 * in plain words. plain_file_message stands apart: it matches raw engine messages by their opening
 * words. The tables are constant and no call leaves state behind.
 */
#include "api/reasons.hpp"

#include <array>
#include <optional>
#include <utility>

#include "ledvik/core/json/writer.hpp"

namespace ledvik::ageing {

namespace {

using json::Value;

constexpr auto R = ReasonKind::review;
constexpr auto W = ReasonKind::warning;

// Each row pairs a code with its kind and sentence. A {name} in the text is the exact name of a
// field on the engine's item, spaces included, so renaming one side alone makes the sentence fall
// back to the code's words. An empty text sends the code to own_rule. The size is part of the
// type: a row too many does not compile, but a row too few leaves a blank entry at the end, so
// change the number together with the rows.
constexpr std::array<ReasonTemplate, 70> kCatalogue = {{
    // ---- Review reasons
    {"ACCOUNT_CODE_DISPLAY_COLLISION", R,
     "Account code {account_id} is shown the same way for different stored codes ({cells}). Check which account "
     "each of those rows belongs to."},
    {"ACCOUNT_CODE_NUMBER_FORMAT", R,
     "Cell {cell} stores the account code as the number {stored} under a format that changes how it shows. Store the "
     "codes as text and re-export."},
    {"AMBIGUOUS_AMOUNT_SEPARATOR", R,
     "Some amounts (such as 1.250) could be one thousand two hundred and fifty or one comma two five, and nothing "
     "else in the file settles which. Re-export with two decimals, or confirm the decimal separator."},
    {"AMBIGUOUS_DATE_ORDER", R,
     "Dates such as 01/10/2026 could be day/month or month/day, and no other date in the file settles the order. "
     "Confirm the date order or re-export with an unambiguous date format."},
    {"AMBIGUOUS_TEXT_ROW", R,
     "Row {row} holds the text \"{text}\", which could be a heading, an account or a total. Check that row."},
    {"AS_OF_DATE_UNKNOWN", R, "The report's as-at date could not be found. Confirm the as-at date."},
    {"AS_OF_LABEL_UNPARSED", R,
     "The report has an as-at label, but the date beside it could not be read. Confirm the as-at date."},
    {"AS_OF_NOT_CORROBORATED", R, ""},
    {"CONFLICTING_AS_OF_DATES", R,
     "The report names more than one as-at date ({dates}). Confirm which date the report is at."},
    {"CONFLICTING_CURRENCY", R,
     "The report names more than one currency ({currencies}). Confirm the report's currency."},
    {"CONFLICTING_DATE_ORDER", R,
     "Some dates can only be day/month and others only month/day. Check the dates and confirm the date order."},
    {"CONFLICTING_REPORT_SIDES", R,
     "The report reads as more than one side ({sides}). Confirm whether this is a debtors or creditors age analysis."},
    {"CONFLICTING_ROW_CURRENCIES", R, "Row {row} names more than one currency ({currencies}). Check that row."},
    {"CONFLICTING_SCALE", R, "The report gives more than one scale ({factors}). Confirm the scale, or re-export in rand."},
    {"CONTROL_MISMATCH", R,
     "The total on row {row} does not equal the sum of the rows it covers. Check for missing, extra or changed rows."},
    {"DATE_BUCKET_MISMATCH", R,
     "On row {row} an invoice is {days} days old but sits in column {column}, which does not match. Check the due "
     "date or the bucket."},
    {"DETAIL_AFTER_REPORT_TOTAL", R,
     "A customer or account appears after the grand total (row {row}). Check whether the total is complete."},
    {"DUPLICATE_DOCUMENT_RECORD", R,
     "Row {row} repeats another invoice line exactly. Check whether it is counted twice."},
    {"FOOTER_CONTAINS_AMOUNT", R,
     "The footer on row {row} holds an amount (\"{text}\") outside the table. Check whether rows are missing."},
    {"FORMULA_CACHE_MISSING", R,
     "Cell {cell} is a formula with no saved value. Open and save the workbook in Excel, then try again."},
    {"FORMULA_CACHE_STALE", R,
     "Cell {cell} shows {cached} but its formula gives {calculated}. Recalculate and save the workbook in Excel."},
    {"FORMULA_ROUNDING_UNCERTAIN", R,
     "Cell {cell} is a formula whose saved value can only be checked to within {bound}. Check the formula's rounding."},
    {"FORMULA_UNVERIFIED", R,
     "Cell {cell} is a formula the reader cannot check. Replace it with its value, or check it by hand."},
    {"INVALID_AMOUNT", R, "Cell {cell} should hold an amount but could not be read as one. Check that cell."},
    {"MISSING_CONTROL_VALUES", R,
     "The total on row {row} has no amounts to check the rows against. Check the total row."},
    {"MISSING_DOCUMENT_ID", R, "Row {row} is an invoice line with no document number. Check that row."},
    {"MISSING_PARTY", R, "Row {row} has amounts but no customer or supplier code or name. Check that row."},
    {"MISSING_ROW_TOTAL", R, "Row {row} has bucket amounts but no total. Check that row."},
    {"MIXED_CURRENCIES", R,
     "The report holds amounts in more than one currency ({currencies}). Export one currency per report."},
    {"NO_RECORDS", R,
     "No customer or supplier rows were found under the headings. Check that this is the age analysis."},
    {"NO_REPORT_CONTROL", R,
     "The report has no grand total, so the rows cannot be proven complete. Re-export with totals switched on."},
    {"PARTY_COUNT_MISMATCH", R,
     "The count on row {row} says {reported} accounts but the report lists {computed}. Check for missing or extra "
     "rows."},
    {"PARTIALLY_UNKNOWN_CURRENCY", R,
     "Some rows name a currency and others do not. Confirm the currency of every row."},
    {"PERCENTAGE_MISMATCH", R,
     "Cell {cell} shows {reported} per cent but the amounts give {computed}. Check the percentages row."},
    {"REPEATED_HEADER_CHANGED", R,
     "The column headings repeated on row {row} differ from the first ones. Check that the columns did not move."},
    {"REPEATED_SUMMARY_ACCOUNT", R,
     "Account {account_id} appears again on row {row}. Check whether it is counted twice."},
    {"REVIEWED_CURRENCY_CONFLICTS_WITH_ROWS", R,
     "The confirmed currency differs from a currency named on the rows. Check the confirmed currency."},
    {"ROW_TOTAL_MISMATCH", R,
     "On row {row} the buckets add to {computed} but the total shows {reported}. Check that row."},
    {"SCALE_NOTE_FOUND", R, ""},
    {"SCALE_NOT_ON_EVERY_COLUMN", R,
     "The scale note does not cover every amount column ({columns}). Confirm the scale of each column, or re-export "
     "in rand."},
    {"SCALING_NUMBER_FORMAT", R,
     "The cells use a number format that hides thousands (for example #,##0,). The values shown are not the values "
     "stored. Re-export in rand."},
    {"SECOND_TABLE_ON_SHEET", R, "A second table starts on row {row}. Put each report on its own sheet."},
    {"SIDE_CHANGE_ON_SHEET", R, "On row {row} the report changes from {from} to {to}. Put each report on its own sheet."},
    {"SIDE_FROM_SHEET_TAB", R,
     "Only the sheet tab name says this is {side}. Confirm whether this is a debtors or creditors age analysis."},
    {"TITLE_PERIOD_CONFLICT", R,
     "The title names a period that does not end on the as-at date {as_of}. Confirm the as-at date."},
    {"UNMAPPED_AMOUNT_COLUMN", R,
     "Column {columns} holds amounts but is not an age bucket or the total. Check what that column is."},
    {"UNMAPPED_IDENTITY_COLUMN", R,
     "Column {columns} could identify the customer or supplier but is not read as the code or the name. Check what "
     "that column is."},
    {"UNRECOGNISED_CURRENCY", R, "The currency \"{currency}\" is not one the reader recognises. Confirm the currency."},
    {"UNRECOGNISED_ROW_CURRENCY", R,
     "Row {row} names the currency \"{value}\", which the reader does not recognise. Check that row."},
    {"UNRESOLVED_NUMERIC_ROW", R,
     "Row {row} has amounts but cannot be tied to a customer or invoice. Check that row."},
    {"FILE_NOT_READABLE", R, ""},
    {"INVALID_REVIEWED", R, ""},
    // ---- Warnings
    {"ACCOUNT_CODE_DISPLAY_FORMAT", W,
     "{count} account codes are stored as numbers formatted with leading zeros; the codes are read as Excel shows "
     "them (for example {first displayed code})."},
    {"AGE_BASIS_UNKNOWN", W,
     "The report does not say whether it ages by due date or invoice date; bucket labels are kept exactly as "
     "printed."},
    {"AS_OF_CORROBORATED", W, "The as-at date {as_of} was found away from its label and confirmed by: {sources}."},
    {"AS_OF_TIME_IGNORED", W, "The as-at date {as_of} carried a time of day, which was left out."},
    {"DATE_ORDER_INFERRED", W,
     "The date order {date_order} was taken from dates that read only one way. Check a few dates if that looks "
     "wrong."},
    {"DATE_ORDER_PROVEN_BY_BUCKETS", W, ""},
    {"DOCUMENT_DATE_AFTER_AS_OF", W,
     "Row {row} has an invoice dated after the as-at date. Check the date or the report's cut-off."},
    {"DUE_DATE_BEFORE_DOCUMENT_DATE", W, "Row {row} falls due before its invoice date. Check the two dates."},
    {"DUE_DATES_UNAVAILABLE", W, "{count} invoice lines have no due date; they are aged by their bucket only."},
    {"FIXED_WIDTH_RULER_LAYOUT", W,
     "The print file's columns were taken from its ruler line. Check that the amounts sit under the right headings."},
    {"NAME_COLUMN_ASSUMED", W,
     "Column {column} has no heading and was read as the name column. Check that it holds the names."},
    {"OLDER_BUCKET_NOT_LAST", W,
     "An older bucket ({columns}) is not the last bucket column; the buckets were read by their headings."},
    {"PARTY_COUNT_LABEL", W, "Row {row} gives an account count of {reported}; the reader counted {computed}."},
    {"REPEATED_DOCUMENT_REFERENCE", W,
     "Row {row} repeats a document number with other details; both lines were kept. Check them if that looks wrong."},
    {"SCALE_APPLIED_BY_REVIEWER", W, "Amounts were multiplied by {factor}, the scale the reviewer confirmed."},
    {"SCALE_NOTE_OTHER_COLUMN", W, ""},
    {"TEXT_ENCODING_CP1252", W, "The text file was saved in Windows-1252 rather than UTF-8; it was read correctly."},
    {"UNREPORTED_BALANCES", W, "{count} rows have no reported balance; they are not counted as zero."},
}};

// Scans in table order and matches the whole code, case included. The pointer refers to the
// constant table, so it stays valid for the life of the program; null means the code has no row.
const ReasonTemplate* find_template(std::string_view code) {
  for (const ReasonTemplate& t : kCatalogue) {
    if (t.code == code) return &t;
  }
  return nullptr;
}

// A field as it reads in a sentence; none for a missing or unprintable one.
std::optional<std::string> field_text(const Value& value) {
  // Text is used as it stands and without quotes, numbers in their compact JSON form, and arrays
  // as their items joined with commas, so ["ZAR", "USD"] reads "ZAR, USD". An object, a boolean or
  // a null has no form here and gives none.
  if (const auto* text = value.as_text()) return *text;
  if (value.is_number()) {
    auto written = json::to_compact_text(value);
    if (!written) return std::nullopt;
    return *written;
  }
  if (const auto* items = value.as_array()) {
    std::string out;
    for (const Value& item : *items) {
      const auto part = field_text(item);
      // One item that cannot be printed drops the whole list, so a sentence does not quote a list
      // with a silent gap. An empty array is different: it gives empty text, which placeholder
      // treats as missing.
      if (!part) return std::nullopt;
      if (!out.empty()) out += ", ";
      out += *part;
    }
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> field_of(const Value& item, std::string_view name) {
  const Value* found = item.find(name);
  // A null field counts as absent, so both lead to the same fallbacks.
  if (found == nullptr || found->is_null()) return std::nullopt;
  return field_text(*found);
}

std::optional<std::string> placeholder(const Value& item, std::string_view name) {
  auto value = field_of(item, name);
  if (value && !value->empty()) return value;
  if (name == "cell") {
    // An item that knows its row but not its cell still points somewhere: with row 12, {cell}
    // becomes "row 12". Without a row it becomes "the file".
    if (auto row = field_of(item, "row")) return "row " + *row;
    return "the file";
  }
  if (name == "columns") return "one or more columns";
  return std::nullopt;
}

// Copies the text across, swapping each {name} for its value. For "On row {row} the", i starts at
// 0, open is 7 and close is 11; "On row " is copied, the name "row" is looked up, and with row 7
// the output is "On row 7" before i moves to 12. Gives none as soon as one placeholder has no
// value, so a half-filled sentence is not returned.
std::optional<std::string> fill(std::string_view text, const Value& item) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    const std::size_t close = text.find('}', open);
    // An opening brace with no closing one makes the template unusable, and explain then falls
    // back to the code's words.
    if (close == std::string_view::npos) return std::nullopt;
    out.append(text.substr(i, open - i));
    const auto value = placeholder(item, text.substr(open + 1, close - open - 1));
    if (!value) return std::nullopt;
    // The value goes straight to the output and the scan resumes in the template, so braces inside
    // a cell's text are kept as text and not taken for placeholders.
    out += *value;
    i = close + 1;
  }
  return out;
}

// Builds the scale sentence from the item's factor and the notes found in the report. The factor
// only chooses the unit's name and may be missing, but without a note to quote there is no
// sentence.
std::optional<std::string> scale_note(const Value& item) {
  const Value* factor = item.find("factor");
  std::string unit = "a scaled unit";
  if (factor != nullptr) {
    const auto f = field_text(*factor);
    // Compares the printed form, so the number 1000 and the text "1000" both give "thousands". A
    // factor such as 7, or one that cannot be printed, keeps "a scaled unit".
    if (f == "1000") unit = "thousands";
    else if (f == "1000000") unit = "millions";
  }
  std::string texts;
  if (const Value* found = item.find("text"); found != nullptr) {
    if (const auto* items = found->as_array()) {
      // Quotes at most the first two notes, so three notes A, B and C read "A; B". The third is
      // not looked at, so it cannot make the sentence fail either.
      for (std::size_t k = 0; k < items->size() && k < 2; ++k) {
        const auto part = field_text((*items)[k]);
        if (!part) return std::nullopt;
        if (!texts.empty()) texts += "; ";
        texts += *part;
      }
    } else if (auto one = field_text(*found)) {
      texts = *one;
    }
  }
  // With nothing to quote the brackets would be empty, so none is returned and explain answers
  // "Scale note found."
  if (texts.empty()) return std::nullopt;
  return "The report says amounts are in " + unit + " (" + texts +
         "). Totals tie at any scale, so the reader will not multiply on its own. Confirm the scale to have it "
         "applied, or re-export in rand.";
}

// The sentences built by their own rule.
std::optional<std::string> own_rule(std::string_view code, const Value& item) {
  // The item's own message is the sentence for these codes. The three checked first have a fixed
  // sentence for when that message is absent or empty, so they do not end up as bare code words.
  const auto message = field_of(item, "message");
  const bool has_message = message && !message->empty();
  if (code == "AS_OF_NOT_CORROBORATED") {
    return has_message ? *message : std::string("The as-at date could not be confirmed. Check it.");
  }
  if (code == "FILE_NOT_READABLE") {
    return has_message ? *message : std::string("The file could not be read as an age analysis.");
  }
  if (code == "INVALID_REVIEWED") {
    return has_message ? *message : std::string("The reviewed confirmation is not valid. Check the reviewed values.");
  }
  if (code == "SCALE_NOTE_FOUND") return scale_note(item);
  // May be none or empty here; explain checks for both and uses the code's words instead. A new
  // catalogue row with an empty text also lands here unless it gets a branch above.
  return message;  // DATE_ORDER_PROVEN_BY_BUCKETS, SCALE_NOTE_OTHER_COLUMN
}

}  // namespace

// The span views the constant table and owns nothing, so a caller may keep it without copying.
std::span<const ReasonTemplate> reason_catalogue() { return kCatalogue; }

// Underscores become spaces, the first character is raised and later letters are lowered, so
// "NO_RECORDS" gives "No records". Only a to z and A to Z are changed, by arithmetic rather than a
// locale; digits and other bytes pass through. No full stop is added, so callers put their own.
std::string code_words(std::string_view code) {
  std::string out;
  for (char c : code) {
    if (c == '_') out.push_back(' ');
    else if (out.empty()) out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    else out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

// Settles on a sentence in steps. A missing or non-text code becomes UNKNOWN, which has no row in
// the table. A code with no row gives its words and a prompt to check the file. A code with a row
// gives its filled sentence, or its words alone when the item lacks what the sentence needs:
// ROW_TOTAL_MISMATCH with no fields gives "Row total mismatch."
std::string explain(const Value& item) {
  std::string code = "UNKNOWN";
  if (const Value* found = item.find("code"); found != nullptr && found->as_text() != nullptr) code = *found->as_text();
  const ReasonTemplate* entry = find_template(code);
  if (entry == nullptr) return code_words(code) + ". Check the file.";
  // An empty template text is the switch between the two ways of building a sentence, not a
  // missing one.
  const auto filled = entry->text.empty() ? own_rule(code, item) : fill(entry->text, item);
  // Catches both an item that could not fill its sentence and an own_rule message that is empty,
  // so the reason still shows some words.
  if (!filled || filled->empty()) return code_words(code) + ".";
  return *filled;
}

// Rewords a stop by how the engine's message begins. What follows the prefix, such as a sheet
// name, is dropped from the plain wording; read_ageing keeps the full message in the reason's
// detail and in the raw record.
std::string plain_file_message(std::string_view message) {
  static constexpr std::pair<std::string_view, std::string_view> kPlain[] = {
      {"No unambiguous ageing header found",
       "No row of column headings with age buckets (Current, 30 Days, ...) and a Total column was found. Check that "
       "this is an age analysis and that the headings are on one row."},
      {"Summary account-name column needs explicit identification",
       "The customer or supplier name column has no heading the reader recognises. Give the name column a heading "
       "such as \"Name\" or \"Customer\"."},
      {"Text delimiter/header is ambiguous or unsupported",
       "The text file's columns could not be separated with certainty (comma, semicolon, tab or pipe). Re-export as "
       "CSV or Excel."},
      {"Multiple total columns require explicit resolution",
       "More than one column is headed as a total, so the reader cannot tell which is the balance. Remove or rename "
       "the extra total column."},
      {"Ambiguous identity, currency or document columns require explicit resolution",
       "More than one column could be the name, code, currency or invoice number. Rename the extra columns."},
      {"Choose one supported sheet",
       "The workbook does not have exactly one age-analysis sheet. Choose the sheet to read; sheets are never "
       "combined."},
      {"Requested sheet not found", "The sheet you chose is not in this workbook."},
      {"Text export encoding is not", "The text file is not saved as UTF-8, UTF-16 or Windows-1252. Re-export it."},
      {"File exceeds 50 MiB limit", "The file is larger than 50 MB. Export only the age analysis."},
      {"Workbook could not be read",
       "The workbook could not be opened. It may be damaged, password-protected or not really an Excel file."},
      {"Only .xls, .xlsx", "This file type is not supported. Use .xlsx, .xls, .csv, .tsv or a .txt/.prn print file."},
  };
  // The first matching prefix wins and case counts. A prefix that begins another one must
  // therefore come after it, or the longer entry would not be reached.
  for (const auto& [prefix, plain] : kPlain) {
    if (message.starts_with(prefix)) return std::string(plain);
  }
  // An unlisted message is returned unchanged, so a stop that is new to this table still tells the
  // person something.
  return std::string(message);
}

}  // namespace ledvik::ageing
