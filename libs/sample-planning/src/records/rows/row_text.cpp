/*
 * Turns imported rows and population units straight into compact JSON, appended to a caller's
 * string, with member names and their punctuation kept as ready-made bytes. The small writers are
 * put together into three forms of a row: the written order, the same with null members left out,
 * and a stored form whose objects hold their members in byte order of name. Quoted texts go
 * through one RowText, which remembers an ill-formed one and carries on. The bool functions look
 * at that once at the end, cut the string back to its starting length and return false. The two
 * functions with `any` in their names then turn to the record writer, which gives the text or the
 * failure.
 */
#include "ledvik/sample_planning/records/rows/row_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <string_view>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/population/population.hpp"

namespace ledvik::sample_planning {
namespace {

// Writes into one string, remembering whether every text was well-formed;
// with `nulls_left_out`, a member whose value is null is not written.
class RowText {
 public:
  // Bytes go directly into the caller's string, so it must outlive this writer, and a failed
  // append leaves its partial text there until the append function cuts it back.
  explicit RowText(std::string& out, bool nulls_left_out = false) : out_(out), nulls_left_out_(nulls_left_out) {}

  // Fixed bytes: member names with their punctuation, enumeration words.
  void raw(std::string_view bytes) { out_.append(bytes.data(), bytes.size()); }
  void raw(char c) { out_.push_back(c); }

  // Writes `t` in quotes. A text that passes is_plain_text is copied as it stands; any other goes
  // to append_quoted_text, whose failure is only noted, so the callers need no check after each
  // member.
  void text(std::string_view t) {
    if (json::is_plain_text(t)) {
      const std::size_t at = out_.size();
      // Grows the string once for the text and its two quotes: a text of 3 bytes adds 5, with the
      // quotes at offsets 0 and 4 and the text at 1 to 3.
      out_.resize(at + t.size() + 2);
      // Taken after the resize, which may move the string's storage.
      char* p = out_.data() + at;
      *p = '"';
      // An empty view may hold a null pointer, which memcpy must not be given even for a length of
      // 0.
      if (!t.empty()) std::memcpy(p + 1, t.data(), t.size());
      p[t.size() + 1] = '"';
      return;
    }
    if (!json::append_quoted_text(out_, t)) ok_ = false;
  }
  // A text held inline (std::optional) or shared (records::SharedOptional).
  template <class Held>
  void text_or_null(const Held& t) {
    if (t) {
      text(*t);
    } else {
      // Written even where nulls are left out: the name is already in the string by now and cannot
      // be dropped with it.
      raw("null");
    }
  }
  // An enumeration's word: plain ASCII, written as it is.
  void word(std::string_view w) {
    // No check and no escaping here, so a word with a quote, a backslash or a control character in
    // it would break the JSON.
    raw('"');
    raw(w);
    raw('"');
  }
  void number(std::uint64_t u) {
    // The largest 64-bit value has 20 digits, so 24 bytes hold any number and to_chars cannot run
    // out of room.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, u).ptr;
    out_.append(buffer, static_cast<std::size_t>(end - buffer));
  }
  // A member's name (with the punctuation before it) and its text.
  void member(std::string_view name, std::string_view t) {
    raw(name);
    text(t);
  }
  // The name brings its own quotes and colon: `{"rowNumber":` with 7 gives `{"rowNumber":7`, and
  // the caller closes the object.
  void number_member(std::string_view name, std::uint64_t u) {
    raw(name);
    number(u);
  }
  // An absent value goes to null_member, so the mode of the writer decides whether the name
  // appears at all. A std::optional holding an empty text counts as present and is written as two
  // quotes.
  template <class Held>
  void member_or_null(std::string_view name, const Held& t) {
    if (t) {
      raw(name);
      text(*t);
    } else {
      null_member(name);
    }
  }
  // A member (its name with the punctuation before it) whose value is null:
  // left out where nulls are, when another member comes before it in its
  // object (its name starts with the comma).
  void null_member(std::string_view name) {
    // A first member's name starts with the opening brace. Dropping it would lose that brace and
    // leave the next member's comma with nothing before it, so such a member stays even as null.
    if (nulls_left_out_ && !name.empty() && name.front() == ',') return;
    raw(name);
    raw("null");
  }

  // Ask after the last write: false means that at least one text was ill-formed and the string
  // must be cut back.
  [[nodiscard]] bool ok() const noexcept { return ok_; }

 private:
  std::string& out_;
  // Read by null_member alone; code that writes the bytes of a null itself does so in either mode.
  bool nulls_left_out_;
  // Goes from true to false and is not set back, so one ill-formed text spoils the whole append
  // however much good text follows.
  bool ok_ = true;
};

// `items` as an array, each written by `each(w, item)`, commas between.
template <class Items, class Each>
void write_list(RowText& w, const Items& items, const Each& each) {
  // The commas are put in here, so `each` must write exactly one complete value; an empty list
  // gives `[]`.
  w.raw('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) w.raw(',');
    first = false;
    each(w, item);
  }
  w.raw(']');
}

void write_number_list(RowText& w, const std::vector<std::uint32_t>& numbers) {
  write_list(w, numbers, [](RowText& out, std::uint32_t n) { out.number(n); });
}

// Column, header, text is also the order of the names' bytes, so the stored form uses this writer
// unchanged.
void write_cells(RowText& w, const std::vector<core::AmountCell>& cells) {
  write_list(w, cells, [](RowText& out, const core::AmountCell& cell) {
    out.number_member("{\"column\":", cell.column);
    out.member(",\"header\":", cell.header);
    out.member(",\"text\":", cell.text);
    out.raw('}');
  });
}

// The names' map keeps them in byte order, which is also their name order.
void write_custom_risk(RowText& w, const std::map<std::string, std::string>& values) {
  // Serves the written and the stored form alike, since the map's order suits both; an empty map
  // gives `{}`. Names and values both go through text(), so either can make the append fail.
  w.raw('{');
  bool first = true;
  for (const auto& [name, value] : values) {
    if (!first) w.raw(',');
    first = false;
    w.text(name);
    w.raw(':');
    w.text(value);
  }
  w.raw('}');
}

// For the stored form, where a missing row is null. The test is on the optional, so a row number
// of 0 is written as 0.
void write_section_row(RowText& w, const std::optional<std::uint32_t>& row) {
  if (row) {
    w.number(*row);
  } else {
    w.raw("null");
  }
}

// A mapped field by its kind and, for a custom risk column, its name.
void write_field(RowText& w, MappedFieldKind kind, std::string_view custom_risk_name) {
  // A custom risk column becomes an object with its name, such as `{"custom_risk":"Approver"}`;
  // the other kinds become a single quoted word.
  if (kind == MappedFieldKind::CustomRisk) {
    w.member("{\"custom_risk\":", custom_risk_name);
    w.raw('}');
  } else {
    // The kind's number is the index, so the table of spellings must keep the order of the
    // enumeration.
    w.word(mapped_field_spellings[static_cast<std::size_t>(kind)]);
  }
}

void write_field(RowText& w, const MappedField& field) { write_field(w, field.kind, field.custom_risk_name); }

// The stored form's field of an issue, null when absent. write_issues asks null_member instead, so
// that there the name can be left out as well.
void write_field_or_null(RowText& w, const std::optional<MappedField>& field) {
  if (field) {
    write_field(w, *field);
  } else {
    w.raw("null");
  }
}

// A row's decision as it holds it (shared) or as a population line does.
template <class Held>
void write_decision(RowText& w, const Held& decision) {
  // Uses only a test for presence and `->`, which is why the shared holder of a row and the
  // std::optional of a population line can both be passed.
  if (!decision) {
    w.raw("null");
    return;
  }
  w.number_member("{\"rowNumber\":", decision->row_number);
  w.member(",\"reason\":", decision->reason);
  w.member(",\"actor\":", decision->actor);
  w.member(",\"decidedAt\":", decision->decided_at);
  w.raw('}');
}

// Holds numbers only, so a record cannot make an append fail.
void write_csv_record(RowText& w, const core::CsvRecordSource& record) {
  w.number_member("{\"recordNumber\":", record.record_number);
  w.number_member(",\"startLine\":", record.start_line);
  w.number_member(",\"endLine\":", record.end_line);
  w.number_member(",\"startByte\":", record.start_byte);
  w.number_member(",\"endByte\":", record.end_byte);
  w.raw('}');
}

void write_identity(RowText& w, const RowIdentity& identity) {
  w.member("{\"workbookFingerprint\":", identity.workbook_fingerprint.hex);
  w.member(",\"sheetName\":", identity.sheet_name);
  w.number_member(",\"originalRowNumber\":", identity.original_row_number);
  // Written even when there are none, as `[]`, unlike the CSV records further down.
  w.raw(",\"continuationRows\":");
  write_number_list(w, identity.continuation_rows);
  w.member(",\"normalizedRowId\":", identity.normalized_row_id);
  // Written only when the row came from CSV records.
  if (!identity.csv_records.empty()) {
    w.raw(",\"csvRecords\":");
    write_list(w, identity.csv_records, write_csv_record);
  }
  w.raw('}');
}

// `algorithm` sorts before `hex`, so both forms share this writer.
void write_digest(RowText& w, const core::SourceDigest& digest) {
  w.raw("{\"algorithm\":");
  // The algorithm's number is the index into the codec's names, so the two must keep the same
  // order.
  w.text(core::digest_algorithm_codec.names[static_cast<std::size_t>(digest.algorithm)]);
  w.member(",\"hex\":", digest.hex);
  w.raw('}');
}

void write_amount_evidence(RowText& w, const core::AmountEvidence& evidence) {
  w.number_member("{\"sourceRow\":", evidence.source_row);
  w.raw(",\"cells\":");
  write_cells(w, evidence.cells);
  // The sheet only when known, the column shift only when not 0.
  if (evidence.source_sheet) w.member(",\"sourceSheet\":", *evidence.source_sheet);
  if (evidence.column_shift != 0) {
    w.number_member(",\"columnShift\":", evidence.column_shift);
  }
  w.raw('}');
}

void write_signed_occurrence(RowText& w, const core::SignedOccurrence& occurrence) {
  const core::SignedSourceOccurrence& source = occurrence.source;
  // Opens two objects at once, the occurrence and its source; the source is closed by the brace in
  // front of `projected`.
  w.member("{\"source\":{\"sourceFingerprint\":", source.source_fingerprint.hex);
  w.raw(",\"sourceDigest\":");
  write_digest(w, source.source_digest);
  w.member(",\"sourceSheet\":", source.source_sheet);
  w.number_member(",\"sourceRow\":", source.source_row);
  w.raw(",\"csvRecord\":");
  write_csv_record(w, source.csv_record);
  w.raw(",\"amountEvidence\":");
  write_amount_evidence(w, source.amount_evidence);
  // The first brace ends the source, after its amount evidence has closed its own object.
  w.member("},\"projected\":{\"debit\":", occurrence.projected.debit);
  w.member(",\"credit\":", occurrence.projected.credit);
  w.member(",\"signed\":", occurrence.projected.signed_value);
  w.raw("}}");
}

// Shared with the stored form, as `column` sorts before `header`.
void write_amount_column(RowText& w, const core::AmountColumn& column) {
  w.number_member("{\"column\":", column.column);
  w.member(",\"header\":", column.header);
  w.raw('}');
}

// The cumulative column, units, denomination and selection reason are left out when absent,
// whatever the writer does with nulls: they are not written as null in either mode.
void write_amount_basis(RowText& w, const core::interchange::AmountBasis& basis) {
  w.member("{\"version\":", basis.version);
  w.member(",\"sourceFingerprint\":", basis.source_fingerprint.hex);
  w.member(",\"sourceSheet\":", basis.source_sheet);
  w.number_member(",\"headerRow\":", basis.header_row);
  w.raw(",\"debit\":");
  write_amount_column(w, basis.debit);
  w.raw(",\"credit\":");
  write_amount_column(w, basis.credit);
  if (basis.cumulative) {
    w.raw(",\"cumulative\":");
    write_amount_column(w, *basis.cumulative);
  }
  w.member(",\"currency\":", basis.currency);
  if (basis.units) w.member(",\"units\":", *basis.units);
  if (basis.denomination) {
    w.raw(",\"denomination\":");
    write_amount_column(w, *basis.denomination);
  }
  if (basis.selection_reason) w.member(",\"selectionReason\":", *basis.selection_reason);
  w.raw('}');
}

// The source values read where they lie, no entry copied out.
template <class Each>
void write_mapped_list(RowText& w, const OriginalMappedValues& values, const Each& each) {
  // The loop runs on iterators because `view()` is asked of the iterator, which a range-for would
  // hide. Each view is used up before the iterator moves on, so `each` should not keep it.
  w.raw('[');
  bool first = true;
  for (auto at = values.begin(), last = values.end(); at != last; ++at) {
    if (!first) w.raw(',');
    first = false;
    each(w, at.view());
  }
  w.raw(']');
}

void write_mapped_values(RowText& w, const OriginalMappedValues& values) {
  write_mapped_list(w, values, [](RowText& out, const OriginalMappedValues::View& entry) {
    out.raw("{\"field\":");
    write_field(out, entry.kind, entry.custom_risk_name);
    out.raw(",\"value\":{\"kind\":");
    out.word(source_value_kind_codec.word(entry.value_kind));
    out.member(",\"raw\":", entry.raw);
    // Comes after `raw` and starts with a comma, so it can be dropped as null and still leave a
    // complete object.
    out.member_or_null(",\"formula\":", entry.formula);
    out.raw("}}");
  });
}

// The optional texts of the normalised fields, by member name in written
// order, either side of the account section row; each read through
// `present_text`, whether the row holds it inline or shared.
using N = NormalizedFields;
using TextMember = std::pair<std::string_view, const std::string* (*)(const N&)>;
// The order of the entries is the order of the text. Each name starts with a comma, which
// null_member looks for before it drops one, and `dates` has been written ahead of them. The
// lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr.
constexpr TextMember texts_before_section_row[] = {
    {",\"journalNumber\":", [](const N& n) { return present_text(n.journal_number); }},
    {",\"documentNumber\":", [](const N& n) { return present_text(n.document_number); }},
    {",\"batchNumber\":", [](const N& n) { return present_text(n.batch_number); }},
    {",\"description\":", [](const N& n) { return present_text(n.description); }},
    {",\"accountCode\":", [](const N& n) { return present_text(n.account_code); }},
    {",\"accountName\":", [](const N& n) { return present_text(n.account_name); }}};
// Written after the section row and the synthesised flag; the same rules hold for the names.
constexpr TextMember texts_after_section_row[] = {
    {",\"counterparty\":", [](const N& n) { return present_text(n.counterparty); }},
    {",\"counterpartyCode\":", [](const N& n) { return present_text(n.counterparty_code); }},
    {",\"preparer\":", [](const N& n) { return present_text(n.preparer); }},
    {",\"sourceType\":", [](const N& n) { return present_text(n.source_type); }},
    {",\"branch\":", [](const N& n) { return present_text(n.branch); }},
    {",\"costCentre\":", [](const N& n) { return present_text(n.cost_centre); }},
    {",\"currency\":", [](const N& n) { return present_text(n.currency); }},
    {",\"runningBalance\":", [](const N& n) { return present_text(n.running_balance); }},
    {",\"customGroupKey\":", [](const N& n) { return present_text(n.custom_group_key); }}};

void write_texts(RowText& w, const NormalizedFields& n, std::span<const TextMember> members) {
  for (const auto& [name, text_of] : members) {
    // A null pointer stands for an absent text, and null_member then decides whether its name is
    // written.
    if (const std::string* text = text_of(n)) {
      w.raw(name);
      w.text(*text);
    } else {
      w.null_member(name);
    }
  }
}

void write_normalized(RowText& w, const NormalizedFields& n) {
  // The source evidence of a row read from an interchange, each member only
  // when present, ahead of the dates.
  char before = '{';
  // The first member written takes the opening brace and later ones a comma, with `before`
  // carrying that from call to call and on to `dates`. With no source evidence the text opens
  // `{"dates":{`; with a row identity alone it opens `{"sourceRowIdentity":{` and `dates` follows
  // after a comma.
  const auto source = [&](std::string_view name, const auto& member, auto write) {
    if (!member) return;
    w.raw(before);
    w.raw(name);
    write(w, *member);
    before = ',';
  };
  source("\"sourceSignedOccurrence\":", n.source_signed_occurrence, write_signed_occurrence);
  source("\"sourceAmountBasis\":", n.source_amount_basis, write_amount_basis);
  source("\"sourceAmountEvidence\":", n.source_amount_evidence, write_amount_evidence);
  source("\"sourceRowIdentity\":", n.source_row_identity, write_identity);
  w.raw(before);
  w.raw("\"dates\":{");
  bool first = true;
  // Only the dates the row holds are written, in the container's own order; the stored form sorts
  // them by word instead.
  for (const auto& [role, date] : n.dates) {
    if (!first) w.raw(',');
    first = false;
    w.word(date_field_codec.word(role));
    w.raw(':');
    w.text(date);
  }
  w.raw('}');
  write_texts(w, n, texts_before_section_row);
  // Tests for presence, not for the number, so section row 0 is written and not taken for null.
  if (n.account_section_row) {
    w.raw(",\"accountSectionRow\":");
    w.number(*n.account_section_row);
  } else {
    w.null_member(",\"accountSectionRow\":");
  }
  // A plain bool with no null state, so it stays in both modes.
  w.raw(n.account_code_synthesised ? ",\"accountCodeSynthesised\":true" : ",\"accountCodeSynthesised\":false");
  write_texts(w, n, texts_after_section_row);
  w.raw(",\"customRisk\":");
  write_custom_risk(w, n.custom_risk);
  // The amount is the last member, so the object has to be closed on this path too; with nulls
  // left out the brace then comes right after `customRisk`.
  if (!n.amount) {
    w.null_member(",\"amount\":");
    w.raw('}');
    return;
  }
  const NormalizedAmount& a = *n.amount;
  w.raw(",\"amount\":{\"signConvention\":");
  w.word(positive_side_codec.word(a.sign_convention));
  w.member(",\"signed\":", a.signed_amount);
  w.member(",\"absolute\":", a.absolute);
  w.member(",\"debit\":", a.debit);
  w.member(",\"credit\":", a.credit);
  // Closes the amount and then the normalised fields.
  w.raw("}}");
}

void write_issues(RowText& w, const std::vector<ImportIssue>& issues) {
  write_list(w, issues, [](RowText& out, const ImportIssue& issue) {
    out.raw("{\"code\":");
    out.word(import_issue_code_codec.word(issue.code));
    out.raw(",\"severity\":");
    out.word(import_issue_severity_codec.word(issue.severity));
    // Stands between `severity` and `message`, so a missing field can go together with its comma
    // when nulls are left out.
    if (issue.field) {
      out.raw(",\"field\":");
      write_field(out, *issue.field);
    } else {
      out.null_member(",\"field\":");
    }
    out.member(",\"message\":", issue.message);
    out.raw('}');
  });
}

// ---- The stored text: each object's members in name order ----------------------------
// The same members as above, each object's laid out by their names' bytes (as
// a value's objects keep them): the order a stored document holds.

void write_csv_record_stored(RowText& w, const core::CsvRecordSource& record) {
  // B comes before L, so `endByte` stands before `endLine` and `startByte` before `startLine`. A
  // member added here must be placed by its name's bytes, not by its meaning.
  w.number_member("{\"endByte\":", record.end_byte);
  w.number_member(",\"endLine\":", record.end_line);
  w.number_member(",\"recordNumber\":", record.record_number);
  w.number_member(",\"startByte\":", record.start_byte);
  w.number_member(",\"startLine\":", record.start_line);
  w.raw('}');
}

// Takes only the shared holder, since it is rows and not population lines that have a stored text
// here. An absent decision is written as null.
void write_decision_stored(RowText& w, const records::SharedOptional<RowDecision>& decision) {
  if (!decision) {
    w.raw("null");
    return;
  }
  w.member("{\"actor\":", decision->actor);
  w.member(",\"decidedAt\":", decision->decided_at);
  w.member(",\"reason\":", decision->reason);
  w.number_member(",\"rowNumber\":", decision->row_number);
  w.raw('}');
}

void write_identity_stored(RowText& w, const RowIdentity& identity) {
  w.raw("{\"continuationRows\":");
  write_number_list(w, identity.continuation_rows);
  // Left out when empty, as in write_identity; the stored form does not turn it into a null or an
  // empty list.
  if (!identity.csv_records.empty()) {
    w.raw(",\"csvRecords\":");
    write_list(w, identity.csv_records, write_csv_record_stored);
  }
  w.member(",\"normalizedRowId\":", identity.normalized_row_id);
  w.number_member(",\"originalRowNumber\":", identity.original_row_number);
  w.member(",\"sheetName\":", identity.sheet_name);
  w.member(",\"workbookFingerprint\":", identity.workbook_fingerprint.hex);
  w.raw('}');
}

void write_amount_evidence_stored(RowText& w, const core::AmountEvidence& evidence) {
  w.raw("{\"cells\":");
  write_cells(w, evidence.cells);
  // A shift of 0 is left out here too, so the text does not tell a missing shift from 0.
  if (evidence.column_shift != 0) w.number_member(",\"columnShift\":", evidence.column_shift);
  w.number_member(",\"sourceRow\":", evidence.source_row);
  if (evidence.source_sheet) w.member(",\"sourceSheet\":", *evidence.source_sheet);
  w.raw('}');
}

void write_signed_occurrence_stored(RowText& w, const core::SignedOccurrence& occurrence) {
  const core::SignedSourceOccurrence& source = occurrence.source;
  // `projected` sorts before `source`, so the two halves change places against the written form,
  // and `credit` comes before `debit` within the first.
  w.member("{\"projected\":{\"credit\":", occurrence.projected.credit);
  w.member(",\"debit\":", occurrence.projected.debit);
  w.member(",\"signed\":", occurrence.projected.signed_value);
  w.raw("},\"source\":{\"amountEvidence\":");
  write_amount_evidence_stored(w, source.amount_evidence);
  w.raw(",\"csvRecord\":");
  write_csv_record_stored(w, source.csv_record);
  w.raw(",\"sourceDigest\":");
  write_digest(w, source.source_digest);
  w.member(",\"sourceFingerprint\":", source.source_fingerprint.hex);
  w.number_member(",\"sourceRow\":", source.source_row);
  w.member(",\"sourceSheet\":", source.source_sheet);
  w.raw("}}");
}

// Name order mixes required and optional members. `credit` is required and sorts first, so it can
// carry the opening brace, and each optional member after it brings its own comma.
void write_amount_basis_stored(RowText& w, const core::interchange::AmountBasis& basis) {
  w.raw("{\"credit\":");
  write_amount_column(w, basis.credit);
  if (basis.cumulative) {
    w.raw(",\"cumulative\":");
    write_amount_column(w, *basis.cumulative);
  }
  w.member(",\"currency\":", basis.currency);
  w.raw(",\"debit\":");
  write_amount_column(w, basis.debit);
  if (basis.denomination) {
    w.raw(",\"denomination\":");
    write_amount_column(w, *basis.denomination);
  }
  w.number_member(",\"headerRow\":", basis.header_row);
  if (basis.selection_reason) w.member(",\"selectionReason\":", *basis.selection_reason);
  w.member(",\"sourceFingerprint\":", basis.source_fingerprint.hex);
  w.member(",\"sourceSheet\":", basis.source_sheet);
  if (basis.units) w.member(",\"units\":", *basis.units);
  w.member(",\"version\":", basis.version);
  w.raw('}');
}

void write_mapped_values_stored(RowText& w, const OriginalMappedValues& values) {
  write_mapped_list(w, values, [](RowText& out, const OriginalMappedValues::View& entry) {
    out.raw("{\"field\":");
    write_field(out, entry.kind, entry.custom_risk_name);
    out.raw(",\"value\":{\"formula\":");
    // The name and the brace are written before the test, so a missing formula must still put a
    // null here or the object would break.
    out.text_or_null(entry.formula);
    out.raw(",\"kind\":");
    out.word(source_value_kind_codec.word(entry.value_kind));
    out.member(",\"raw\":", entry.raw);
    out.raw("}}");
  });
}

// The date roles in the order of their words.
struct DateRolesByWord {
  // Sized by the codec's names. The constructor casts the indexes to roles, which relies on the
  // roles being numbered from 0 without gaps.
  std::array<DateRole, date_field_codec.names.size()> roles{};
  DateRolesByWord() {
    for (std::size_t i = 0; i < roles.size(); ++i) roles[i] = static_cast<DateRole>(i);
    // Compares the words and not the numbers, so `document` comes before `transaction` wherever
    // the two stand in the enumeration.
    std::sort(roles.begin(), roles.end(),
              [](DateRole a, DateRole b) { return date_field_codec.word(a) < date_field_codec.word(b); });
  }
};

// Called with a writer that keeps nulls, so the optional texts, the section row and the amount are
// null when absent, while the four source members and any date role without a date are left out.
// The sequence of statements is the byte order of the names and must stay so.
void write_normalized_stored(RowText& w, const NormalizedFields& n) {
  w.member_or_null("{\"accountCode\":", n.account_code);
  // A name that begins another sorts first: `accountCode` before `accountCodeSynthesised`, as
  // `counterparty` before `counterpartyCode`.
  w.raw(n.account_code_synthesised ? ",\"accountCodeSynthesised\":true" : ",\"accountCodeSynthesised\":false");
  w.member_or_null(",\"accountName\":", n.account_name);
  w.raw(",\"accountSectionRow\":");
  write_section_row(w, n.account_section_row);
  w.raw(",\"amount\":");
  if (n.amount) {
    const NormalizedAmount& a = *n.amount;
    w.member("{\"absolute\":", a.absolute);
    w.member(",\"credit\":", a.credit);
    w.member(",\"debit\":", a.debit);
    w.raw(",\"signConvention\":");
    w.word(positive_side_codec.word(a.sign_convention));
    w.member(",\"signed\":", a.signed_amount);
    w.raw('}');
  } else {
    w.raw("null");
  }
  w.member_or_null(",\"batchNumber\":", n.batch_number);
  w.member_or_null(",\"branch\":", n.branch);
  w.member_or_null(",\"costCentre\":", n.cost_centre);
  w.member_or_null(",\"counterparty\":", n.counterparty);
  w.member_or_null(",\"counterpartyCode\":", n.counterparty_code);
  w.member_or_null(",\"currency\":", n.currency);
  w.member_or_null(",\"customGroupKey\":", n.custom_group_key);
  w.raw(",\"customRisk\":");
  write_custom_risk(w, n.custom_risk);
  w.raw(",\"dates\":{");
  // Sorted on the first call and shared by the later ones; the language runs this initialisation
  // once, even with several threads, and nothing changes the roles afterwards.
  static const DateRolesByWord by_word;
  bool first = true;
  for (const DateRole role : by_word.roles) {
    const auto date = n.dates.find(role);
    // Looks up each role in turn, so the order comes from the words and not from the container; a
    // row without dates gives `{}`.
    if (date == n.dates.end()) continue;
    if (!first) w.raw(',');
    first = false;
    w.word(date_field_codec.word(role));
    w.raw(':');
    w.text(date->second);
  }
  w.raw('}');
  w.member_or_null(",\"description\":", n.description);
  w.member_or_null(",\"documentNumber\":", n.document_number);
  w.member_or_null(",\"journalNumber\":", n.journal_number);
  w.member_or_null(",\"preparer\":", n.preparer);
  w.member_or_null(",\"runningBalance\":", n.running_balance);
  // The source members sort between `runningBalance` and `sourceType`, in the order basis,
  // evidence, identity, occurrence, which is not the order of the written form.
  if (n.source_amount_basis) {
    w.raw(",\"sourceAmountBasis\":");
    write_amount_basis_stored(w, *n.source_amount_basis);
  }
  if (n.source_amount_evidence) {
    w.raw(",\"sourceAmountEvidence\":");
    write_amount_evidence_stored(w, *n.source_amount_evidence);
  }
  if (n.source_row_identity) {
    w.raw(",\"sourceRowIdentity\":");
    write_identity_stored(w, *n.source_row_identity);
  }
  if (n.source_signed_occurrence) {
    w.raw(",\"sourceSignedOccurrence\":");
    write_signed_occurrence_stored(w, *n.source_signed_occurrence);
  }
  w.member_or_null(",\"sourceType\":", n.source_type);
  w.raw('}');
}

void write_issues_stored(RowText& w, const std::vector<ImportIssue>& issues) {
  write_list(w, issues, [](RowText& out, const ImportIssue& issue) {
    out.raw("{\"code\":");
    out.word(import_issue_code_codec.word(issue.code));
    out.raw(",\"field\":");
    write_field_or_null(out, issue.field);
    out.member(",\"message\":", issue.message);
    out.raw(",\"severity\":");
    out.word(import_issue_severity_codec.word(issue.severity));
    out.raw('}');
  });
}

}  // namespace

// Appends the stored text after whatever `out` holds. It returns false, with `out` as it was, when
// a text is ill-formed; there is no fallback here, so the caller must deal with that row.
bool append_stored_row_text(std::string& out, const ImportedRow& row) {
  const std::size_t mark = out.size();
  // Made without the null option: the stored form keeps its nulls.
  RowText w(out);
  w.raw("{\"classification\":");
  w.word(row_classification_codec.word(row.classification));
  w.raw(",\"identity\":");
  write_identity_stored(w, row.identity);
  w.raw(",\"issues\":");
  write_issues_stored(w, row.issues);
  w.raw(",\"normalized\":");
  write_normalized_stored(w, row.normalized);
  w.raw(",\"originalMappedValues\":");
  write_mapped_values_stored(w, row.original_mapped_values);
  w.raw(",\"structuralInclusionOverride\":");
  write_decision_stored(w, row.structural_inclusion_override);
  w.raw(",\"userExclusionDecision\":");
  write_decision_stored(w, row.user_exclusion_decision);
  w.raw('}');
  if (!w.ok()) {
    // Takes off everything this call added; the bytes before `mark` were only appended to.
    out.resize(mark);
    return false;
  }
  return true;
}

namespace {

// The members after the identity and source values that a row and a
// population line share, to the line's closing brace.
template <class Held>
void write_decision_member(RowText& w, std::string_view name, const Held& decision) {
  // The name is held back until the decision is known to be there, so null_member can drop the two
  // together.
  if (!decision) {
    w.null_member(name);
    return;
  }
  w.raw(name);
  write_decision(w, decision);
}

// The caller has opened the object and written at least the identity, which is why the first name
// here starts with a comma; the closing brace is written here, not by the caller. `Line` is an
// ImportedRow or a PopulationLine, so the members used must have the same names in both.
template <class Line>
void write_line_members(RowText& w, const Line& line) {
  w.raw(",\"normalized\":");
  write_normalized(w, line.normalized);
  w.raw(",\"issues\":");
  write_issues(w, line.issues);
  write_decision_member(w, ",\"userExclusionDecision\":", line.user_exclusion_decision);
  write_decision_member(w, ",\"structuralInclusionOverride\":", line.structural_inclusion_override);
  w.raw(",\"classification\":");
  w.word(row_classification_codec.word(line.classification));
  w.raw('}');
}

}  // namespace

namespace {

// The one body behind both public row writers, so the order of members and the cutting back on
// failure cannot differ between them.
bool append_row_text_as(std::string& out, const ImportedRow& row, bool nulls_left_out) {
  const std::size_t mark = out.size();
  RowText w(out, nulls_left_out);
  w.raw("{\"identity\":");
  write_identity(w, row.identity);
  w.raw(",\"originalMappedValues\":");
  write_mapped_values(w, row.original_mapped_values);
  write_line_members(w, row);
  if (!w.ok()) {
    out.resize(mark);
    return false;
  }
  return true;
}

}  // namespace

// An absent optional text, amount or decision is written as null; source evidence and CSV records
// are still left out when the row has none.
bool append_row_text(std::string& out, const ImportedRow& row) { return append_row_text_as(out, row, false); }

// A null goes with its name and comma, so a row without a journal number has no `journalNumber`
// member; the members that remain keep their order.
bool append_row_text_without_nulls(std::string& out, const ImportedRow& row) {
  return append_row_text_as(out, row, true);
}

// The unit's counterpart of append_row_text, with the same all-or-nothing result: an ill-formed
// text in any of the lines or in the metrics takes back the whole unit. Nulls are written.
bool append_unit_text(std::string& out, const PopulationUnit& unit) {
  const std::size_t mark = out.size();
  RowText w(out);
  w.member("{\"unitId\":", unit.unit_id);
  w.member(",\"groupKey\":", unit.group_key);
  w.raw(",\"underlyingLines\":");
  write_list(w, unit.underlying_lines, [](RowText& o, const PopulationLine& line) {
    // A population line has no original mapped values, so its object goes from the identity
    // straight on to `normalized`.
    o.raw("{\"identity\":");
    write_identity(o, line.identity);
    write_line_members(o, line);
  });
  const SamplingUnitMetrics& m = unit.metrics;
  // The name also opens the metrics object. The count is the one the metrics hold, not a count of
  // the lines just written.
  w.number_member(",\"metrics\":{\"underlyingLineCount\":", m.underlying_line_count);
  w.member(",\"grossDebits\":", m.gross_debits);
  w.member(",\"grossCredits\":", m.gross_credits);
  w.member(",\"netAmount\":", m.net_amount);
  w.member(",\"absoluteExposure\":", m.absolute_exposure);
  w.raw(",\"accountsAffected\":");
  write_list(w, m.accounts_affected, [](RowText& o, const std::string& code) { o.text(code); });
  w.member_or_null(",\"earliestDate\":", m.earliest_date);
  w.member_or_null(",\"latestDate\":", m.latest_date);
  w.raw("}}");
  if (!w.ok()) {
    out.resize(mark);
    return false;
  }
  return true;
}

namespace {

// A compact writer's sink appending to a caller's text.
struct AppendingSink {
  // Not owned: points at the caller's string for the length of one append_record_text call.
  std::string* out;
  // Appending to a string has no failure to report by its result, so this returns true and error()
  // has no text to give.
  bool append(const char* bytes, std::size_t n) {
    out->append(bytes, n);
    return true;
  }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }
};

// The record writer's text of `value` appended to `out`, or its failure.
template <class Value>
Result<void> append_record_text(std::string& out, const Value& value) {
  AppendingSink sink{&out};
  records::CompactWriter<AppendingSink> writer(sink);
  records::write_record(writer, value);
  // Any failure of the record writer comes out here. Nothing in this function cuts `out` back, so
  // a caller cannot count on its old length after an error.
  return writer.finish();
}

}  // namespace

// The second attempt relies on the first having put `out` back to its old length; otherwise part
// of a row would stand in front of the record writer's text. An error returned here is the record
// writer's own.
Result<void> append_any_row_text(std::string& out, const ImportedRow& row) {
  if (append_row_text(out, row)) return ok();
  return append_record_text(out, row);
}

// The same two steps for a unit, resting on the same restoring of `out` by append_unit_text.
Result<void> append_any_unit_text(std::string& out, const PopulationUnit& unit) {
  if (append_unit_text(out, unit)) return ok();
  return append_record_text(out, unit);
}

}  // namespace ledvik::sample_planning
