#include "ledvik/sample_planning/records/rows/row_text.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <string_view>

#include "ledvik/core/json/writer.hpp"

namespace ledvik::sample_planning {
namespace {

// Writes into one string, remembering whether every text was well-formed.
class RowText {
 public:
  explicit RowText(std::string& out) : out_(out) {}

  // Fixed bytes: member names with their punctuation, enumeration words.
  void raw(std::string_view bytes) { out_.append(bytes.data(), bytes.size()); }
  void raw(char c) { out_.push_back(c); }

  void text(std::string_view t) {
    if (json::is_plain_text(t)) {
      const std::size_t at = out_.size();
      out_.resize(at + t.size() + 2);
      char* p = out_.data() + at;
      *p = '"';
      if (!t.empty()) std::memcpy(p + 1, t.data(), t.size());
      p[t.size() + 1] = '"';
      return;
    }
    if (!json::append_quoted_text(out_, t)) ok_ = false;
  }
  void text_or_null(const std::optional<std::string>& t) {
    if (t) {
      text(*t);
    } else {
      raw("null");
    }
  }
  // An enumeration's word: plain ASCII, written as it is.
  void word(std::string_view w) {
    raw('"');
    raw(w);
    raw('"');
  }
  void number(std::uint64_t u) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, u).ptr;
    out_.append(buffer, static_cast<std::size_t>(end - buffer));
  }
  // A member's name (with the punctuation before it) and its text.
  void member(std::string_view name, std::string_view t) {
    raw(name);
    text(t);
  }
  void member_or_null(std::string_view name, const std::optional<std::string>& t) {
    raw(name);
    text_or_null(t);
  }

  [[nodiscard]] bool ok() const noexcept { return ok_; }

 private:
  std::string& out_;
  bool ok_ = true;
};

void write_field(RowText& w, const MappedField& field) {
  if (field.kind == MappedFieldKind::CustomRisk) {
    w.member("{\"custom_risk\":", field.custom_risk_name);
    w.raw('}');
  } else {
    w.word(mapped_field_spellings[static_cast<std::size_t>(field.kind)]);
  }
}

void write_decision(RowText& w, const records::SharedOptional<RowDecision>& decision) {
  if (!decision) {
    w.raw("null");
    return;
  }
  w.raw("{\"rowNumber\":");
  w.number(decision->row_number);
  w.member(",\"reason\":", decision->reason);
  w.member(",\"actor\":", decision->actor);
  w.member(",\"decidedAt\":", decision->decided_at);
  w.raw('}');
}

void write_identity(RowText& w, const RowIdentity& identity) {
  w.member("{\"workbookFingerprint\":", identity.workbook_fingerprint.hex);
  w.member(",\"sheetName\":", identity.sheet_name);
  w.raw(",\"originalRowNumber\":");
  w.number(identity.original_row_number);
  w.raw(",\"continuationRows\":[");
  bool first = true;
  for (const std::uint32_t row : identity.continuation_rows) {
    if (!first) w.raw(',');
    first = false;
    w.number(row);
  }
  w.member("],\"normalizedRowId\":", identity.normalized_row_id);
  w.raw('}');
}

void write_mapped_values(RowText& w, const OriginalMappedValues& values) {
  w.raw('[');
  bool first = true;
  for (const auto& [field, value] : values) {
    w.raw(first ? "{\"field\":" : ",{\"field\":");
    first = false;
    write_field(w, field);
    w.raw(",\"value\":{\"kind\":");
    w.word(source_value_kind_codec.word(value.kind));
    w.member(",\"raw\":", value.raw);
    w.member_or_null(",\"formula\":", value.formula);
    w.raw("}}");
  }
  w.raw(']');
}

// The optional texts of the normalised fields, by member name in written
// order, either side of the account section row.
using TextMember = std::pair<std::string_view, std::optional<std::string> NormalizedFields::*>;
using N = NormalizedFields;
constexpr TextMember texts_before_section_row[] = {
    {",\"journalNumber\":", &N::journal_number}, {",\"documentNumber\":", &N::document_number},
    {",\"batchNumber\":", &N::batch_number},     {",\"description\":", &N::description},
    {",\"accountCode\":", &N::account_code},     {",\"accountName\":", &N::account_name}};
constexpr TextMember texts_after_section_row[] = {
    {",\"counterparty\":", &N::counterparty},    {",\"counterpartyCode\":", &N::counterparty_code},
    {",\"preparer\":", &N::preparer},            {",\"sourceType\":", &N::source_type},
    {",\"branch\":", &N::branch},                {",\"costCentre\":", &N::cost_centre},
    {",\"currency\":", &N::currency},            {",\"runningBalance\":", &N::running_balance},
    {",\"customGroupKey\":", &N::custom_group_key}};

void write_texts(RowText& w, const NormalizedFields& n, std::span<const TextMember> members) {
  for (const auto& [name, member] : members) w.member_or_null(name, n.*member);
}

void write_normalized(RowText& w, const NormalizedFields& n) {
  w.raw("{\"dates\":{");
  bool first = true;
  for (const auto& [role, date] : n.dates) {
    if (!first) w.raw(',');
    first = false;
    w.word(date_field_codec.word(role));
    w.raw(':');
    w.text(date);
  }
  w.raw('}');
  write_texts(w, n, texts_before_section_row);
  w.raw(",\"accountSectionRow\":");
  if (n.account_section_row) {
    w.number(*n.account_section_row);
  } else {
    w.raw("null");
  }
  w.raw(n.account_code_synthesised ? ",\"accountCodeSynthesised\":true" : ",\"accountCodeSynthesised\":false");
  write_texts(w, n, texts_after_section_row);
  w.raw(",\"customRisk\":{");
  first = true;
  for (const auto& [name, value] : n.custom_risk) {
    if (!first) w.raw(',');
    first = false;
    w.text(name);
    w.raw(':');
    w.text(value);
  }
  w.raw("},\"amount\":");
  if (!n.amount) {
    w.raw("null}");
    return;
  }
  const NormalizedAmount& a = *n.amount;
  w.raw("{\"signConvention\":");
  w.word(positive_side_codec.word(a.sign_convention));
  w.member(",\"signed\":", a.signed_amount);
  w.member(",\"absolute\":", a.absolute);
  w.member(",\"debit\":", a.debit);
  w.member(",\"credit\":", a.credit);
  w.raw("}}");
}

void write_issues(RowText& w, const std::vector<ImportIssue>& issues) {
  w.raw('[');
  bool first = true;
  for (const ImportIssue& issue : issues) {
    w.raw(first ? "{\"code\":" : ",{\"code\":");
    first = false;
    w.word(import_issue_code_codec.word(issue.code));
    w.raw(",\"severity\":");
    w.word(import_issue_severity_codec.word(issue.severity));
    w.raw(",\"field\":");
    if (issue.field) {
      write_field(w, *issue.field);
    } else {
      w.raw("null");
    }
    w.member(",\"message\":", issue.message);
    w.raw('}');
  }
  w.raw(']');
}

}  // namespace

bool append_row_text(std::string& out, const ImportedRow& row) {
  const NormalizedFields& n = row.normalized;
  // Members written only when present (and CSV sources) take the record writer.
  if (n.source_signed_occurrence || n.source_amount_basis || n.source_amount_evidence || n.source_row_identity ||
      !row.identity.csv_records.empty()) {
    return false;
  }
  const std::size_t mark = out.size();
  RowText w(out);
  w.raw("{\"identity\":");
  write_identity(w, row.identity);
  w.raw(",\"originalMappedValues\":");
  write_mapped_values(w, row.original_mapped_values);
  w.raw(",\"normalized\":");
  write_normalized(w, n);
  w.raw(",\"issues\":");
  write_issues(w, row.issues);
  w.raw(",\"userExclusionDecision\":");
  write_decision(w, row.user_exclusion_decision);
  w.raw(",\"structuralInclusionOverride\":");
  write_decision(w, row.structural_inclusion_override);
  w.raw(",\"classification\":");
  w.word(row_classification_codec.word(row.classification));
  w.raw('}');
  if (!w.ok()) {
    out.resize(mark);
    return false;
  }
  return true;
}

}  // namespace ledvik::sample_planning
