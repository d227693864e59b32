#include "ledvik/sample_planning/records/mapping/mapping.hpp"

#include <cstdio>
#include <utility>

namespace ledvik::sample_planning {

namespace {

constexpr std::array<std::string_view, mapped_field_count> message_names = {
    "TransactionDate",  "PostingDate",    "DocumentDate",   "JournalNumber",
    "DocumentNumber",   "BatchNumber",    "Description",    "AccountCode",
    "AccountName",      "Counterparty",   "CounterpartyCode", "Preparer",
    "SourceType",       "Branch",         "CostCentre",     "Currency",
    "RunningBalance",   "DebitAmount",    "CreditAmount",   "SignedAmount",
    "Amount",           "DebitCreditIndicator", "CustomGroupKey", "CustomRisk"};

constexpr auto custom_risk_index = static_cast<std::size_t>(MappedFieldKind::CustomRisk);

std::size_t spelling_index(std::string_view name) {
  for (std::size_t i = 0; i < mapped_field_count; ++i) {
    if (mapped_field_spellings[i] == name) return i;
  }
  return mapped_field_count;
}

// Decodes one UTF-8 character at `at` (the text is well-formed), advancing `at`.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + length > text.size()) length = 1;
  char32_t c = length == 1 ? lead : (lead & (0xFFU >> (length + 1)));
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(at + i) & 0x3FU);
  at += length;
  return c;
}

}  // namespace

MappedField custom_risk(std::string name) {
  return MappedField{MappedFieldKind::CustomRisk, std::move(name)};
}

std::string mapped_field_message_name(const MappedField& field) {
  std::string out(message_names[static_cast<std::size_t>(field.kind)]);
  if (field.kind != MappedFieldKind::CustomRisk) return out;
  out += "(\"";
  const std::string_view name = field.custom_risk_name;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t start = at;
    const char32_t c = next_code_point(name, at);
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out.append(name.substr(start, at - start));
        }
    }
  }
  out += "\")";
  return out;
}

Result<MappedField> MappedFieldCodec::read(const json::Value& v) const {
  if (const std::string* name = v.as_text()) {
    const std::size_t index = spelling_index(*name);
    if (index == mapped_field_count) {
      return fail(records::unknown_variant(*name, v.end, mapped_field_spellings));
    }
    if (index == custom_risk_index) {
      std::string m = "invalid type: unit variant, expected newtype variant";
      m += records::position_suffix(v.end);
      return fail(std::move(m));
    }
    return MappedField{static_cast<MappedFieldKind>(index), {}};
  }
  const json::Object* object = v.as_object();
  if (object == nullptr) return fail(records::invalid_type(v, "string or map"));
  if (object->size() != 1) return fail(records::invalid_value(v, "map with a single key"));
  const auto& [name, inner] = *object->begin();
  const std::size_t index = spelling_index(name);
  if (index == mapped_field_count) {
    return fail(records::unknown_variant(name, inner.key_end, mapped_field_spellings));
  }
  if (index == custom_risk_index) {
    const std::string* text = inner.as_text();
    if (text == nullptr) return fail(records::invalid_type(inner, "a string"));
    return custom_risk(*text);
  }
  if (!inner.is_null()) return fail(records::invalid_type(inner, "unit variant"));
  return MappedField{static_cast<MappedFieldKind>(index), {}};
}

json::Value MappedFieldCodec::to_value(const MappedField& f) const {
  if (f.kind == MappedFieldKind::CustomRisk) {
    json::Object object;
    object.emplace(std::string(mapped_field_spellings[custom_risk_index]),
                   json::Value(f.custom_risk_name));
    return json::Value(std::move(object));
  }
  return json::Value(mapped_field_spellings[static_cast<std::size_t>(f.kind)]);
}

Result<MappedFieldSet> MappedFieldSetCodec::read(const json::Value& v) const {
  const json::Array* a = v.as_array();
  if (a == nullptr) return fail(records::invalid_type(v, expected()));
  MappedFieldSet out;
  for (const json::Value& e : *a) {
    auto f = mapped_field.read(e);
    if (!f) return fail(std::move(f).error());
    out.insert(std::move(f).value());
  }
  return out;
}

json::Value MappedFieldSetCodec::to_value(const MappedFieldSet& set) const {
  json::Array a;
  a.reserve(set.size());
  for (const MappedField& f : set) a.push_back(mapped_field.to_value(f));
  return json::Value(std::move(a));
}

MappedFieldSet mapped_fields_of(const ColumnMapping& m) {
  MappedFieldSet out;
  const auto add = [&](MappedFieldKind kind) { out.insert(MappedField{kind, {}}); };
  if (std::holds_alternative<DebitCreditAmounts>(m.amount)) {
    add(MappedFieldKind::DebitAmount);
    add(MappedFieldKind::CreditAmount);
  } else if (std::holds_alternative<SignedAmounts>(m.amount)) {
    add(MappedFieldKind::SignedAmount);
  } else {
    add(MappedFieldKind::Amount);
    add(MappedFieldKind::DebitCreditIndicator);
  }
  const std::pair<const ColumnNumber*, MappedFieldKind> roles[] = {
      {&m.transaction_date, MappedFieldKind::TransactionDate},
      {&m.posting_date, MappedFieldKind::PostingDate},
      {&m.document_date, MappedFieldKind::DocumentDate},
      {&m.journal_number, MappedFieldKind::JournalNumber},
      {&m.document_number, MappedFieldKind::DocumentNumber},
      {&m.batch_number, MappedFieldKind::BatchNumber},
      {&m.description, MappedFieldKind::Description},
      {&m.account_code, MappedFieldKind::AccountCode},
      {&m.account_name, MappedFieldKind::AccountName},
      {&m.counterparty, MappedFieldKind::Counterparty},
      {&m.counterparty_code, MappedFieldKind::CounterpartyCode},
      {&m.preparer, MappedFieldKind::Preparer},
      {&m.source_type, MappedFieldKind::SourceType},
      {&m.branch, MappedFieldKind::Branch},
      {&m.cost_centre, MappedFieldKind::CostCentre},
      {&m.currency, MappedFieldKind::Currency},
      {&m.running_balance, MappedFieldKind::RunningBalance},
      {&m.custom_group_key, MappedFieldKind::CustomGroupKey}};
  for (const auto& [column, kind] : roles) {
    if (column->has_value()) add(kind);
  }
  for (const auto& entry : m.custom_risk_columns) out.insert(custom_risk(entry.first));
  return out;
}

}  // namespace ledvik::sample_planning
