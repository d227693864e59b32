/*
 * Derives hashed ids for source rows, sorts rows into classifications from their import issues,
 * and keeps a row's mapped source values packed in one shared string. Packed entries stay in field
 * order: lookups scan from the front through place_of, and each mutator takes the offset it
 * returns and then edits the string obtained from owned(), which copies a shared text before
 * writing. Iterators and views point into that string, so an edit can leave them stale. The codec
 * reads JSON arrays into this form, refusing duplicate fields, and writes them back out.
 */
#include "ledvik/sample_planning/records/rows/rows.hpp"

#include <array>
#include <compare>

#include "ledvik/sample_planning/records/rows/source_row_ids.hpp"

namespace ledvik::sample_planning {

// The parts common to a sheet's rows are hashed here once; id and matches then add just the row
// number. Changing the tag, or the order of these three updates, changes every id.
SourceRowIds::SourceRowIds(std::string_view workbook_fingerprint, std::string_view sheet_name) {
  prefix_.update_framed("audit-source-row-v1");
  prefix_.update_framed(workbook_fingerprint);
  prefix_.update_framed(sheet_name);
}

namespace {

// The row number in decimal, as std::to_string writes it.
std::string_view number_text(std::uint32_t n, std::array<char, 10>& buffer) {
  // Digits are written from the back, so 407 puts '7' at index 9, '0' at 8 and '4' at 7, and the
  // view covers indexes 7 to 9. Ten characters hold the largest 32-bit value, 4294967295. The view
  // points into the caller's buffer, which must outlive it.
  std::size_t at = buffer.size();
  // The body runs before the test so that 0 gives "0" and not an empty text.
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

// Compares against the digest in a stack buffer, so no string is made. A failed digest is never a
// match, not even for the empty id that id() returns in that case.
bool SourceRowIds::matches(std::uint32_t row_number, std::string_view id) const {
  std::array<char, 10> number{};
  std::array<char, 64> hex{};
  return prefix_.digest_framed(number_text(row_number, number), hex) &&
         id == std::string_view(hex.data(), hex.size());
}

// Hashes the workbook and sheet again on each call; for many rows of one sheet, keep a
// SourceRowIds and call id on it.
std::string compute_source_row_id(std::string_view workbook_fingerprint,
                                  std::string_view sheet_name, std::uint32_t row_number) {
  return SourceRowIds(workbook_fingerprint, sheet_name).id(row_number);
}

// The order of the tests is the precedence, whatever order the issues come in. A user exclusion
// beats everything, including the structural override.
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
  // The override lifts the exclusion but does not make the row ready: a structural issue alone
  // then gives Review, and one alongside a blocked issue gives Blocked.
  if (structural && !has_structural_inclusion_override) return RowClassification::StructuralExcluded;
  if (blocked) return RowClassification::Blocked;
  if (review || structural) return RowClassification::Review;
  return RowClassification::Ready;
}

namespace {

constexpr std::string_view duplicate_mapped_field = "originalMappedValues contains a duplicate mapped field";

}  // namespace

// ---- The packed source values --------------------------------------------------------------
//
// Each entry: the field's kind, the value's kind, a byte of flags (a custom
// risk column's name follows; a formula follows the raw value), then each
// text as its length (seven bits a byte, lowest first, the top bit set on
// all but the last) and its bytes.

namespace {

constexpr unsigned char has_custom_name = 1;
constexpr unsigned char has_formula = 2;

// For example, 300 is written as 0xAC (its low seven bits, 44, with the top bit set) and then
// 0x02. Zero still takes one byte.
void append_length(std::string& out, std::size_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7f) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

// Works without an end pointer, so `at` must stand on a length written by append_length.
std::size_t read_length(const char*& at) noexcept {
  std::size_t n = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    // Widened before the shift, so that bits of a long length are not lost in an int.
    n |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return n;
  }
}

// The result is a view into the packed text, not a copy, and lasts only as long as that text is
// left unchanged.
std::string_view read_text(const char*& at) noexcept {
  const std::size_t n = read_length(at);
  const std::string_view text(at, n);
  at += n;
  return text;
}

// The entry at `at`, and `at` moved past it.
OriginalMappedValues::View read_entry(const char*& at) noexcept {
  // The reads must follow the order in which append_entry writes, since nothing in the bytes marks
  // where a part begins.
  OriginalMappedValues::View v;
  v.kind = static_cast<MappedFieldKind>(static_cast<unsigned char>(*at++));
  v.value_kind = static_cast<SourceValueKind>(static_cast<unsigned char>(*at++));
  const auto flags = static_cast<unsigned char>(*at++);
  if ((flags & has_custom_name) != 0) v.custom_risk_name = read_text(at);
  v.raw = read_text(at);
  if ((flags & has_formula) != 0) v.formula = read_text(at);
  return v;
}

void append_entry(std::string& out, const MappedField& field, const SourceValueSnapshot& value) {
  out.push_back(static_cast<char>(field.kind));
  out.push_back(static_cast<char>(value.kind));
  // An empty custom name is stored as no name at all, whereas a formula that is present but empty
  // keeps its flag and so reads back as present.
  const unsigned char flags = (field.custom_risk_name.empty() ? 0 : has_custom_name) |
                              (value.formula.has_value() ? has_formula : 0);
  out.push_back(static_cast<char>(flags));
  if (!field.custom_risk_name.empty()) {
    append_length(out, field.custom_risk_name.size());
    out.append(field.custom_risk_name);
  }
  append_length(out, value.raw.size());
  out.append(value.raw);
  if (value.formula.has_value()) {
    append_length(out, value.formula->size());
    out.append(*value.formula);
  }
}

std::size_t length_size(std::size_t n) noexcept {
  std::size_t bytes = 1;
  for (; n >= 0x80; n >>= 7) ++bytes;
  return bytes;
}

// The bytes append_entry writes for the entry.
std::size_t packed_size(const MappedField& field, const SourceValueSnapshot& value) noexcept {
  // The 3 is the two kinds and the flags. A raw value "12" with no name or formula takes 3 + 1 + 2
  // = 6 bytes. Keep this in step with append_entry, as read_text sizes its reservation from it.
  std::size_t bytes = 3 + length_size(value.raw.size()) + value.raw.size();
  if (!field.custom_risk_name.empty()) bytes += length_size(field.custom_risk_name.size()) + field.custom_risk_name.size();
  if (value.formula.has_value()) bytes += length_size(value.formula->size()) + value.formula->size();
  return bytes;
}

std::string packed_entry(const MappedField& field, const SourceValueSnapshot& value) {
  std::string out;
  append_entry(out, field, value);
  return out;
}

// How the entry's field sorts against `field`, as MappedField's own order.
std::strong_ordering compare_field(const OriginalMappedValues::View& v, const MappedField& field) noexcept {
  if (v.kind != field.kind) return v.kind <=> field.kind;
  const int c = v.custom_risk_name.compare(field.custom_risk_name);
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

}  // namespace

// Copies the texts into strings of their own, so the result outlives the packed text.
OriginalMappedValues::value_type OriginalMappedValues::View::entry() const {
  value_type e;
  e.first.kind = kind;
  e.first.custom_risk_name.assign(custom_risk_name);
  e.second.kind = value_kind;
  e.second.raw.assign(raw);
  if (formula) e.second.formula = std::string(*formula);
  return e;
}

OriginalMappedValues::View OriginalMappedValues::const_iterator::view() const {
  // Decoding moves the pointer, so a copy is used and the iterator stays on its entry.
  const char* at = at_;
  return read_entry(at);
}

OriginalMappedValues::const_iterator& OriginalMappedValues::const_iterator::operator++() {
  (void)read_entry(at_);
  return *this;
}

// Entries vary in length and no count is stored, so this walks the whole text.
std::size_t OriginalMappedValues::size() const noexcept {
  std::size_t n = 0;
  for (auto at = begin(), last = end(); at != last; ++at) ++n;
  return n;
}

// Returns the entry's offset and byte length. Length 0 means the field is absent and the offset is
// where it belongs; a real entry has at least four bytes, so the two cases can't be confused.
std::pair<std::size_t, std::size_t> OriginalMappedValues::place_of(const MappedField& field) const {
  const std::string_view text = packed();
  const char* const start = text.data();
  const char* at = start;
  const char* const last = start + text.size();
  while (at != last) {
    const char* const here = at;
    const View v = read_entry(at);
    const auto order = compare_field(v, field);
    if (order == std::strong_ordering::equal) {
      return {static_cast<std::size_t>(here - start), static_cast<std::size_t>(at - here)};
    }
    // The entries are sorted, so the first greater field ends the search and marks the insertion
    // point.
    if (order == std::strong_ordering::greater) return {static_cast<std::size_t>(here - start), 0};
  }
  return {text.size(), 0};
}

OriginalMappedValues::const_iterator OriginalMappedValues::find(const MappedField& field) const {
  const auto [offset, length] = place_of(field);
  return length == 0 ? end() : at_offset(offset);
}

// An existing entry is kept and the new value ignored, with false returned; that path comes before
// owned(), so it never copies a shared text.
std::pair<OriginalMappedValues::const_iterator, bool> OriginalMappedValues::emplace(
    const MappedField& field, const SourceValueSnapshot& value) {
  const auto [offset, length] = place_of(field);
  if (length != 0) return {at_offset(offset), false};
  // owned() may swap in a new string, which is why place_of hands back an offset and not a
  // pointer.
  std::string& text = owned();
  // Fields arriving in ascending order take this branch and need neither a temporary string nor a
  // shift of later bytes.
  if (offset == text.size()) {
    append_entry(text, field, value);
  } else {
    text.insert(offset, packed_entry(field, value));
  }
  return {at_offset(offset), true};
}

std::pair<OriginalMappedValues::const_iterator, bool> OriginalMappedValues::insert_or_assign(
    const MappedField& field, const SourceValueSnapshot& value) {
  const auto [offset, length] = place_of(field);
  // For an absent field the length is 0, which turns the replacement into an insertion at the
  // sorted place.
  owned().replace(offset, length, packed_entry(field, value));
  return {at_offset(offset), length == 0};
}

std::size_t OriginalMappedValues::erase(const MappedField& field) {
  const auto [offset, length] = place_of(field);
  if (length == 0) return 0;
  std::string& text = owned();
  text.erase(offset, length);
  // Dropping the last entry releases the string too; `text` refers to nothing after this.
  if (text.empty()) text_.reset();
  return 1;
}

void OriginalMappedValues::reserve(std::size_t n) {
  std::string& text = owned();
  // Sixteen bytes an entry is an estimate; longer entries still fit, as the string grows when
  // needed.
  text.reserve(text.size() + n * 16);
}

// Every change goes through here. A text also held by another object is cloned first, so that the
// other object's entries stay as they were.
std::string& OriginalMappedValues::owned() {
  if (!text_) {
    text_ = std::make_shared<std::string>();
  } else if (text_.use_count() > 1) {
    text_ = std::make_shared<std::string>(*text_);
  }
  return *text_;
}

Result<OriginalMappedValues> OriginalMappedValuesCodec::read(const json::Value& v) const {
  const json::Array* a = v.as_array();
  if (a == nullptr) return fail(records::invalid_type(v, expected()));
  OriginalMappedValues out;
  for (const json::Value& element : *a) {
    auto entry = records::read_record<Entry>(element);
    if (!entry) return fail(std::move(entry).error());
    auto [at, inserted] = out.emplace(entry->field, entry->value);
    // The second of two equal fields is an error here; without this check emplace would silently
    // keep the first.
    if (!inserted) return fail(std::string(duplicate_mapped_field) + records::position_suffix(element.end));
  }
  out.shrink_to_fit();
  return out;
}

bool OriginalMappedValuesCodec::read_text(records::TextSource& in, type& out) const {
  // Anything but an array is refused through its value, with the value's own words.
  if (!in.before_value()) return false;
  if (in.lexer.peek() != '[') return records::detail::read_through_tree(in, *this, out);
  if (!in.open_container()) return false;
  out.clear();
  // The entries are gathered in field order first, so that the row's own
  // text is made once and then cut to its size.
  thread_local std::vector<type::value_type> gathered;
  // A read that returned early on an error leaves its entries behind in this per-thread vector.
  gathered.clear();
  bool empty = false;
  if (!in.first_element(']', empty)) return false;
  for (bool more = !empty; more;) {
    Entry entry;
    if (!records::read_from_text(in, records::record<Entry>, entry)) return false;
    // One search serves both the duplicate check and the insertion, which keeps the vector sorted.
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
    // In field order, each entry goes on the end of a text made once, at
    // its size rounded up to the room reserve gives.
    std::size_t bytes = 0;
    for (const type::value_type& e : gathered) bytes += packed_size(e.first, e.second);
    // Rounds up so that reserve's 16 bytes an entry cover the total: 50 bytes gives 4, hence room
    // for 64.
    out.reserve((bytes + 15) / 16);
    // Sorted order makes each emplace land at the end, though place_of still scans the entries
    // already written.
    for (const type::value_type& e : gathered) out.emplace(e.first, e.second);
    gathered.clear();
  }
  return true;
}

// The array comes out in field order, which may differ from the order in which the entries were
// read.
json::Value OriginalMappedValuesCodec::to_value(const type& values) const {
  json::Array a;
  a.reserve(values.size());
  for (const auto& [field, value] : values) {
    a.push_back(records::record_to_value(Entry{field, value}));
  }
  return json::Value(std::move(a));
}

}  // namespace ledvik::sample_planning
