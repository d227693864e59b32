/*
 * Turns the XML parts of a zipped workbook package into cells, styles and sheet descriptions. One
 * walk over the package feeds worksheet cells straight into sinks while the smaller parts are kept
 * as text and the shared strings may be parsed on another thread. Only after the walk are
 * relationships, styles and the workbook part read, and each listed sheet is then matched to the
 * sink that its part filled. Faults found while scanning cells are therefore stored in the sink
 * and reported at that later stage. Shared strings, styles and the date system meet in one
 * BookShared, which must be complete before a sheet is finished.
 */
#include "workbook/xlsx_reader.hpp"

#include <charconv>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "ledvik/core/text/unicode.hpp"
#include "sniff/package_walk.hpp"
#include "workbook/formula_text.hpp"
#include "workbook/sheet_builder.hpp"
#include "xml/expat_document.hpp"

namespace ledvik::import::workbook::detail {

namespace {

// Folds ASCII letters only and leaves other bytes as they are, so the result does not depend on
// the locale. Part names are compared in this form.
std::string lowered(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Accepts text only if it is a number from end to end and fits T: empty text, a sign, "12a" and,
// for a 16-bit T, "65536" all fail. After "12a" the value already holds 12, so callers must go by
// the returned flag and not by the value.
template <class T>
bool parse_unsigned(std::string_view text, T& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The comparison is exact: "TRUE", an empty text and other spellings count as false.
bool is_true(std::string_view text) { return text == "1" || text == "true"; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-16 unit of an escape `_xHHHH_` at `at`, or -1 when none starts there.
int escaped_unit(std::string_view text, std::size_t at) {
  // The subtraction is unsigned, so `at` must not lie past the end of the text or the length test
  // would pass wrongly. Seven characters are needed: the underscore, the x, four digits and the
  // closing underscore.
  if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return -1;
  int unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    int digit = hex_digit(text[k]);
    if (digit < 0) return -1;
    // Four digits give at most 0xFFFF, so a unit can never collide with the -1 for "none".
    // `_x000D_` yields 13.
    unit = unit * 16 + digit;
  }
  return unit;
}

}  // namespace

// Text in a package writes characters XML cannot carry (a carriage return,
// other control characters) as `_xHHHH_`, one UTF-16 unit each, and a literal
// "_x" that would read as an escape with its underscore as `_x005F_`.
std::string decode_escaped_characters(std::string_view text) {
  // Text without the two opening characters cannot hold an escape and is copied as it is.
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    int unit = escaped_unit(text, i);
    if (unit < 0) {
      // Copying byte by byte keeps multi-byte UTF-8 characters whole, since their bytes never
      // equal an underscore.
      out.push_back(text[i++]);
      continue;
    }
    // The decoded character is not looked at again. In `_x005F_x000D_` the first seven characters
    // become an underscore and the rest, `x000D_`, stays literal, which is how an escaped
    // underscore protects what follows it.
    i += 7;
    auto code = static_cast<char32_t>(unit);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      int low = i < text.size() ? escaped_unit(text, i) : -1;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // A high and a low unit in a row form one character: `_xD83D__xDE00_` gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        code = static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 7;
      } else {
        // A surrogate without its partner has no UTF-8 form, so the replacement character takes
        // its place. The position stays behind the first escape, and whatever follows is read on
        // its own in the next round.
        code = 0xFFFD;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      code = 0xFFFD;
    }
    ledvik::text::append_utf8(out, code);
  }
  return out;
}

namespace {

// [+-] digits [. digits] [e [+-] digits], or a leading point.
bool is_number_text(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      ++i;
      ++digits;
    }
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "+" fail.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      ++i;
      ++exponent;
    }
    if (exponent == 0) return false;
  }
  // Leftover characters make the text no number, which also rules out surrounding spaces, "1e5x"
  // and hexadecimal.
  return i == s.size();
}

// Turns "A8:C8" into the zero-based {7, 0, 7, 2}; a lone "B2" becomes a range of one cell, {1, 1,
// 1, 1}. Reversed corners such as "C3:A1" are refused, so later size calculations cannot go below
// zero. The range is written only on success.
bool parse_range(std::string_view ref, CellRange& range) {
  std::size_t colon = ref.find(':');
  std::string_view first = ref.substr(0, colon);
  std::string_view last = colon == std::string_view::npos ? first : ref.substr(colon + 1);
  std::uint32_t r1;
  std::uint32_t c1;
  std::uint32_t r2;
  std::uint32_t c2;
  if (!sniff::parse_cell_reference(first, r1, c1) || !sniff::parse_cell_reference(last, r2, c2)) return false;
  if (r2 < r1 || c2 < c1) return false;
  range = {r1 - 1, c1 - 1, r2 - 1, c2 - 1};
  return true;
}

// A formula text together with the cell it was written for. The position is needed because the
// references in the text are relative to that cell.
struct SharedFormula {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::string text;
};

// Hands one worksheet's scanned cells to its cell sink.
class SheetSink final : public sniff::WorksheetSink {
 public:
  SheetSink(std::string part, SheetCellSink& cells) : part_(std::move(part)), builder_(cells) {}

  void cell(const sniff::XmlCell& cell) override {
    // The scan cannot be stopped from here, so after the first failure the remaining cells are
    // simply dropped; the sheet will be rejected anyway.
    if (!failure_.empty()) return;
    std::uint32_t row = cell.row - 1;
    std::uint32_t column = cell.column - 1;
    // The limit is the widest index that 16 bits can hold, compared with the zero-based column.
    if (column > 0xFFFF) return set_failure("a cell column is beyond the sheet's columns");
    std::uint16_t style = 0;
    if (!cell.style.empty() && !parse_unsigned(cell.style, style)) return set_failure("a cell has an invalid style index");
    bool has_formula = cell.has_formula;
    std::string formula;
    if (has_formula) {
      if (cell.formula_type == "shared" && !cell.formula_shared_index.empty()) {
        if (!cell.formula.empty()) {
          // The cell that carries the text becomes the origin for later cells with the same index,
          // and a second text under that index replaces the first. With the origin in row 2 and a
          // use in row 5 of the same column, the text is shifted by 3 rows and 0 columns. A use
          // ahead of its text has nothing to shift and fails the sheet.
          shared_[std::string(cell.formula_shared_index)] = {row, column, std::string(cell.formula)};
          formula = cell.formula;
        } else {
          auto it = shared_.find(std::string(cell.formula_shared_index));
          if (it == shared_.end()) return set_failure("a shared formula is used before it is given");
          formula = shift_formula(it->second.text, static_cast<std::int64_t>(row) - it->second.row,
                                  static_cast<std::int64_t>(column) - it->second.column);
        }
      } else {
        formula = cell.formula;
      }
      // A formula element without any text counts as no formula, so the cell is judged by its
      // value alone.
      has_formula = !formula.empty();
    }
    std::string_view type = cell.type;
    bool added = true;
    // A cell with neither value nor formula is not added, even if it has a style. One with a
    // formula but no result is added empty, so that the formula has a cell to belong to.
    if (!cell.has_value) {
      if (has_formula) {
        builder_.add_empty(row, column, style);
      } else {
        added = false;
      }
    } else if (type.empty() || type == "n") {
      if (cell.value.empty()) {
        if (has_formula) {
          builder_.add_empty(row, column, style);
        } else {
          added = false;
        }
      } else if (!is_number_text(cell.value)) {
        return set_failure("ParseFloatError: the number cell " + column_letters(column) + std::to_string(row + 1) +
                           " holds text that is not a number");
      } else {
        // The number goes on as the text found in the part, with its storage marked as decimal
        // text. The check above guarantees its form.
        builder_.add_number(row, column, style, cell.value, NumberStorage::decimal_text);
      }
    } else if (type == "s" && cell.value.empty() && !cell.inline_string) {
      // A shared-string cell without an index (<v/>) holds no value.
      if (has_formula) {
        builder_.add_empty(row, column, style);
      } else {
        added = false;
      }
    } else if (type == "s") {
      std::uint32_t index = 0;
      if (!parse_unsigned(cell.value, index)) return set_failure("a shared-string cell holds no string index");
      // Stores the highest index plus one, so that 0 can mean "no shared strings used". The index
      // cannot be checked yet because the strings may still be parsing or may lie later in the
      // package. The sum is made in 64 bits, as the largest 32-bit index plus one would wrap to 0.
      highest_shared_ = std::max<std::uint64_t>(highest_shared_, static_cast<std::uint64_t>(index) + 1);
      builder_.add_shared_text(row, column, style, index);
    } else if (type == "str" || type == "inlineStr") {
      // Most text has no escape and can be handed on without building a new string. Shared strings
      // are decoded when their table is parsed, so the branch above does not do it.
      if (cell.value.find("_x") == std::string_view::npos) {
        builder_.add_text(row, column, style, cell.value, CellKind::text);
      } else {
        builder_.add_text(row, column, style, decode_escaped_characters(cell.value), CellKind::text);
      }
    } else if (type == "b") {
      if (cell.value == "1" || cell.value == "true") {
        builder_.add_boolean(row, column, style, true);
      } else if (cell.value == "0" || cell.value == "false") {
        builder_.add_boolean(row, column, style, false);
      } else {
        return set_failure("a boolean cell holds neither 0 nor 1");
      }
    } else if (type == "e") {
      builder_.add_text(row, column, style, cell.value, CellKind::error);
    } else if (type == "d") {
      // Dates given as text are not interpreted here; they keep their text under a kind of their
      // own, as error values do.
      builder_.add_text(row, column, style, cell.value, CellKind::iso_date);
    } else {
      return set_failure("a cell has an unknown type");
    }
    // The formula is passed without a position and so belongs to the cell added just before. It
    // must follow the add calls directly, and must not run when no cell was added.
    if (added && has_formula) builder_.set_formula(formula);
  }

  // Visible rows need no entry. The scan counts rows from one, the cell sink from zero.
  void row(std::uint32_t row, std::string_view hidden) override {
    if (is_true(hidden)) builder_.hide_row(row - 1);
  }

  void column_span(std::string_view min, std::string_view max, std::string_view hidden) override {
    // The hidden flag is tested first, so a malformed span that hides nothing is ignored instead
    // of failing the sheet.
    if (!is_true(hidden) || !failure_.empty()) return;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!parse_unsigned(min, first) || !parse_unsigned(max, last) || first == 0 || last < first) {
      return set_failure("a column span is malformed");
    }
    builder_.hide_columns(first - 1, last - 1);
  }

  // The first stated extent sizes the sheet's storage; a malformed one is
  // no fault of the sheet, which is read as it is.
  void dimension(std::string_view ref) override {
    if (extent_given_) return;
    // Set before the text is parsed: a malformed first extent uses up the turn, and a later one is
    // not taken in its place.
    extent_given_ = true;
    CellRange range;
    if (!parse_range(ref, range)) return;
    builder_.state_extent(range);
    // Rows are counted from the first one used, columns from the sheet's left edge. "B3:D10" gives
    // 8 rows and 4 columns.
    builder_.expect_extent(range.last_row - range.first_row + 1, range.last_column + 1);
  }

  void merge(std::string_view ref) override {
    if (!failure_.empty()) return;
    CellRange range;
    // A merged range is content of the sheet, so a malformed one is a failure, in contrast to a
    // malformed extent.
    if (!parse_range(ref, range)) return set_failure("a merged range is malformed");
    builder_.add_merge(range);
  }

  void header_footer(std::string_view element, std::string_view text) override {
    // The text keeps its layout codes, such as &C for the centre section. Elements with other
    // names match none of these lines and are ignored.
    if (element == "oddHeader") builder_.set_header_footer(&HeaderFooter::odd_header, std::string(text));
    if (element == "oddFooter") builder_.set_header_footer(&HeaderFooter::odd_footer, std::string(text));
    if (element == "evenHeader") builder_.set_header_footer(&HeaderFooter::even_header, std::string(text));
    if (element == "evenFooter") builder_.set_header_footer(&HeaderFooter::even_footer, std::string(text));
    if (element == "firstHeader") builder_.set_header_footer(&HeaderFooter::first_header, std::string(text));
    if (element == "firstFooter") builder_.set_header_footer(&HeaderFooter::first_footer, std::string(text));
  }

  [[nodiscard]] const std::string& failure() const noexcept { return failure_; }
  [[nodiscard]] std::uint64_t highest_shared() const noexcept { return highest_shared_; }
  SheetCellSink& cells() noexcept { return builder_; }

 private:
  void set_failure(std::string text) {
    // Only the first failure is kept, with the part name in front of it, since later ones may be
    // mere consequences.
    if (failure_.empty()) failure_ = part_ + ": " + std::move(text);
  }

  std::string part_;
  // Not owned: the cell sink must outlive this object, which is handed back through cells() when
  // the sheet is finished.
  SheetCellSink& builder_;
  std::string failure_;
  std::uint64_t highest_shared_ = 0;
  bool extent_given_ = false;
  std::unordered_map<std::string, SharedFormula> shared_;
};

// Collects one string per `si` element. The runs of a formatted text are joined, and phonetic
// guides inside `rPh` are left out. An item without text still adds an empty string, because cells
// refer to strings by position and a skipped one would shift those after it.
class SharedStringsHandler final : public xml::DocumentHandler {
 public:
  explicit SharedStringsHandler(BookShared& shared) : shared_(shared) {}
  void start(std::string_view local, const char**) override {
    if (local == "si") {
      in_item_ = true;
      current_.clear();
    } else if (local == "rPh") {
      ++phonetic_;
    } else if (local == "t" && in_item_ && phonetic_ == 0) {
      in_text_ = true;
    }
  }
  void end(std::string_view local) override {
    if (local == "si") {
      // Decoding waits for the end of the item because the parser may deliver text in pieces, and
      // an escape cut between two pieces would not be recognised.
      add_shared_string(shared_, decode_escaped_characters(current_));
      in_item_ = false;
    } else if (local == "rPh") {
      if (phonetic_ > 0) --phonetic_;
    } else if (local == "t") {
      in_text_ = false;
    }
  }
  void text(std::string_view text) override {
    if (in_text_) current_.append(text);
  }

 private:
  BookShared& shared_;
  std::string current_;
  bool in_item_ = false;
  bool in_text_ = false;
  int phonetic_ = 0;
};

// Parses the shared-string table into `shared`; the failure, or empty.
std::string parse_shared_strings(std::string_view text, BookShared& shared) {
  SharedStringsHandler handler(shared);
  auto parsed = xml::parse_document(text, handler);
  if (!parsed) return "xl/sharedStrings.xml: " + parsed.error();
  return {};
}

// Receives the parts as the walk meets them: worksheets go to sinks, other wanted parts are stored
// by name, and shared strings are parsed at once. It owns the parsing thread, so finish_strings
// must be called before the strings or their failure are read.
class XlsxVisitor final : public sniff::PackageVisitor {
 public:
  XlsxVisitor(std::shared_ptr<BookShared> shared, WorkbookCellSink& cells)
      : shared_(std::move(shared)), cells_(cells) {}
  // The parsing thread holds a pointer to this object, so a copy could not take over its work.
  XlsxVisitor(const XlsxVisitor&) = delete;
  XlsxVisitor& operator=(const XlsxVisitor&) = delete;
  ~XlsxVisitor() override {
    // Destroying a thread that is still joinable ends the program. Joining in the destructor body
    // also keeps the members the thread writes to alive until it is done.
    if (strings_worker_.joinable()) strings_worker_.join();
  }

  // Parts not named here are not asked for. The ".rels" ending covers both the package's
  // relationships and those of the workbook.
  bool keep(std::string_view name) override {
    std::string lower = lowered(name);
    return lower.ends_with(".rels") || lower == "xl/workbook.xml" || lower == "xl/styles.xml" ||
           lower == "xl/sharedstrings.xml";
  }
  void kept(std::string_view name, std::string&& bytes) override {
    // Only the first shared-string part is parsed. Another under the same name in different case
    // is stored like an ordinary part and does not add strings a second time.
    if (lowered(name) == "xl/sharedstrings.xml" && !strings_seen_) {
      strings_seen_ = true;
      // The shared strings are parsed while the worksheets are scanned.
      auto parse = [this](std::string& text) {
        // The failure text is written on the parsing thread without a lock; reading it is allowed
        // only after the join in finish_strings.
        strings_failure_ = parse_shared_strings(text, *shared_);
        // Swapping with an empty string gives the memory back at once, where clear() would keep
        // the capacity.
        std::string().swap(text);
      };
      std::string text = std::move(bytes);
      try {
        strings_worker_ = std::thread([parse, text = std::move(text)]() mutable { parse(text); });
      } catch (const std::system_error&) {
        parse(text);
      }
      return;
    }
    parts_[std::string(name)] = std::move(bytes);
  }
  // Shared strings lying after the worksheets are read and parsed beside them.
  bool wants_early(std::string_view name) override { return lowered(name) == "xl/sharedstrings.xml"; }
  void early(std::string_view, const std::string& bytes) override {
    // The result goes to a separate BookShared because it is not yet settled whether these bytes
    // will be used. Until kept_as_early confirms them, the real table stays untouched.
    early_failure_ = parse_shared_strings(bytes, early_strings_);
    early_read_ = true;
  }
  void kept_as_early(std::string_view name, std::string&& bytes) override {
    // Without a usable early result the part takes the ordinary way through kept.
    if (!early_read_ || lowered(name) != "xl/sharedstrings.xml" || strings_seen_) return kept(name, std::move(bytes));
    // Read and parsed ahead, beside the worksheets.
    strings_seen_ = true;
    // Only the string data is moved over; the styles and the date system are filled in later by
    // the reader.
    shared_->shared_pool = std::move(early_strings_.shared_pool);
    shared_->shared_ends = std::move(early_strings_.shared_ends);
    strings_failure_ = std::move(early_failure_);
  }
  // Waits for the shared strings; their failure, or empty.
  std::string finish_strings() {
    if (strings_worker_.joinable()) strings_worker_.join();
    return strings_failure_;
  }
  sniff::WorksheetSink* worksheet(std::string_view name) override {
    auto& sink = sheets_[std::string(name)];
    // The cell sink is opened before the sheet's title is known, as the workbook part is read only
    // after the walk. Until then the part name is the key to it.
    sink = std::make_unique<SheetSink>(std::string(name), *cells_.begin_worksheet());
    return sink.get();
  }

  // Tries the exact name first and then a search that ignores case, since a relationship may spell
  // a name differently from the package. The pointer refers to the stored text and holds as long
  // as that entry stays in the map; null means the part was not kept.
  const std::string* part(std::string_view name) const {
    auto it = parts_.find(std::string(name));
    if (it != parts_.end()) return &it->second;
    std::string lower = lowered(name);
    for (const auto& [key, value] : parts_) {
      if (lowered(key) == lower) return &value;
    }
    return nullptr;
  }
  SheetSink* sheet(std::string_view name) {
    auto it = sheets_.find(std::string(name));
    if (it != sheets_.end()) return it->second.get();
    std::string lower = lowered(name);
    for (auto& [key, value] : sheets_) {
      if (lowered(key) == lower) return value.get();
    }
    return nullptr;
  }
  std::map<std::string, std::unique_ptr<SheetSink>>& sheets() { return sheets_; }

 private:
  std::map<std::string, std::string> parts_;
  std::map<std::string, std::unique_ptr<SheetSink>> sheets_;
  std::shared_ptr<BookShared> shared_;
  WorkbookCellSink& cells_;
  std::thread strings_worker_;
  std::string strings_failure_;
  bool strings_seen_ = false;
  // What the walk's second thread parsed ahead; used only when the walk
  // keeps the part with the bytes it read ahead.
  bool early_read_ = false;
  BookShared early_strings_;
  std::string early_failure_;
};

struct Relationship {
  std::string target;  // resolved part name
  std::string type;
};

// Resolves a relationship target against the folder of its source part.
std::string resolve_target(std::string_view folder, std::string_view target) {
  // A leading slash means the package root, anything else the source folder. From "xl/", the
  // target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and "../docProps/app.xml"
  // gives "docProps/app.xml".
  std::string path = target.starts_with("/") ? std::string(target.substr(1)) : std::string(folder) + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (piece == "..") {
      // A ".." at the root has nothing to remove and is ignored, so the result never starts with
      // one.
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& piece : parts) {
    if (!out.empty()) out.push_back('/');
    out += piece;
  }
  return out;
}

// Maps relationship ids to resolved part names. Entries without an id or target are skipped, and a
// repeated id keeps its last entry. A skipped entry shows up later, when a sheet that refers to
// its id finds nothing.
class RelationshipsHandler final : public xml::DocumentHandler {
 public:
  explicit RelationshipsHandler(std::string folder) : folder_(std::move(folder)) {}
  void start(std::string_view local, const char** attributes) override {
    if (local != "Relationship") return;
    const char* id = xml::find_attribute(attributes, "Id");
    const char* target = xml::find_attribute(attributes, "Target");
    const char* type = xml::find_attribute(attributes, "Type");
    const char* mode = xml::find_attribute(attributes, "TargetMode");
    if (id == nullptr || target == nullptr) return;
    // An external target is no part of the package and must not be resolved as a part name.
    if (mode != nullptr && std::string_view(mode) == "External") return;
    relationships[id] = {resolve_target(folder_, target), type != nullptr ? type : ""};
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}
  std::map<std::string, Relationship> relationships;

 private:
  std::string folder_;
};

struct SheetEntry {
  std::string name;
  std::string state;
  std::string relationship;
};

// Gathers the date system flag and the sheet entries. The entries stay in document order, which
// becomes the order of the finished sheets.
class WorkbookHandler final : public xml::DocumentHandler {
 public:
  void start(std::string_view local, const char** attributes) override {
    if (local == "workbookPr") {
      const char* flag = xml::find_attribute(attributes, "date1904");
      if (flag != nullptr && is_true(flag)) date1904 = true;
    } else if (local == "sheet") {
      SheetEntry entry;
      const char* name = xml::find_attribute(attributes, "name");
      const char* state = xml::find_attribute(attributes, "state");
      const char* id = xml::find_attribute(attributes, "id");
      if (name == nullptr || id == nullptr) {
        // The handler has no way to stop the parser, so it leaves a mark that the reader tests
        // once parsing is over.
        malformed = true;
        return;
      }
      entry.name = name;
      entry.state = state != nullptr ? state : "visible";
      entry.relationship = id;
      sheets.push_back(std::move(entry));
    }
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}
  bool date1904 = false;
  bool malformed = false;
  std::vector<SheetEntry> sheets;
};

// Collects number formats, font weights and cell formats. The section flags matter because
// elements named `font` and `xf` also occur in other sections of a style sheet. Positions carry
// meaning: a cell's style index selects from cell_formats, and the font id found there selects
// from bold, so counting a stray element would shift the later ones.
class StylesHandler final : public xml::DocumentHandler {
 public:
  void start(std::string_view local, const char** attributes) override {
    if (local == "numFmts") {
      in_formats_ = true;
    } else if (local == "numFmt" && in_formats_) {
      const char* id = xml::find_attribute(attributes, "numFmtId");
      const char* code = xml::find_attribute(attributes, "formatCode");
      std::uint32_t value = 0;
      // An unusable number format is passed over, whereas a bad id in a cell format marks the
      // whole part as malformed.
      if (id != nullptr && code != nullptr && parse_unsigned(std::string_view(id), value)) formats[value] = code;
    } else if (local == "fonts") {
      in_fonts_ = true;
    } else if (local == "font" && in_fonts_) {
      bold.push_back(false);
    } else if (local == "b" && in_fonts_ && !bold.empty()) {
      const char* val = xml::find_attribute(attributes, "val");
      // `<b/>` alone switches bold on, and `<b val="0"/>` switches it off.
      bold.back() = val == nullptr || is_true(val);
    } else if (local == "cellXfs") {
      in_cell_formats_ = true;
    } else if (local == "xf" && in_cell_formats_) {
      const char* format = xml::find_attribute(attributes, "numFmtId");
      const char* font = xml::find_attribute(attributes, "fontId");
      std::uint32_t format_id = 0;
      std::uint32_t font_id = 0;
      if (format != nullptr && !parse_unsigned(std::string_view(format), format_id)) malformed = true;
      if (font != nullptr && !parse_unsigned(std::string_view(font), font_id)) malformed = true;
      cell_formats.emplace_back(format_id, font_id);
    }
  }
  void end(std::string_view local) override {
    if (local == "numFmts") in_formats_ = false;
    if (local == "fonts") in_fonts_ = false;
    if (local == "cellXfs") in_cell_formats_ = false;
  }
  void text(std::string_view) override {}

  std::map<std::uint32_t, std::string> formats;
  std::vector<bool> bold;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cell_formats;
  bool malformed = false;

 private:
  bool in_formats_ = false;
  bool in_fonts_ = false;
  bool in_cell_formats_ = false;
};

// Leaves the refusal unset, which marks the workbook as unreadable and not as turned away by a
// limit or rule.
Failure<WorkbookReadFailure> unreadable_xlsx(std::string description) {
  return fail(WorkbookReadFailure{std::nullopt, std::move(description), {}});
}

}  // namespace

Result<void, WorkbookReadFailure> read_xlsx_cells(std::span<const std::uint8_t> bytes, const SourceLimits& limits,
                                                  WorkbookCellSink& cells, const std::shared_ptr<BookShared>& shared) {
  XlsxVisitor visitor(shared, cells);
  LimitReached met;
  auto walked = sniff::walk_zip_package(bytes, limits, &visitor, &met);
  // The strings are waited for before the walk's result is looked at, so no thread is still
  // writing to `shared` on any of the returns below. Their failure is reported later, after the
  // checks on the package itself.
  std::string strings_failure = visitor.finish_strings();
  if (!walked) {
    return fail(WorkbookReadFailure{walked.error(), workbook_refusal_message(walked.error(), met), met});
  }

  // The package's relationships name the workbook part.
  const std::string* root_relationships = visitor.part("_rels/.rels");
  if (root_relationships == nullptr) return unreadable_xlsx("the package has no relationships part (_rels/.rels)");
  RelationshipsHandler root("");
  if (auto parsed = xml::parse_document(*root_relationships, root); !parsed) {
    return unreadable_xlsx("_rels/.rels: " + parsed.error());
  }
  std::string workbook_part;
  for (const auto& [id, relationship] : root.relationships) {
    // Only the end of the type is compared, because its leading namespace differs between the
    // transitional and strict forms of the format. If several entries match, the last in id order
    // is taken.
    if (relationship.type.ends_with("/officeDocument")) workbook_part = relationship.target;
  }
  if (workbook_part.empty()) return unreadable_xlsx("the package names no workbook part");
  if (lowered(workbook_part) != "xl/workbook.xml") return unreadable_xlsx("the workbook part is not xl/workbook.xml");
  const std::string* workbook_xml = visitor.part(workbook_part);
  if (workbook_xml == nullptr) return unreadable_xlsx("the workbook part xl/workbook.xml is missing");

  // Shared strings and styles come first, then the workbook's relationships and the workbook part.
  if (!strings_failure.empty()) return unreadable_xlsx(strings_failure);
  StylesHandler styles;
  // Styles are optional; without the part the cell formats stay empty and a default is added
  // below.
  if (const std::string* styles_xml = visitor.part("xl/styles.xml")) {
    if (auto parsed = xml::parse_document(*styles_xml, styles); !parsed) {
      return unreadable_xlsx("xl/styles.xml: " + parsed.error());
    }
    if (styles.malformed) return unreadable_xlsx("xl/styles.xml: a cell format is malformed");
  }
  for (const auto& [format_id, font_id] : styles.cell_formats) {
    CellStyle style;
    style.number_format_id = format_id;
    auto custom = styles.formats.find(format_id);
    // A format defined in the workbook takes precedence over the built-in one with the same id.
    style.number_format = custom != styles.formats.end() ? custom->second : std::string(builtin_number_format(format_id));
    if (custom == styles.formats.end() && style.number_format.empty()) {
      // Locale-dependent built-in formats: 27 to 36 and 50 to 58 show dates.
      if ((format_id >= 27 && format_id <= 36) || (format_id >= 50 && format_id <= 58)) {
        style.format_class = FormatClass::date;
      } else {
        style.format_class = FormatClass::number;
      }
    } else {
      style.format_class = classify_number_format(style.number_format);
    }
    // A font id past the end of the list counts as not bold.
    style.bold = font_id < styles.bold.size() && styles.bold[font_id];
    shared->styles.push_back(std::move(style));
  }
  // Cells without a style attribute carry index 0, so there has to be at least one style.
  if (shared->styles.empty()) shared->styles.push_back(CellStyle{0, "General", FormatClass::general, false});

  std::string folder = workbook_part.substr(0, workbook_part.rfind('/') + 1);
  // For "xl/workbook.xml" the folder is "xl/" and the relationships part is
  // "xl/_rels/workbook.xml.rels".
  std::string relationships_part = folder + "_rels/" + workbook_part.substr(folder.size()) + ".rels";
  const std::string* workbook_relationships = visitor.part(relationships_part);
  if (workbook_relationships == nullptr) return unreadable_xlsx("the workbook's relationships part is missing");
  RelationshipsHandler relationships(folder);
  if (auto parsed = xml::parse_document(*workbook_relationships, relationships); !parsed) {
    return unreadable_xlsx(relationships_part + ": " + parsed.error());
  }
  WorkbookHandler workbook;
  if (auto parsed = xml::parse_document(*workbook_xml, workbook); !parsed) {
    return unreadable_xlsx(workbook_part + ": " + parsed.error());
  }
  if (workbook.malformed) return unreadable_xlsx("xl/workbook.xml: a sheet entry lacks its name or relationship");
  shared->date_system = workbook.date1904 ? DateSystem::from1904 : DateSystem::from1900;

  const std::uint64_t shared_count = shared->shared_ends.size();
  // Taken only now that strings, styles and date system are all in `shared`.
  const BookValues book = book_values_of(*shared);
  for (const SheetEntry& entry : workbook.sheets) {
    SheetVisibility visibility;
    if (entry.state == "visible") {
      visibility = SheetVisibility::visible;
    } else if (entry.state == "hidden") {
      visibility = SheetVisibility::hidden;
    } else if (entry.state == "veryHidden") {
      visibility = SheetVisibility::veryHidden;
    } else {
      return unreadable_xlsx("sheet '" + entry.name + "' has an unknown state '" + entry.state + "'");
    }
    auto relationship = relationships.relationships.find(entry.relationship);
    if (relationship == relationships.relationships.end()) {
      return unreadable_xlsx("sheet '" + entry.name + "' names no part of the package");
    }
    // The kind of sheet is decided by the folder its part lies in; the type given in the
    // relationship is not consulted.
    std::string lower = lowered(relationship->second.target);
    SheetType type;
    if (lower.starts_with("xl/worksheets/")) {
      type = SheetType::worksheet;
    } else if (lower.starts_with("xl/chartsheets/")) {
      type = SheetType::chartsheet;
    } else if (lower.starts_with("xl/dialogsheets/")) {
      type = SheetType::dialogsheet;
    } else {
      return unreadable_xlsx("sheet '" + entry.name + "' lies outside the worksheet folders");
    }
    if (type == SheetType::worksheet) {
      SheetSink* sink = visitor.sheet(relationship->second.target);
      if (sink == nullptr) return unreadable_xlsx("the part of sheet '" + entry.name + "' is missing");
      // A failure stored during the scan surfaces here. A faulty worksheet part that the workbook
      // does not list therefore does not fail the read.
      if (!sink->failure().empty()) return unreadable_xlsx(sink->failure());
      // highest_shared is an index plus one: with three strings, index 2 gives 3 and passes, while
      // index 3 gives 4 and fails.
      if (sink->highest_shared() > shared_count) {
        return unreadable_xlsx("sheet '" + entry.name + "' uses a shared string that does not exist");
      }
      cells.finish_sheet(&sink->cells(), SheetDescription{entry.name, visibility, type, relationship->second.target},
                         book);
    } else {
      // Chart and dialog sheets have no cells to hand over, so they are finished with a null sink
      // but still keep their place among the sheets.
      cells.finish_sheet(nullptr, SheetDescription{entry.name, visibility, type, relationship->second.target}, book);
    }
  }
  return ok();
}

Result<Workbook, WorkbookReadFailure> read_xlsx(std::span<const std::uint8_t> bytes, const SourceLimits& limits) {
  // The model and the reader hold the same BookShared: the reader fills it while the cells that
  // refer to it are already arriving in the model. The workbook is made only after the read
  // succeeded, so a failed one yields no partial result.
  auto shared = std::make_shared<BookShared>();
  ModelSink model(shared);
  if (auto read = read_xlsx_cells(bytes, limits, model, shared); !read) return fail(std::move(read.error()));
  return model.make(WorkbookFormat::xlsx);
}

}  // namespace ledvik::import::workbook::detail
