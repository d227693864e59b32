// The paper's readers and writers, compiled here once for every includer.
#include "paper/paper_document.hpp"

#include "ledvik/core/json/writer.hpp"

// Turns papers into and out of values and text by handing the field-by-field work to the records
// library, and adds the stored-document wrapper on top. Both the value form and the text form ask
// paper_document_schema whether to wrap, so they agree on the choice. The text form writes
// directly from the paper and turns to the value form when that yields nothing.
LEDVIK_RECORD_COMPILE_HERE(ledvik::workpapers::Paper);

namespace ledvik::workpapers {

Result<Paper> paper_from_value(const json::Value& value) { return records::read_record_from_value<Paper>(value); }

Result<Paper> paper_from_text(std::string_view text) {
  return records::read_record_from_text<Paper>(text, records::TextReading{json::kNestingLimit});
}

json::Value paper_to_value(const Paper& paper) { return records::record_to_value(paper); }

Result<std::string> paper_reply_text(const Paper& paper) { return records::to_compact_text(paper); }

json::Value install_record_to_value(const InstallRecord& record) { return records::record_to_value(record); }

std::optional<std::string_view> paper_document_schema(const Paper& paper) {
  if (!paper.expense_groups.empty() || !paper.retired_expense_groups.empty()) return expense_groups_schema;
  if (paper.legacy_alignment_population) return legacy_alignment_schema;
  if (paper.signed_source_population) return signed_source_schema;
  return std::nullopt;
}

json::Value paper_document_value(const Paper& paper) { return paper_document_value(paper, paper_to_value(paper)); }

json::Value paper_document_value(const Paper& paper, json::Value bare) {
  const auto schema = paper_document_schema(paper);
  // With no schema the caller's value goes back as it came; otherwise it is moved into the
  // wrapper.
  if (!schema) return bare;
  json::Object wrapper;
  wrapper.insert_or_assign("paper", std::move(bare));
  wrapper.insert_or_assign("schema", json::Value(std::string(*schema)));
  return json::Value(std::move(wrapper));
}

Result<std::string> paper_document_text(const Paper& paper) {
  const auto schema = paper_document_schema(paper);
  if (!schema) return records::to_text_in_name_order(paper, json::TextStyle::Pretty);
  records::NameOrderWriter out(json::TextStyle::Pretty);
  out.begin_object();
  out.key("paper");
  records::write_record(out, paper);
  out.key("schema");
  out.text(*schema);
  out.end_object();
  // If the direct write fails, the text is rebuilt through the value form, whose result or error
  // the caller then receives.
  if (auto written = std::move(out).finish()) return written;
  return json::to_pretty_text(paper_document_value(paper));
}

std::optional<std::string> population_identity(const SampleTransaction& line) {
  if (line.population_item_id) {
    const std::string& id = *line.population_item_id;
    // A blank id counts as absent and falls through to the line's own id; a nonblank one is
    // returned untrimmed.
    if (id.find_first_not_of(" \t\n\r\f\v") != std::string::npos) return id;
  }
  constexpr std::size_t digits = 64;
  const std::string& id = line.id;
  // The length test must come first, or the index would wrap below zero. For "credit-7-" plus 64
  // hex digits the size is 73, so the dash is looked for at index 8.
  if (id.size() < digits + 1 || id[id.size() - digits - 1] != '-') return std::nullopt;
  const std::string_view tail = std::string_view(id).substr(id.size() - digits);
  for (char c : tail) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return std::nullopt;
  }
  return std::string(tail);
}

}  // namespace ledvik::workpapers
