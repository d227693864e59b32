#include "ledvik/sample_planning/records/rows/rows.hpp"

#include <array>

#include "ledvik/sample_planning/records/rows/source_row_ids.hpp"

namespace ledvik::sample_planning {

SourceRowIds::SourceRowIds(std::string_view workbook_fingerprint, std::string_view sheet_name) {
  prefix_.update_framed("audit-source-row-v1");
  prefix_.update_framed(workbook_fingerprint);
  prefix_.update_framed(sheet_name);
}

namespace {

// The row number in decimal, as std::to_string writes it.
std::string_view number_text(std::uint32_t n, std::array<char, 10>& buffer) {
  std::size_t at = buffer.size();
  do {
    buffer[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return {buffer.data() + at, buffer.size() - at};
}

}  // namespace

std::string SourceRowIds::id(std::uint32_t row_number) const {
  std::array<char, 10> number{};
  std::array<char, 64> hex{};
  // SHA-256 over bytes in memory has no failure of its own.
  if (!prefix_.digest_framed(number_text(row_number, number), hex)) return {};
  return std::string(hex.data(), hex.size());
}

bool SourceRowIds::matches(std::uint32_t row_number, std::string_view id) const {
  std::array<char, 10> number{};
  std::array<char, 64> hex{};
  return prefix_.digest_framed(number_text(row_number, number), hex) &&
         id == std::string_view(hex.data(), hex.size());
}

std::string compute_source_row_id(std::string_view workbook_fingerprint,
                                  std::string_view sheet_name, std::uint32_t row_number) {
  return SourceRowIds(workbook_fingerprint, sheet_name).id(row_number);
}

RowClassification row_status(const std::vector<ImportIssue>& issues, bool has_user_exclusion,
                             bool has_structural_inclusion_override) {
  if (has_user_exclusion) return RowClassification::UserExcluded;
  bool structural = false;
  bool blocked = false;
  bool review = false;
  for (const ImportIssue& issue : issues) {
    structural = structural || issue.severity == ImportIssueSeverity::Structural;
    blocked = blocked || issue.severity == ImportIssueSeverity::Blocked;
    review = review || issue.severity == ImportIssueSeverity::Review;
  }
  if (structural && !has_structural_inclusion_override) return RowClassification::StructuralExcluded;
  if (blocked) return RowClassification::Blocked;
  if (review || structural) return RowClassification::Review;
  return RowClassification::Ready;
}

namespace {

constexpr std::string_view duplicate_mapped_field = "originalMappedValues contains a duplicate mapped field";

}  // namespace

std::vector<OriginalMappedValues::value_type>& OriginalMappedValues::owned() {
  if (!entries_) {
    entries_ = std::make_shared<std::vector<value_type>>();
  } else if (entries_.use_count() > 1) {
    entries_ = std::make_shared<std::vector<value_type>>(*entries_);
  }
  return *entries_;
}

Result<OriginalMappedValues> OriginalMappedValuesCodec::read(const json::Value& v) const {
  const json::Array* a = v.as_array();
  if (a == nullptr) return fail(records::invalid_type(v, expected()));
  OriginalMappedValues out;
  out.reserve(a->size());
  for (const json::Value& element : *a) {
    auto entry = records::read_record<Entry>(element);
    if (!entry) return fail(std::move(entry).error());
    auto [at, inserted] = out.emplace(std::move(entry->field), std::move(entry->value));
    if (!inserted) return fail(std::string(duplicate_mapped_field) + records::position_suffix(element.end));
  }
  return out;
}

bool OriginalMappedValuesCodec::read_text(records::TextSource& in, type& out) const {
  // Anything but an array is refused through its value, with the value's own words.
  if (!in.before_value()) return false;
  if (in.lexer.peek() != '[') return records::detail::read_through_tree(in, *this, out);
  if (!in.open_container()) return false;
  out.clear();
  // The entries are gathered in field order first, so that the row's own
  // list is made once, at its size.
  thread_local std::vector<type::value_type> gathered;
  gathered.clear();
  bool empty = false;
  if (!in.first_element(']', empty)) return false;
  for (bool more = !empty; more;) {
    Entry entry;
    if (!records::read_from_text(in, records::record<Entry>, entry)) return false;
    const auto at = std::lower_bound(gathered.begin(), gathered.end(), entry.field,
                                     [](const type::value_type& e, const MappedField& f) { return e.first < f; });
    // The position after the entry is the one its value ends at.
    if (at != gathered.end() && at->first == entry.field) {
      return in.refuse(std::string(duplicate_mapped_field) + records::position_suffix(in.lexer.here()));
    }
    gathered.emplace(at, std::move(entry.field), std::move(entry.value));
    if (!in.after_element(']', more)) return false;
  }
  if (!gathered.empty()) {
    out.reserve(gathered.size());
    for (type::value_type& e : gathered) out.emplace(std::move(e.first), std::move(e.second));
    gathered.clear();
  }
  return true;
}

json::Value OriginalMappedValuesCodec::to_value(const type& values) const {
  json::Array a;
  a.reserve(values.size());
  for (const auto& [field, value] : values) {
    a.push_back(records::record_to_value(Entry{field, value}));
  }
  return json::Value(std::move(a));
}

}  // namespace ledvik::sample_planning
