// The legacy binary workbook (BIFF8 records in a compound file's Workbook
// stream). Every record is read through a bounded cursor: an offset or a
// length that does not fit the record fails the read.

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "ledvik/core/text/unicode.hpp"
#include "sniff/package_walk.hpp"
#include "workbook/formula_text.hpp"
#include "workbook/sheet_builder.hpp"
#include "workbook/xlsx_reader.hpp"

namespace ledvik::import::workbook::detail {

namespace {

// These three types shape the stream: BOF and EOF enclose a substream and may nest, and CONTINUE
// carries on the data of the record before it. The other types are named where they are handled.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kContinue = 0x003C;

// A bounded reader over one record's data, optionally continued by the data
// of CONTINUE records (for the shared strings).
class Cursor {
 public:
  // The cursor keeps views and copies nothing, so the bytes must outlive it. Starting with one
  // segment means segments_[segment_] is valid from the first read.
  explicit Cursor(std::span<const std::uint8_t> data) { segments_.push_back(data); }
  void add_segment(std::span<const std::uint8_t> data) { segments_.push_back(data); }

  // Failure sticks: after a read runs past the last byte, later reads take nothing and give zeros.
  // A caller can therefore read several fields in a row and test ok() once before it uses them.
  bool ok() const noexcept { return ok_; }
  bool at_end() const noexcept { return segment_ + 1 >= segments_.size() && pos_ >= segments_[segment_].size(); }
  // Counts the current segment alone. For a cursor without added segments that is the rest of the
  // record, which is how MULRK finds its number of cells.
  std::size_t remaining_in_segment() const noexcept { return segments_[segment_].size() - pos_; }

  std::uint8_t u8() {
    std::uint8_t v = 0;
    take(&v, 1);
    return v;
  }
  std::uint16_t u16() {
    std::uint8_t b[2] = {0, 0};
    take(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::uint32_t u32() {
    std::uint8_t b[4] = {0, 0, 0, 0};
    take(b, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  double f64() {
    std::uint8_t b[8] = {};
    take(b, 8);
    double v;
    std::memcpy(&v, b, 8);
    return v;
  }
  // Moves across segment edges without reading an option byte, unlike characters(). With 4 bytes
  // left here, a skip of 10 takes those 4 and then 6 from the next segment. The count is 64 bits
  // wide so that products computed by callers do not wrap.
  void skip(std::uint64_t count) {
    while (count > 0 && ok_) {
      if (pos_ == segments_[segment_].size() && !next_segment()) {
        ok_ = false;
        return;
      }
      std::uint64_t piece = std::min<std::uint64_t>(count, segments_[segment_].size() - pos_);
      pos_ += static_cast<std::size_t>(piece);
      count -= piece;
    }
  }

  // `count` characters, one or two bytes each as `high` says; at a segment
  // boundary inside the characters a new option byte says it again.
  std::string characters(std::uint32_t count, bool high) {
    std::string out;
    for (std::uint32_t i = 0; i < count && ok_; ++i) {
      // Tested before each character, so a string that ends exactly at the edge takes no option
      // byte from the next segment. A string of 10 characters cut after 6 has a new option byte
      // before the seventh, and the width may change there.
      if (pos_ == segments_[segment_].size()) {
        if (!next_segment()) {
          ok_ = false;
          break;
        }
        high = (u8() & 1) != 0;
      }
      // A one-byte character is the low half of a UTF-16 unit whose high half is zero: 0xE9 is
      // U+00E9.
      std::uint32_t unit = high ? u16() : u8();
      // The count is in UTF-16 units, so a joined pair uses two of them, hence the extra ++i. D83D
      // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The low half is looked at before it
      // is consumed, because a unit that is no low half must be read as a character of its own.
      if (high && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && remaining_in_segment() >= 2) {
        const std::uint8_t* p = segments_[segment_].data() + pos_;
        auto low = static_cast<std::uint32_t>(p[0] | (p[1] << 8));
        if (low >= 0xDC00 && low <= 0xDFFF) {
          pos_ += 2;
          ++i;
          ledvik::text::append_utf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
          continue;
        }
      }
      // A surrogate half left alone has no valid UTF-8 form, so it becomes the replacement
      // character.
      if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
      ledvik::text::append_utf8(out, static_cast<char32_t>(unit));
    }
    return out;
  }

 private:
  // At the last segment this changes nothing, so the segment index stays valid after a failure.
  bool next_segment() {
    if (segment_ + 1 >= segments_.size()) return false;
    ++segment_;
    pos_ = 0;
    return true;
  }
  // Copies byte by byte because a value may straddle two segments. On failure the rest of `out`
  // keeps what the caller put there, which is why the callers start with zeros.
  void take(std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!ok_) return;
      if (pos_ == segments_[segment_].size() && !next_segment()) {
        ok_ = false;
        return;
      }
      out[i] = segments_[segment_][pos_++];
    }
  }

  std::vector<std::span<const std::uint8_t>> segments_;
  std::size_t segment_ = 0;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// XLUnicodeString: a 16-bit count, an option byte, the characters.
std::string unicode_string(Cursor& c) {
  std::uint16_t count = c.u16();
  std::uint8_t flags = c.u8();
  return c.characters(count, (flags & 1) != 0);
}
// ShortXLUnicodeString: an 8-bit count, an option byte, the characters.
std::string short_unicode_string(Cursor& c) {
  std::uint8_t count = c.u8();
  std::uint8_t flags = c.u8();
  return c.characters(count, (flags & 1) != 0);
}

std::string shortest(double v) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

// Serves error tokens in formulas, BOOLERR cells and cached formula results alike. A code outside
// the table becomes #N/A, so callers always get a literal.
std::string error_literal(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#N/A";
  }
}

// RK numbers: a 30-bit integer or the top of a double, optionally over 100.
void decode_rk(std::uint32_t rk, std::string& text, NumberStorage& storage) {
  // The two low bits are flags and not part of the value: bit 0 asks for a division by 100, bit 1
  // marks an integer.
  bool hundredths = (rk & 1) != 0;
  if ((rk & 2) != 0) {
    // The signed shift drops the flags and keeps the sign. 49383 is 12345 * 4 + 3, so both flags
    // are set, the integer is 12345 and the text becomes 123.45.
    auto value = static_cast<std::int32_t>(rk) >> 2;
    if (!hundredths) {
      text = std::to_string(value);
      storage = NumberStorage::integer;
      return;
    }
    text = shortest(static_cast<double>(value) / 100.0);
    storage = NumberStorage::binary_double;
    return;
  }
  // The other 30 bits are the top of a double whose low 34 bits are zero; the flags must be masked
  // off first. 0x3FF00000 gives 1, and 0x3FF00001 gives 0.01.
  std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
  double value;
  std::memcpy(&value, &bits, 8);
  if (hundredths) value /= 100.0;
  text = shortest(value);
  storage = NumberStorage::binary_double;
}

struct FunctionInfo {
  std::uint16_t id;
  const char* name;
  std::int8_t arguments;  // fixed count, or -1 for a variable count
};

// A fixed count has to be right, since the token of a fixed function carries none and the writer
// takes that many operands off its stack. The lookup is a linear scan, so the order of entries
// does not matter. A formula that uses an id missing here cannot be written as text.
constexpr FunctionInfo kFunctions[] = {
    {0, "COUNT", -1}, {1, "IF", -1}, {2, "ISNA", 1}, {3, "ISERROR", 1}, {4, "SUM", -1}, {5, "AVERAGE", -1},
    {6, "MIN", -1}, {7, "MAX", -1}, {8, "ROW", -1}, {9, "COLUMN", -1}, {10, "NA", 0}, {11, "NPV", -1},
    {12, "STDEV", -1}, {13, "DOLLAR", -1}, {14, "FIXED", -1}, {15, "SIN", 1}, {16, "COS", 1}, {17, "TAN", 1},
    {18, "ATAN", 1}, {19, "PI", 0}, {20, "SQRT", 1}, {21, "EXP", 1}, {22, "LN", 1}, {23, "LOG10", 1},
    {24, "ABS", 1}, {25, "INT", 1}, {26, "SIGN", 1}, {27, "ROUND", 2}, {28, "LOOKUP", -1}, {29, "INDEX", -1},
    {30, "REPT", 2}, {31, "MID", 3}, {32, "LEN", 1}, {33, "VALUE", 1}, {34, "TRUE", 0}, {35, "FALSE", 0},
    {36, "AND", -1}, {37, "OR", -1}, {38, "NOT", 1}, {39, "MOD", 2}, {46, "VAR", -1}, {48, "TEXT", 2},
    {56, "PV", -1}, {57, "FV", -1}, {58, "NPER", -1}, {59, "PMT", -1}, {60, "RATE", -1}, {63, "RAND", 0},
    {64, "MATCH", -1}, {65, "DATE", 3}, {66, "TIME", 3}, {67, "DAY", 1}, {68, "MONTH", 1}, {69, "YEAR", 1},
    {70, "WEEKDAY", -1}, {71, "HOUR", 1}, {72, "MINUTE", 1}, {73, "SECOND", 1}, {74, "NOW", 0}, {75, "AREAS", 1},
    {76, "ROWS", 1}, {77, "COLUMNS", 1}, {78, "OFFSET", -1}, {82, "SEARCH", -1}, {83, "TRANSPOSE", 1},
    {86, "TYPE", 1}, {97, "ATAN2", 2}, {98, "ASIN", 1}, {99, "ACOS", 1}, {100, "CHOOSE", -1},
    {101, "HLOOKUP", -1}, {102, "VLOOKUP", -1}, {105, "ISREF", 1}, {109, "LOG", -1}, {111, "CHAR", 1},
    {112, "LOWER", 1}, {113, "UPPER", 1}, {114, "PROPER", 1}, {115, "LEFT", -1}, {116, "RIGHT", -1},
    {117, "EXACT", 2}, {118, "TRIM", 1}, {119, "REPLACE", 4}, {120, "SUBSTITUTE", -1}, {121, "CODE", 1},
    {124, "FIND", -1}, {125, "CELL", -1}, {126, "ISERR", 1}, {127, "ISTEXT", 1}, {128, "ISNUMBER", 1},
    {129, "ISBLANK", 1}, {130, "T", 1}, {131, "N", 1}, {140, "DATEVALUE", 1}, {141, "TIMEVALUE", 1},
    {142, "SLN", 3}, {143, "SYD", 4}, {144, "DDB", -1}, {148, "INDIRECT", -1}, {162, "CLEAN", 1},
    {163, "MDETERM", 1}, {164, "MINVERSE", 1}, {165, "MMULT", 2}, {167, "IPMT", -1}, {168, "PPMT", -1},
    {169, "COUNTA", -1}, {183, "PRODUCT", -1}, {184, "FACT", 1}, {190, "ISNONTEXT", 1}, {193, "STDEVP", -1},
    {194, "VARP", -1}, {197, "TRUNC", -1}, {198, "ISLOGICAL", 1}, {212, "ROUNDUP", 2}, {213, "ROUNDDOWN", 2},
    {216, "RANK", -1}, {219, "ADDRESS", -1}, {220, "DAYS360", -1}, {221, "TODAY", 0}, {227, "MEDIAN", -1},
    {228, "SUMPRODUCT", -1}, {247, "DB", -1}, {252, "FREQUENCY", 2}, {269, "AVEDEV", -1}, {276, "COMBIN", 2},
    {279, "EVEN", 1}, {285, "FLOOR", 2}, {288, "CEILING", 2}, {298, "ODD", 1}, {336, "CONCATENATE", -1},
    {337, "POWER", 2}, {342, "RADIANS", 1}, {343, "DEGREES", 1}, {344, "SUBTOTAL", -1}, {345, "SUMIF", -1},
    {346, "COUNTIF", 2}, {347, "COUNTBLANK", 1}, {354, "ROMAN", -1},
};

const FunctionInfo* find_function(std::uint16_t id) {
  for (const FunctionInfo& f : kFunctions) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// A name goes unquoted if it starts with a letter or underscore and goes on with letters, digits,
// underscores or dots. Otherwise it is quoted and inner quotes are doubled: Bob's becomes
// 'Bob''s'. The casts are needed because the character tests are undefined for negative values.
std::string quote_sheet(const std::string& name) {
  bool plain = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) != 0 || name[0] == '_');
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '.') plain = false;
  }
  if (plain) return name;
  std::string out = "'";
  for (char c : name) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

// What formula tokens refer to by position. Each list must keep the order of its records and skip
// none, or later indexes would name the wrong entry. It is filled completely before a sheet is
// read, and the formula writers hold a reference to it.
struct Globals {
  std::vector<std::string> sheet_names;
  std::vector<std::uint16_t> supbook_internal;  // 1 for the workbook's own sheets
  // Names a span of sheets, first to last, within one SUPBOOK entry.
  struct Xti {
    std::uint16_t supbook;
    std::int16_t first;
    std::int16_t last;
  };
  std::vector<Xti> externs;
  std::vector<std::string> names;
};

// Writes a parsed formula (its tokens) as text. `row` and `column` are the
// cell's own, for the relative references of shared formulas.
class FormulaWriter {
 public:
  FormulaWriter(const Globals& globals, std::uint32_t row, std::uint32_t column)
      : globals_(globals), row_(row), column_(column) {}

  // The text, or nothing when a token cannot be written.
  std::optional<std::string> write(std::span<const std::uint8_t> tokens) {
    // The tokens are in postfix order, so a stack of texts rebuilds the formula: operands push,
    // operators and functions replace their operands with one joined text. A1, B1, + leaves
    // "A1+B1". A well-formed formula ends with exactly one text on the stack.
    Cursor c(tokens);
    std::vector<std::string> stack;
    while (!c.at_end()) {
      std::uint8_t ptg = c.u8();
      if (!c.ok()) return std::nullopt;
      if (ptg >= 0x03 && ptg <= 0x11) {
        // The table follows the token numbers from 0x03, so 0x04 is "-". The right operand lies on
        // top and comes off first: A1, B1 and 0x04 give "A1-B1".
        static const char* kOperators[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
        if (stack.size() < 2) return std::nullopt;
        std::string right = std::move(stack.back());
        stack.pop_back();
        stack.back() += kOperators[ptg - 0x03] + right;
        continue;
      }
      // Cases that read no data continue at once. Those that read some end in break, so that the
      // check after the switch catches a token cut short.
      switch (ptg) {
        case 0x12:
        case 0x13:
          if (stack.empty()) return std::nullopt;
          stack.back().insert(0, ptg == 0x12 ? "+" : "-");
          continue;
        case 0x14:
          if (stack.empty()) return std::nullopt;
          stack.back() += "%";
          continue;
        // Parentheses are tokens of their own, so the writer need not work out precedence.
        case 0x15:
          if (stack.empty()) return std::nullopt;
          stack.back() = "(" + stack.back() + ")";
          continue;
        // A left-out argument is an empty text on the stack, so that the call still counts it:
        // IF(A1,,2).
        case 0x16:
          stack.emplace_back();
          continue;
        // Quotes inside a text are doubled, as formula syntax demands: a"b is written "a""b".
        case 0x17: {
          std::string text = short_unicode_string(c);
          std::string quoted = "\"";
          for (char ch : text) {
            quoted.push_back(ch);
            if (ch == '"') quoted.push_back('"');
          }
          stack.push_back(quoted + "\"");
          break;
        }
        // An attribute token usually adds no text, but its data must be consumed. The jump table
        // holds data + 1 entries of two bytes, 6 bytes for data = 2; left unread, they would be
        // taken for tokens.
        case 0x19: {
          std::uint8_t options = c.u8();
          std::uint16_t data = c.u16();
          if ((options & 0x04) != 0) c.skip(2ULL * (static_cast<std::uint64_t>(data) + 1));  // choose jump table
          if ((options & 0x10) != 0) {                                                   // SUM of one argument
            if (stack.empty()) return std::nullopt;
            stack.back() = "SUM(" + stack.back() + ")";
          }
          break;
        }
        case 0x1C:
          stack.push_back(error_literal(c.u8()));
          break;
        case 0x1D:
          stack.push_back(c.u8() != 0 ? "TRUE" : "FALSE");
          break;
        case 0x1E:
          stack.push_back(std::to_string(c.u16()));
          break;
        case 0x1F:
          stack.push_back(shortest(c.f64()));
          break;
        default: {
          // Operand tokens come in three classes that differ in the upper bits. The low five bits
          // give the kind, so 0x24, 0x44 and 0x64 are all kind 0x04.
          if (ptg < 0x20 || ptg > 0x7F) return std::nullopt;
          if (!operand(static_cast<std::uint8_t>(ptg & 0x1F), c, stack)) return std::nullopt;
          break;
        }
      }
      if (!c.ok()) return std::nullopt;
    }
    if (stack.size() != 1) return std::nullopt;
    return stack.back();
  }

 private:
  // Returns false for a token that cannot be written. A cut-short token may still push a text
  // here; write() tests the cursor afterwards and drops the formula.
  bool operand(std::uint8_t kind, Cursor& c, std::vector<std::string>& stack) {
    switch (kind) {
      case 0x01: {  // function with a fixed argument count
        const FunctionInfo* f = find_function(c.u16());
        // A function with a variable count cannot be written from this token, which does not say
        // how many operands to take.
        if (f == nullptr || f->arguments < 0) return false;
        return call(f->name, static_cast<std::size_t>(f->arguments), stack);
      }
      case 0x02: {  // function with a variable argument count
        // The top bit of the count and of the id are flags, so they are masked off before use.
        std::size_t count = c.u8() & 0x7F;
        std::uint16_t id = c.u16() & 0x7FFF;
        if (id == 255) {  // a user-defined or newer function: its name is the first argument
          // The count includes the name, which lies deepest of the arguments. With a stack of
          // name, A1, 2 and a count of 3, the name is removed and the call becomes name(A1,2).
          if (count == 0 || stack.size() < count) return false;
          std::string name = stack[stack.size() - count];
          stack.erase(stack.end() - static_cast<std::ptrdiff_t>(count));
          return call(name, count - 1, stack);
        }
        const FunctionInfo* f = find_function(id);
        if (f == nullptr) return false;
        return call(f->name, count, stack);
      }
      case 0x03: {  // defined name
        std::uint32_t index = c.u32();
        // Name indexes start at 1, so 0 is invalid and index 1 is names[0].
        if (index == 0 || index > globals_.names.size()) return false;
        stack.push_back(globals_.names[index - 1]);
        return true;
      }
      case 0x04:
      case 0x0C: {
        // The fields go into locals first, because C++ leaves the order of evaluating function
        // arguments open while the bytes have a fixed order.
        std::uint16_t r = c.u16();
        std::uint16_t col = c.u16();
        stack.push_back(reference(r, col, kind == 0x0C));
        return true;
      }
      case 0x05:
      case 0x0D: {
        // An area stores both rows before both columns, not one corner after the other.
        std::uint16_t r1 = c.u16();
        std::uint16_t r2 = c.u16();
        std::uint16_t c1 = c.u16();
        std::uint16_t c2 = c.u16();
        stack.push_back(reference(r1, c1, kind == 0x0D) + ":" + reference(r2, c2, kind == 0x0D));
        return true;
      }
      case 0x06:
      case 0x07:
      case 0x08:
        // Data that gives no text must still be skipped to its exact length, or the next token
        // would be read from the middle of this one. Kinds 0x06 and 0x09 leave the stack as it is;
        // the other kinds in this group stand for a lost reference.
        c.skip(6);
        if (kind != 0x06) stack.push_back("#REF!");
        return true;
      case 0x09:
        c.skip(2);
        return true;
      case 0x0A:
        c.skip(4);
        stack.push_back("#REF!");
        return true;
      case 0x0B:
        c.skip(8);
        stack.push_back("#REF!");
        return true;
      case 0x1A: {
        std::string sheet = extern_sheet(c.u16());
        std::uint16_t r = c.u16();
        std::uint16_t col = c.u16();
        stack.push_back(sheet + reference(r, col, false));
        return true;
      }
      case 0x1B: {
        std::string sheet = extern_sheet(c.u16());
        std::uint16_t r1 = c.u16();
        std::uint16_t r2 = c.u16();
        std::uint16_t c1 = c.u16();
        std::uint16_t c2 = c.u16();
        stack.push_back(sheet + reference(r1, c1, false) + ":" + reference(r2, c2, false));
        return true;
      }
      case 0x1C:
        stack.push_back(extern_sheet(c.u16()) + "#REF!");
        c.skip(4);
        return true;
      case 0x1D:
        stack.push_back(extern_sheet(c.u16()) + "#REF!");
        c.skip(8);
        return true;
      default:
        return false;  // arrays, external names and the rest are not written
    }
  }

  // Joins the top `count` texts, deepest first, and puts the call in their place. A count of 0
  // gives "PI()". The size test comes first because the subtraction in the loop would wrap on too
  // short a stack.
  static bool call(const std::string& name, std::size_t count, std::vector<std::string>& stack) {
    if (stack.size() < count) return false;
    std::string text = name + "(";
    for (std::size_t i = stack.size() - count; i < stack.size(); ++i) {
      if (i > stack.size() - count) text += ",";
      text += stack[i];
    }
    text += ")";
    stack.erase(stack.end() - static_cast<std::ptrdiff_t>(count), stack.end());
    stack.push_back(std::move(text));
    return true;
  }

  std::string reference(std::uint16_t r, std::uint16_t col, bool offsets) const {
    // The two top bits of the column field say which part is relative, and a part that is not gets
    // a $. Row 4 with column field 0xC001 is B5; with 0x4001 it is B$5.
    bool row_relative = (col & 0x8000) != 0;
    bool column_relative = (col & 0x4000) != 0;
    std::int64_t row = r;
    std::int64_t column = col & 0x3FFF;
    if (offsets) {
      // In shared formulas a relative part is a signed offset from the formula's own cell, and the
      // mask wraps it within 65536 rows and 256 columns. An offset of 0xFFFF is -1: from row index
      // 9 it gives 8, from 0 it gives 65535.
      if (row_relative) row = (static_cast<std::int64_t>(row_) + static_cast<std::int16_t>(r)) & 0xFFFF;
      if (column_relative) {
        column = (static_cast<std::int64_t>(column_) + static_cast<std::int8_t>(col & 0xFF)) & 0xFF;
      }
    }
    return (column_relative ? "" : "$") + column_letters(static_cast<std::uint32_t>(column)) +
           (row_relative ? "" : "$") + std::to_string(row + 1);
  }

  // Resolves in steps: the index picks an Xti, its supbook must be the workbook's own, and then
  // its tabs index the sheet names. First 0 and last 2 over Jan, Feb, Mar give 'Jan:Mar'!, quoted
  // as one name because of the colon.
  std::string extern_sheet(std::uint16_t index) const {
    if (index >= globals_.externs.size()) return "#REF!";
    const auto& xti = globals_.externs[index];
    bool internal = xti.supbook < globals_.supbook_internal.size() && globals_.supbook_internal[xti.supbook] != 0;
    auto name_of = [&](std::int16_t tab) -> std::string {
      if (!internal || tab < 0 || static_cast<std::size_t>(tab) >= globals_.sheet_names.size()) return "#REF";
      return globals_.sheet_names[static_cast<std::size_t>(tab)];
    };
    std::string first = name_of(xti.first);
    if (xti.first == xti.last) return quote_sheet(first) + "!";
    return quote_sheet(first + ":" + name_of(xti.last)) + "!";
  }

  const Globals& globals_;
  std::uint32_t row_;
  std::uint32_t column_;
};

// `data` is a view into the stream, so the stream must outlive its records and must not be resized
// meanwhile.
struct Record {
  std::uint16_t id;
  std::span<const std::uint8_t> data;
  std::size_t offset;
};

// The records of the stream from `offset`; with `to_eof`, up to the end of
// the substream that begins there (a substream embedded in it, such as a
// chart's, ends with its own EOF). The container check has already walked
// these records from the same offset.
std::vector<Record> records_from(const std::vector<std::uint8_t>& stream, std::size_t offset, bool to_eof) {
  std::vector<Record> out;
  std::size_t pos = offset;
  std::size_t depth = 0;
  // The subtraction is unsigned, so `offset` must not lie past the end of the stream. The length
  // check below keeps `pos` within it afterwards.
  while (stream.size() - pos >= 4) {
    auto id = static_cast<std::uint16_t>(stream[pos] | (stream[pos + 1] << 8));
    auto length = static_cast<std::size_t>(stream[pos + 2] | (stream[pos + 3] << 8));
    if (length > stream.size() - pos - 4) break;
    out.push_back({id, std::span<const std::uint8_t>(stream.data() + pos + 4, length), pos});
    pos += 4 + length;
    if (id == kBof) ++depth;
    // The EOF is already stored here, and the sheet reader relies on finding it. For BOF, BOF,
    // EOF, EOF the depth goes 1, 2, 1, 0 and the walk stops at the second EOF. Testing depth == 0
    // first keeps a stray EOF from wrapping the counter.
    if (to_eof && id == kEof && (depth == 0 || --depth == 0)) break;
  }
  return out;
}

struct Font {
  bool bold = false;
};

// For content that is damaged once the container check has passed: the failure has no refusal
// value, just the description.
Failure<WorkbookReadFailure> unreadable(std::string description) {
  return fail(WorkbookReadFailure{std::nullopt, std::move(description), {}});
}

// `position` is the stream offset of the sheet's BOF. The low two bits of `state` hold the
// visibility.
struct BoundSheet {
  std::uint32_t position;
  std::uint8_t state;
  std::uint8_t type;
  std::string name;
};

// A formula cell waits for the records that may follow it (shared formula,
// array, string result).
struct PendingFormula {
  bool active = false;
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::uint16_t style = 0;
  std::uint8_t result = 0;  // 0 string, 1 boolean, 2 error, 3 empty text, 4 number
  // The boolean value or error code when `result` is 1 or 2.
  std::uint8_t small = 0;
  double number = 0;
  std::vector<std::uint8_t> tokens;
  std::string text;
};

// Passes a sheet's cells on to their sink, noting the highest cell format used.
class StyleNoting final : public SheetCellSink {
 public:
  explicit StyleNoting(SheetCellSink& cells) : cells_(cells) {}
  void add_number(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                  NumberStorage storage) override {
    // Every call that carries a style must note it before passing it on, since the check for
    // missing cell formats rests on this count alone.
    note(style);
    cells_.add_number(row, column, style, text, storage);
  }
  void add_text(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                CellKind kind = CellKind::text) override {
    note(style);
    cells_.add_text(row, column, style, text, kind);
  }
  void add_shared_text(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::uint32_t index) override {
    note(style);
    cells_.add_shared_text(row, column, style, index);
  }
  void add_boolean(std::uint32_t row, std::uint32_t column, std::uint16_t style, bool value) override {
    note(style);
    cells_.add_boolean(row, column, style, value);
  }
  void add_empty(std::uint32_t row, std::uint32_t column, std::uint16_t style) override {
    note(style);
    cells_.add_empty(row, column, style);
  }
  void set_formula(std::string_view text) override { cells_.set_formula(text); }
  void add_merge(const CellRange& range) override { cells_.add_merge(range); }
  void hide_row(std::uint32_t row) override { cells_.hide_row(row); }
  void hide_columns(std::uint32_t first, std::uint32_t last) override { cells_.hide_columns(first, last); }
  void set_header_footer(std::string HeaderFooter::*part, std::string text) override {
    cells_.set_header_footer(part, std::move(text));
  }
  // One past the highest cell format a cell used (0 without cells).
  [[nodiscard]] std::size_t styles_used() const noexcept { return styles_used_; }

 private:
  // Adding 1U widens first, so style 65535 counts as 65536 and does not wrap to 0. One past the
  // highest index compares directly with the number of styles.
  void note(std::uint16_t style) noexcept { styles_used_ = std::max<std::size_t>(styles_used_, style + 1U); }
  SheetCellSink& cells_;
  std::size_t styles_used_ = 0;
};

// Turns one sheet's records into sink calls, in file order. Formula cells are held back in
// pending_ until no record that belongs to them can follow; other cells go out at once. State
// gathered along the way, such as shared formulas, belongs to one sheet, so each sheet needs its
// own reader.
class SheetReader {
 public:
  SheetReader(const Globals& globals, std::uint64_t shared_count, SheetCellSink& cells)
      : globals_(globals), shared_count_(shared_count), builder_(cells) {}

  Result<void, std::string> read(const std::vector<Record>& records, std::size_t first) {
    // `first` is the index of the sheet's own BOF, so reading starts after it.
    for (std::size_t i = first + 1; i < records.size(); ++i) {
      const Record& record = records[i];
      if (record.id == kBof) {
        // An embedded substream (a chart on the sheet) holds none of the
        // sheet's cells: read past it to its own end.
        if (pending_.active) flush();
        std::size_t depth = 1;
        // Stops with i on the embedded substream's EOF; the outer loop's ++i then moves on to the
        // next sheet record.
        while (depth > 0 && ++i < records.size()) {
          if (records[i].id == kBof) ++depth;
          if (records[i].id == kEof) --depth;
        }
        if (depth > 0) return fail("a substream inside the sheet has no end");
        continue;
      }
      // Only these records may add to a formula already read. Any other one, a further formula
      // included, ends the wait. The flush comes before the record is handled, so that cells reach
      // the sink in file order.
      if (pending_.active && record.id != 0x04BC && record.id != 0x0221 && record.id != 0x0036 &&
          record.id != 0x0207 && record.id != kContinue) {
        flush();
      }
      if (record.id == kEof) {
        if (pending_.active) flush();
        return ok();
      }
      Cursor c(record.data);
      // A false result means the record itself is malformed. failure_ covers a record that is
      // whole but names something that does not exist.
      if (!handle(record.id, c)) return fail("record 0x" + hex(record.id) + " is cut short or damaged");
      if (!failure_.empty()) return fail(failure_);
    }
    if (pending_.active) flush();
    return fail("a sheet has no end");
  }

  [[nodiscard]] std::size_t styles_used() const noexcept { return builder_.styles_used(); }

 private:
  static std::string hex(std::uint16_t id) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string out;
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(id >> shift) & 0xF]);
    return out;
  }

  bool handle(std::uint16_t id, Cursor& c) {
    switch (id) {
      case 0x0203: {  // NUMBER
        std::uint16_t r = c.u16();
        std::uint16_t col = c.u16();
        std::uint16_t xf = c.u16();
        double v = c.f64();
        // Tested before the cell is passed on, because an overrun cursor gives zeros that would
        // look like real values.
        if (!c.ok()) return false;
        builder_.add_number(r, col, xf, shortest(v), NumberStorage::binary_double);
        return true;
      }
      case 0x027E: {  // RK
        std::uint16_t r = c.u16();
        std::uint16_t col = c.u16();
        std::uint16_t xf = c.u16();
        std::uint32_t rk = c.u32();
        if (!c.ok()) return false;
        add_rk(r, col, xf, rk);
        return true;
      }
      case 0x00BD: {  // MULRK
        std::uint16_t r = c.u16();
        std::uint16_t col = c.u16();
        // What is left is six bytes for each cell and two for the last column. With 20 bytes left
        // there are (20 - 2) / 6 = 3 cells, and the last column must be the first plus 2.
        std::size_t size = c.remaining_in_segment();
        if (size < 2 || (size - 2) % 6 != 0) return false;
        std::size_t count = (size - 2) / 6;
        for (std::size_t k = 0; k < count; ++k) {
          std::uint16_t xf = c.u16();
          std::uint32_t rk = c.u32();
          add_rk(r, static_cast<std::uint32_t>(col + k), xf, rk);
        }
        std::uint16_t last = c.u16();
        return c.ok() && last == col + count - 1;
      }
      case 0x00FD: {  // LABELSST
        std::uint16_t r = c.u16();
        std::uint16_t col = c.u16();
        std::uint16_t xf = c.u16();
        std::uint32_t index = c.u32();
        if (!c.ok()) return false;
        // Compared with the strings actually read, not with the count the table declares.
        if (index >= shared_count_) {
          failure_ = "a cell names a shared string that does not exist";
          return true;
        }
        builder_.add_shared_text(r, col, xf, index);
        return true;
      }
      case 0x0204: {  // LABEL
        std::uint16_t r = c.u16();
        std::uint16_t col = c.u16();
        std::uint16_t xf = c.u16();
        std::string text = unicode_string(c);
        if (!c.ok()) return false;
        builder_.add_text(r, col, xf, text);
        return true;
      }
      case 0x0205: {  // BOOLERR
        std::uint16_t r = c.u16();
        std::uint16_t col = c.u16();
        std::uint16_t xf = c.u16();
        std::uint8_t value = c.u8();
        std::uint8_t is_error = c.u8();
        if (!c.ok()) return false;
        // The same value byte is an error code or a boolean; the second byte decides which.
        if (is_error != 0) {
          builder_.add_text(r, col, xf, error_literal(value), CellKind::error);
        } else {
          builder_.add_boolean(r, col, xf, value != 0);
        }
        return true;
      }
      case 0x0006:
        return formula(c);
      case 0x0207: {  // STRING: the text result of the formula before it
        std::string text = unicode_string(c);
        if (!c.ok()) return false;
        // The text counts only if the waiting formula announced a string result; otherwise it is
        // dropped.
        if (pending_.active && pending_.result == 0) pending_.text = std::move(text);
        return true;
      }
      case 0x04BC: {  // SHRFMLA
        std::uint16_t first_row = c.u16();
        c.u16();
        std::uint8_t first_column = c.u8();
        c.u8();
        c.u8();
        c.u8();
        std::uint16_t size = c.u16();
        std::vector<std::uint8_t> tokens = take(c, size);
        if (!c.ok()) return false;
        // Kept as tokens and not as text, since each cell that uses them writes its own relative
        // references. The record follows the first formula using it, one reason why formulas wait
        // in pending_.
        shared_[key(first_row, first_column)] = std::move(tokens);
        return true;
      }
      case 0x0221: {  // ARRAY
        std::uint16_t first_row = c.u16();
        c.u16();
        std::uint8_t first_column = c.u8();
        c.u8();
        c.u16();
        c.u32();
        std::uint16_t size = c.u16();
        std::vector<std::uint8_t> tokens = take(c, size);
        if (!c.ok()) return false;
        // An array formula reads the same in all its cells, so it is written once, from the
        // anchor. If it cannot be written nothing is stored, and its cells get the unreadable
        // marker when they are flushed.
        FormulaWriter writer(globals_, first_row, first_column);
        if (auto text = writer.write(tokens)) arrays_[key(first_row, first_column)] = "{" + *text + "}";
        return true;
      }
      case 0x0208: {  // ROW
        std::uint16_t r = c.u16();
        c.skip(10);
        std::uint16_t flags = c.u16();
        if (!c.ok()) return false;
        if ((flags & 0x20) != 0) builder_.hide_row(r);
        return true;
      }
      case 0x007D: {  // COLINFO
        std::uint16_t first = c.u16();
        std::uint16_t last = c.u16();
        c.u16();
        c.u16();
        std::uint16_t flags = c.u16();
        // A column range that runs backwards counts as damage, as it does for merged cells.
        if (!c.ok() || last < first) return false;
        if ((flags & 1) != 0) builder_.hide_columns(first, last);
        return true;
      }
      case 0x00E5: {  // MERGEDCELLS
        std::uint16_t count = c.u16();
        for (std::uint16_t k = 0; k < count; ++k) {
          std::uint16_t r1 = c.u16();
          std::uint16_t r2 = c.u16();
          std::uint16_t c1 = c.u16();
          std::uint16_t c2 = c.u16();
          if (!c.ok() || r2 < r1 || c2 < c1) return false;
          // The record gives both rows and then both columns, while the range takes the first cell
          // and then the last, so the order changes here.
          builder_.add_merge({r1, c1, r2, c2});
        }
        return c.ok();
      }
      case 0x0014:
      case 0x0015: {  // HEADER, FOOTER
        // An empty record, or a count of no characters with or without its
        // option byte, is an empty text.
        if (c.at_end()) return true;
        std::uint16_t count = c.u16();
        if (c.ok() && count == 0) return true;
        std::uint8_t flags = c.u8();
        std::string text = c.characters(count, (flags & 1) != 0);
        if (!c.ok()) return false;
        builder_.set_header_footer(id == 0x0014 ? &HeaderFooter::odd_header : &HeaderFooter::odd_footer,
                                   std::move(text));
        return true;
      }
      default:
        // Records not handled above are passed over. Nothing needs skipping, since every record
        // has its own cursor.
        return true;
    }
  }

  // Eight bits hold the column, enough for 256 columns, so cells within that width do not collide:
  // row 2, column 3 is 515. Storing and looking up must both go through this function.
  static std::uint32_t key(std::uint32_t row, std::uint32_t column) { return (row << 8) | (column & 0xFF); }

  // A size beyond the record's end gives zeros and a failed cursor, so callers test ok() before
  // they use the result.
  static std::vector<std::uint8_t> take(Cursor& c, std::uint16_t size) {
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) b = c.u8();
    return out;
  }

  void add_rk(std::uint32_t row, std::uint32_t column, std::uint16_t xf, std::uint32_t rk) {
    std::string text;
    NumberStorage storage;
    decode_rk(rk, text, storage);
    builder_.add_number(row, column, xf, text, storage);
  }

  bool formula(Cursor& c) {
    PendingFormula next;
    next.active = true;
    next.row = c.u16();
    next.column = c.u16();
    next.style = c.u16();
    std::uint8_t value[8];
    for (auto& b : value) b = c.u8();
    c.u16();
    c.u32();
    std::uint16_t size = c.u16();
    next.tokens = take(c, size);
    if (!c.ok()) return false;
    // Both top bytes 0xFF would make a NaN, so the pattern is free to mark a result that is no
    // number: byte 0 is then its kind and byte 2 its value. Kinds above 3 are treated as empty
    // text.
    if (value[6] == 0xFF && value[7] == 0xFF) {
      next.result = value[0] <= 3 ? value[0] : 3;
      next.small = value[2];
    } else {
      next.result = 4;
      std::memcpy(&next.number, value, 8);
    }
    // Nothing waiting is lost here, because read() flushes the earlier formula before it handles a
    // new one.
    pending_ = std::move(next);
    return true;
  }

  void flush() {
    PendingFormula p = std::move(pending_);
    // Moving from the struct leaves its `active` flag set, so without this reset the same cell
    // would be sent again.
    pending_ = PendingFormula{};
    switch (p.result) {
      case 0:
        // A string result whose STRING record did not come goes out as an empty text.
        builder_.add_text(p.row, p.column, p.style, p.text);
        break;
      case 1:
        builder_.add_boolean(p.row, p.column, p.style, p.small != 0);
        break;
      case 2:
        builder_.add_text(p.row, p.column, p.style, error_literal(p.small), CellKind::error);
        break;
      case 3:
        builder_.add_text(p.row, p.column, p.style, "");
        break;
      default:
        builder_.add_number(p.row, p.column, p.style, shortest(p.number), NumberStorage::binary_double);
        break;
    }
    std::string text;
    // The reference is one token byte, then the anchor's row and column with two bytes each: 01 02
    // 00 03 00 points to row 2, column 3.
    if (p.tokens.size() == 5 && p.tokens[0] == 0x01) {
      // A shared formula or an array: the anchor cell names it.
      auto anchor_row = static_cast<std::uint32_t>(p.tokens[1] | (p.tokens[2] << 8));
      auto anchor_column = static_cast<std::uint32_t>(p.tokens[3] | (p.tokens[4] << 8));
      auto shared = shared_.find(key(anchor_row, anchor_column));
      auto array = arrays_.find(key(anchor_row, anchor_column));
      if (array != arrays_.end()) {
        text = array->second;
      } else if (shared != shared_.end()) {
        // The shared tokens are written from this cell's position and not the anchor's, which is
        // what moves their relative references.
        FormulaWriter writer(globals_, p.row, p.column);
        text = writer.write(shared->second).value_or("#UNREADABLE_FORMULA");
      } else {
        text = "#UNREADABLE_FORMULA";
      }
    } else {
      FormulaWriter writer(globals_, p.row, p.column);
      // A formula that cannot be written does not fail the read: the cell keeps its cached result
      // and gets this marker as formula text.
      text = writer.write(p.tokens).value_or("#UNREADABLE_FORMULA");
    }
    // Has to come after the add above, since the sink ties the formula to the cell added last.
    builder_.set_formula(text);
  }

  const Globals& globals_;
  std::uint64_t shared_count_;
  StyleNoting builder_;
  PendingFormula pending_;
  // Both maps use key() of the anchor cell as their key.
  std::map<std::uint32_t, std::vector<std::uint8_t>> shared_;
  std::map<std::uint32_t, std::string> arrays_;
  std::string failure_;
};

}  // namespace

// Reads the globals first, then resolves the styles, then reads the sheets in the order of their
// entries. `shared` must arrive empty: strings and styles are appended to it, and the cells refer
// to them by position from 0.
Result<void, WorkbookReadFailure> read_xls_cells(std::span<const std::uint8_t> bytes, const SourceLimits& limits,
                                                 WorkbookCellSink& cells, const std::shared_ptr<BookShared>& shared) {
  std::vector<std::uint8_t> stream;
  LimitReached met;
  // The check also fills `stream` with the workbook stream read below, so it has to come first.
  // `met` carries the limit that was reached into the message.
  auto checked = sniff::check_compound_file(bytes, limits, &stream, &met);
  if (!checked) {
    return fail(WorkbookReadFailure{checked.error(), workbook_refusal_message(checked.error(), met), met});
  }
  std::vector<Record> globals_records = records_from(stream, 0, true);
  if (globals_records.empty() || globals_records[0].id != kBof) return unreadable("the workbook stream has no beginning");
  {
    Cursor bof(globals_records[0].data);
    bof.u16();
    if (bof.u16() != 0x0005) return unreadable("the workbook stream does not begin with its globals");
  }

  Globals globals;
  std::vector<BoundSheet> bound;
  std::vector<Font> fonts;
  std::map<std::uint16_t, std::string> formats;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> xfs;  // format, font
  for (std::size_t i = 1; i < globals_records.size(); ++i) {
    const Record& record = globals_records[i];
    Cursor c(record.data);
    switch (record.id) {
      case 0x0085: {  // BOUNDSHEET
        BoundSheet sheet;
        sheet.position = c.u32();
        sheet.state = c.u8();
        sheet.type = c.u8();
        sheet.name = short_unicode_string(c);
        if (!c.ok()) return unreadable("a sheet entry is cut short");
        // Kept in step with sheet_names: a tab number in a formula is the position of the sheet's
        // entry.
        bound.push_back(std::move(sheet));
        globals.sheet_names.push_back(bound.back().name);
        break;
      }
      case 0x00FC: {  // SST, with its CONTINUE records
        // The continuing records join this cursor so that strings can run across them. The outer
        // loop meets them again and passes over them.
        for (std::size_t k = i + 1; k < globals_records.size() && globals_records[k].id == kContinue; ++k) {
          c.add_segment(globals_records[k].data);
        }
        c.u32();
        std::uint32_t unique = c.u32();
        if (!c.ok()) return unreadable("the shared strings are cut short");
        // A declared count above the strings the table holds reads the
        // strings it holds; a cell that names one past them is damaged.
        for (std::uint32_t s = 0; s < unique && !c.at_end(); ++s) {
          // The optional counts of formatting runs and extra bytes stand before the characters,
          // but their data comes after them. Both must be skipped or the next string would start
          // in the wrong place; 3 runs take 12 bytes.
          std::uint16_t count = c.u16();
          std::uint8_t flags = c.u8();
          std::uint16_t runs = (flags & 0x08) != 0 ? c.u16() : 0;
          std::uint32_t extra = (flags & 0x04) != 0 ? c.u32() : 0;
          std::string text = c.characters(count, (flags & 1) != 0);
          c.skip(4ULL * runs);
          c.skip(extra);
          if (!c.ok()) return unreadable("the shared strings are shorter than their count");
          add_shared_string(*shared, text);
        }
        break;
      }
      case 0x041E: {  // FORMAT
        std::uint16_t id = c.u16();
        std::string code = unicode_string(c);
        if (!c.ok()) return unreadable("a number format is cut short");
        formats[id] = std::move(code);
        break;
      }
      case 0x0031: {  // FONT
        c.skip(6);
        std::uint16_t weight = c.u16();
        if (!c.ok()) return unreadable("a font is cut short");
        fonts.push_back({weight >= 600});
        break;
      }
      case 0x00E0: {  // XF
        std::uint16_t font = c.u16();
        std::uint16_t format = c.u16();
        if (!c.ok()) return unreadable("a cell format is cut short");
        // A cell's style number is the position of its XF record, so each one is kept, whatever it
        // holds.
        xfs.emplace_back(format, font);
        break;
      }
      case 0x0022:  // DATEMODE
        if (c.u16() != 0) shared->date_system = DateSystem::from1904;
        break;
      case 0x01AE: {  // SUPBOOK
        c.u16();
        std::uint16_t marker = c.u16();
        // An entry for another workbook is still pushed, as 0, because the external sheet list
        // refers to these by position.
        globals.supbook_internal.push_back(c.ok() && marker == 0x0401 ? 1 : 0);
        break;
      }
      case 0x0017: {  // EXTERNSHEET
        std::uint16_t count = c.u16();
        for (std::uint16_t k = 0; k < count && c.ok(); ++k) {
          Globals::Xti xti{};
          xti.supbook = c.u16();
          xti.first = static_cast<std::int16_t>(c.u16());
          xti.last = static_cast<std::int16_t>(c.u16());
          globals.externs.push_back(xti);
        }
        if (!c.ok()) return unreadable("the external sheet list is cut short");
        break;
      }
      case 0x0018: {  // NAME
        std::uint16_t options = c.u16();
        c.u8();
        std::uint8_t length = c.u8();
        c.skip(10);
        std::uint8_t flags = c.u8();
        std::string name = c.characters(length, (flags & 1) != 0);
        if (!c.ok()) return unreadable("a defined name is cut short");
        // A built-in name is stored as one character whose code is its index here: code 6 is
        // Print_Area. Codes past the table get a general name, and each record adds a name, since
        // formulas count names by position.
        if ((options & 0x20) != 0 && !name.empty()) {
          static const char* kBuiltin[] = {"Consolidate_Area", "Auto_Open", "Auto_Close", "Extract", "Database",
                                           "Criteria", "Print_Area", "Print_Titles", "Recorder", "Data_Form",
                                           "Auto_Activate", "Auto_Deactivate", "Sheet_Title", "_FilterDatabase"};
          auto code = static_cast<unsigned char>(name[0]);
          name = code < std::size(kBuiltin) ? kBuiltin[code] : "_xlnm_builtin";
        }
        globals.names.push_back(std::move(name));
        break;
      }
      default:
        break;
    }
  }

  // Done after all globals are read, so the order of XF, FORMAT and FONT records among themselves
  // does not matter.
  for (const auto& [format_id, font_id] : xfs) {
    CellStyle style;
    style.number_format_id = format_id;
    auto custom = formats.find(format_id);
    // A format defined in the file wins over the built-in one with the same id.
    style.number_format = custom != formats.end() ? custom->second : std::string(builtin_number_format(format_id));
    if (custom == formats.end() && style.number_format.empty()) {
      // Ids in these two ranges count as dates although no format text is known for them; other
      // ids without text count as numbers.
      style.format_class = (format_id >= 27 && format_id <= 36) || (format_id >= 50 && format_id <= 58)
                               ? FormatClass::date
                               : FormatClass::number;
    } else {
      style.format_class = classify_number_format(style.number_format);
    }
    // Font 4 does not exist in these files: indexes above it are one too high.
    std::size_t font = font_id >= 4 ? font_id - 1U : font_id;
    style.bold = font < fonts.size() && fonts[font].bold;
    shared->styles.push_back(std::move(style));
  }
  // With one default style present, cells with style 0 pass the check below even if the file has
  // no XF record.
  if (shared->styles.empty()) shared->styles.push_back(CellStyle{0, "General", FormatClass::general, false});

  // Taken once the globals are complete, since values taken earlier would miss styles or the date
  // system.
  const BookValues book = book_values_of(*shared);
  for (const BoundSheet& entry : bound) {
    SheetVisibility visibility;
    switch (entry.state & 0x03) {
      case 0: visibility = SheetVisibility::visible; break;
      case 1: visibility = SheetVisibility::hidden; break;
      case 2: visibility = SheetVisibility::veryHidden; break;
      default: return unreadable("sheet '" + entry.name + "' has an unknown state");
    }
    SheetType type = entry.type == 2 ? SheetType::chartsheet
                     : entry.type == 1 || entry.type == 6 ? SheetType::macrosheet
                                                          : SheetType::worksheet;
    // This also guards records_from, whose unsigned subtraction needs an offset within the stream.
    if (entry.position >= stream.size()) return unreadable("sheet '" + entry.name + "' lies outside the stream");
    std::vector<Record> records = records_from(stream, entry.position, true);
    if (records.empty() || records[0].id != kBof) return unreadable("sheet '" + entry.name + "' has no beginning");
    SheetCellSink* target = cells.begin_worksheet();
    SheetReader reader(globals, shared->shared_ends.size(), *target);
    if (auto read = reader.read(records, 0); !read) return unreadable("sheet '" + entry.name + "': " + read.error());
    // Checked once for the whole sheet, when its cells are already in the sink. A failure here or
    // in the read leaves the target without finish_sheet.
    if (reader.styles_used() > shared->styles.size()) {
      return unreadable("sheet '" + entry.name + "' uses a cell format that does not exist");
    }
    cells.finish_sheet(target, SheetDescription{entry.name, visibility, type, {}}, book);
  }
  return ok();
}

Result<Workbook, WorkbookReadFailure> read_xls(std::span<const std::uint8_t> bytes, const SourceLimits& limits) {
  auto shared = std::make_shared<BookShared>();
  // The model and the cell reader must hold the same shared data, because the cells refer to
  // strings and styles in it by index.
  ModelSink model(shared);
  if (auto read = read_xls_cells(bytes, limits, model, shared); !read) return fail(std::move(read.error()));
  return model.make(WorkbookFormat::xls);
}

}  // namespace ledvik::import::workbook::detail
