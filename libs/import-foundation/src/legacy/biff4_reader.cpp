/*
 * Turns the bytes of one BIFF4 worksheet stream into a list of number and text cells, or refuses
 * with a fault kind and a byte offset. The outer loop cuts the stream into records by their
 * four-byte headers, checks the opening BOF itself and hands the later records to one walk object.
 * That object enforces types, lengths and order and keeps the tables, settings and cells seen so
 * far. Cells are handed out after the end-of-stream checks pass, so a caller gets a whole sheet or
 * none. The raw-source entry point then feeds them to the alignment proof.
 */
#include "ledvik/import/legacy/biff4_reader.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "ledvik/import/legacy/windows_1252.hpp"

namespace ledvik::import {
namespace {

constexpr std::size_t kMaxRecords = 1'000'000;
constexpr std::size_t kMaxCells = 1'000'000;
constexpr std::size_t kMaxTableRecords = 4'096;
constexpr std::uint32_t kMaxColumn = 255;
// Rows times columns of the rectangle from row and column zero to the furthest ones used. With all
// 256 columns in use, 31,250 rows still fit (256 * 31,250 = 8,000,000).
constexpr std::uint64_t kMaxExtent = 8'000'000;
// Counted in bytes after decoding, summed over font names, format texts and labels.
constexpr std::uint64_t kMaxDecodedText = 33'554'432;

namespace record {
constexpr std::uint16_t kBof = 0x0409;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kFont = 0x0231;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kXf = 0x0443;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kHeader = 0x0014;
constexpr std::uint16_t kFooter = 0x0015;
constexpr std::uint16_t kSelection = 0x001D;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kWriteAccess = 0x005C;
constexpr std::uint16_t kPalette = 0x0092;
constexpr std::uint16_t kPageSetup = 0x00A1;
constexpr std::uint16_t kGcw = 0x00AB;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kDefaultRowHeight = 0x0225;
constexpr std::uint16_t kWindow2 = 0x023E;
constexpr std::uint16_t kGuts = 0x0080;
constexpr std::uint16_t kCountry = 0x008C;
}  // namespace record

constexpr std::uint16_t kWorksheetStream = 0x0010;
constexpr std::uint16_t kWindows1252 = 1252;

// Little-endian, so the bytes 09 04 give 0x0409. The length is not checked here; the caller must
// have proved that offset + 1 lies inside data.
std::uint16_t u16_at(std::span<const std::uint8_t> data, std::size_t offset) {
  return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

double f64_at(std::span<const std::uint8_t> data, std::size_t offset) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    bits |= static_cast<std::uint64_t>(data[offset + i]) << (8 * i);
  }
  return std::bit_cast<double>(bits);
}

// Records that may follow the last cell; after one of them no cell may come.
bool may_follow_cells(std::uint16_t type) {
  switch (type) {
    case record::kEof:
    case record::kSelection:
    case record::kWindow1:
    case record::kGcw:
    case record::kWindow2:
      return true;
    default:
      return false;
  }
}

// Types refused wherever they stand after the first record. BOF is among them because the caller
// consumes the opening one itself, so one seen here is a second.
bool is_forbidden(std::uint16_t type) {
  switch (type) {
    case 0x0006:  // formulas
    case 0x0206:
    case 0x0406:
    case 0x0007:  // formula string results
    case 0x0207:
    case 0x002F:  // file protection
    case record::kBof:
      return true;
    default:
      return false;
  }
}

using Kind = Biff4FailureKind;
// nullopt when the record is acceptable, else the kind of its fault.
using Verdict = std::optional<Kind>;

// The rule of a settings record, which may occur once in the file.
struct SettingsRule {
  bool is_settings = false;
  Verdict fault;
};

// is_known() calls this with empty data, so a case must test the length before it reads a byte.
// The && chains and early returns below do that, and their order matters.
SettingsRule settings_rule(std::uint16_t type, std::span<const std::uint8_t> data) {
  const std::size_t n = data.size();
  const auto valid_if = [](bool fits) {
    return SettingsRule{true, fits ? Verdict{} : Verdict{Kind::InvalidRecord}};
  };
  switch (type) {
    case 0x000C:
    case 0x000D:
    case 0x000E:
    case 0x000F:  // CALCCOUNT .. REFMODE
    case 0x0011:
    case 0x0019:
    case 0x002A:
    case 0x002B:  // ITERATION .. PRINTGRIDLINES
    case 0x0040:
    case 0x0055:
    case 0x0056:
    case 0x005F:  // BACKUP .. SAVERECALC
    case 0x0081:
    case 0x0082:
    case 0x0083:
    case 0x0084:  // WSBOOL .. VCENTER
    case 0x008D:  // HIDEOBJ
      return valid_if(n == 2);
    case 0x0010:
    case 0x0026:
    case 0x0027:
    case 0x0028:
    case 0x0029:  // DELTA, margins
      return valid_if(n == 8);
    // A header or footer with text is refused rather than dropped, as the caller receives cells
    // and nothing else.
    case record::kHeader:
    case record::kFooter:
      return valid_if(n == 0);
    case record::kSelection:
      // The count at offset 7 gives the number of six-byte ranges: one range makes 9 + 6 = 15
      // bytes.
      return valid_if(n >= 9 && n == 9 + 6 * static_cast<std::size_t>(u16_at(data, 7)));
    case record::kDateMode:
      return valid_if(n == 2 && u16_at(data, 0) <= 1);
    case record::kWindow1:
    case record::kWindow2:
      return valid_if(n == 10);
    case record::kCodePage:
      if (n != 2) return valid_if(false);
      // A well-formed record that names another code page is a dialect fault, not a damaged
      // record; add_text() relies on Windows-1252.
      return {true, u16_at(data, 0) == kWindows1252 ? Verdict{} : Verdict{Kind::UnsupportedDialect}};
    case record::kWriteAccess:
      return valid_if(n == 112 && data[0] < 112);
    case record::kGuts:
      return valid_if(n == 8);
    case record::kCountry:
    case record::kDefaultRowHeight:
      return valid_if(n == 4);
    case record::kPalette:
      return valid_if(n >= 2 && n == 2 + 4 * static_cast<std::size_t>(u16_at(data, 0)));
    case record::kPageSetup:
      return valid_if(n == 34);
    case record::kGcw:
      return valid_if(n >= 2 && n == 2 + static_cast<std::size_t>(u16_at(data, 0)));
    case record::kDimensions: {
      // Row and column ends lie one past the last used, so an equal start and end pass as an empty
      // range. The extent of the cells themselves is measured in accept_cell().
      if (n != 10) return valid_if(false);
      const std::uint16_t first_row = u16_at(data, 0);
      const std::uint16_t row_end = u16_at(data, 2);
      const std::uint16_t first_column = u16_at(data, 4);
      const std::uint16_t column_end = u16_at(data, 6);
      if (column_end > 256) return {true, Kind::ResourceLimit};
      return valid_if(row_end >= first_row && column_end >= first_column);
    }
    default:
      return {};
  }
}

// True for every type the walk has a rule for, wherever it may stand.
bool is_known(std::uint16_t type) {
  switch (type) {
    case record::kEof:
    case record::kNumber:
    case record::kLabel:
    case record::kFont:
    case record::kFormat:
    case record::kXf:
    case record::kStyle:
      return true;
    default:
      // Just is_settings counts here; the fault that the empty data may cause is ignored.
      return settings_rule(type, {}).is_settings || is_forbidden(type);
  }
}

Kind forbidden_kind(std::uint16_t type) {
  if (type == 0x002F) return Kind::Encrypted;
  // A second BOF opens another substream: not a worksheet stream of its own.
  if (type == record::kBof) return Kind::UnsupportedDialect;
  return Kind::FormulaUnsupported;
}

// The running state of one walk over the records.
class Walk {
 public:
  // Keeps a view of the bytes, not a copy, so the buffer must outlive the walk.
  explicit Walk(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // nullopt when the record is acceptable at this point of the stream, else
  // the kind of its fault.
  Verdict accept(std::uint32_t ordinal, std::uint16_t type, std::size_t start,
                 std::span<const std::uint8_t> data) {
    const bool is_cell = type == record::kNumber || type == record::kLabel;
    // Comes before the order checks, so that a formula between or after cells is reported as such
    // and not as a misplaced record.
    if (is_forbidden(type)) return forbidden_kind(type);
    if (is_cell) {
      // Cells form one unbroken run: the first record of another kind closes it, and a later cell
      // is refused.
      if (cells_closed_) return Kind::InvalidRecord;
      cells_begun_ = true;
      return accept_cell(ordinal, type, start, data);
    }
    if (cells_begun_) {
      if (!may_follow_cells(type)) {
        // A type with a rule is merely in the wrong place here, while one without a rule would be
        // refused at any place.
        return is_known(type) ? Kind::InvalidRecord : Kind::UnsupportedRecord;
      }
      cells_closed_ = true;
    }
    switch (type) {
      case record::kEof:
        if (!data.empty()) return Kind::InvalidRecord;
        // With no data, EOF ends four bytes after its start, and that must be the end of the
        // stream. So no record reaches accept() after an accepted EOF.
        if (start + 4 != bytes_.size()) return Kind::TrailingData;
        seen_eof_ = true;
        return {};
      case record::kFont: {
        // Byte 6 holds the length of the name that fills the rest: a name of 5 bytes makes 12. The
        // first test keeps data[6] inside the record.
        if (data.size() < 7 || data.size() != 7 + static_cast<std::size_t>(data[6])) {
          return Kind::InvalidRecord;
        }
        if (fonts_ >= kMaxTableRecords) return Kind::ResourceLimit;
        ++fonts_;
        // The name is not kept; decoding it checks its encoding and counts it against the text
        // cap.
        return add_text(data.subspan(7));
      }
      case record::kFormat: {
        if (data.size() <= 2 || data.size() != 3 + static_cast<std::size_t>(data[2])) {
          return Kind::InvalidRecord;
        }
        if (formats_ >= kMaxTableRecords) return Kind::ResourceLimit;
        ++formats_;
        return add_text(data.subspan(3));
      }
      case record::kXf:
        if (data.size() != 12) return Kind::InvalidRecord;
        if (xfs_.size() >= kMaxTableRecords) return Kind::ResourceLimit;
        xfs_.push_back({data[4], data[5], start});
        return {};
      case record::kStyle:
        if (data.size() != 4) return Kind::InvalidRecord;
        // The low 12 bits name an XF record that must have been read already, so a style ahead of
        // its XF is refused.
        if ((u16_at(data, 0) & 0x0FFF) >= xfs_.size()) return Kind::InvalidStyle;
        return {};
      default:
        break;
    }
    const SettingsRule rule = settings_rule(type, data);
    if (!rule.is_settings) return Kind::UnsupportedRecord;
    if (rule.fault) return rule.fault;
    if (settings_seen_[type]) return Kind::DuplicateMetadata;
    settings_seen_[type] = true;
    return {};
  }

  // The checks that need the whole stream, once the walk reached its end.
  std::optional<Biff4Refusal> finish() const {
    if (!seen_eof_) return Biff4Refusal{Kind::MissingEof, bytes_.size(), std::nullopt};
    // Repeats the test made for cells, for a sheet that has none.
    if (!prerequisites_met()) return Biff4Refusal{Kind::MissingMetadata, bytes_.size(), std::nullopt};
    // Checked at the end because an XF record may come before the fonts and formats it names.
    for (const XfIndexes& xf : xfs_) {
      bool fits = true;
      if (fonts_ == 0) {
        fits = xf.font == 0;
      } else {
        // Font index 4 is never used; indexes above it are one higher than their font.
        const std::size_t font = xf.font > 4 ? xf.font - 1u : xf.font;
        // Index 5 is checked as font 4, counted from zero, and so needs five fonts.
        fits = xf.font != 4 && font < fonts_;
      }
      fits = fits && xf.format < formats_;
      if (!fits) return Biff4Refusal{Kind::InvalidStyle, xf.start, record::kXf};
    }
    return std::nullopt;
  }

  std::vector<LiteralCell> take_cells() { return std::move(cells_); }

 private:
  struct XfIndexes {
    std::uint8_t font;
    std::uint8_t format;
    std::size_t start;  // of the XF record, to point at it when it does not fit
  };

  // Needed before the first cell. Fonts are not required: finish() accepts a stream without them
  // if its XF records use font index 0.
  bool prerequisites_met() const {
    return settings_seen_[record::kCodePage] && settings_seen_[record::kDateMode] &&
           settings_seen_[record::kDimensions] && !xfs_.empty() && formats_ > 0;
  }

  // Decodes the text into last_text_ and counts it against the text cap.
  Verdict add_text(std::span<const std::uint8_t> raw) {
    std::optional<std::string> text = decode_windows_1252(raw);
    if (!text) return Kind::InvalidEncoding;
    decoded_text_ += text->size();
    last_text_ = std::move(*text);
    if (decoded_text_ > kMaxDecodedText) return Kind::ResourceLimit;
    return {};
  }

  Verdict accept_cell(std::uint32_t ordinal, std::uint16_t type, std::size_t start,
                      std::span<const std::uint8_t> data) {
    // Row, column and XF index take 6 bytes. A number adds 8 for its value, which makes 14; a
    // label adds 2 for its length, so 8 bytes stand before its text.
    if (type == record::kNumber ? data.size() != 14 : data.size() < 8) return Kind::InvalidRecord;
    if (!prerequisites_met()) return Kind::MissingMetadata;
    const std::uint32_t file_row = u16_at(data, 0);
    const std::uint32_t column = u16_at(data, 2);
    const std::uint16_t xf = u16_at(data, 4);
    // Must be tested before the position is computed: column 256 in file row 0 would fall on the
    // flag of column 0 in file row 1.
    if (column > kMaxColumn) return Kind::ResourceLimit;
    if (xf >= xfs_.size()) return Kind::InvalidStyle;
    if (cells_.size() >= kMaxCells) return Kind::ResourceLimit;
    // One flag per (file row, column), grown to the largest row seen: at most 2 MiB.
    const std::size_t position = file_row * std::size_t{256} + column;
    // File row 2, column 3 gives position 515, and the flags grow to 3 * 256 = 768; those already
    // set are kept.
    if (position >= used_positions_.size())
      used_positions_.resize((file_row + 1) * std::size_t{256}, false);
    if (used_positions_[position]) return Kind::DuplicateCell;
    used_positions_[position] = true;

    LiteralCell cell;
    if (type == record::kNumber) {
      const double value = f64_at(data, 6);
      if (!std::isfinite(value)) return Kind::NonFiniteNumber;
      cell.value = value;
    } else {
      const std::size_t length = u16_at(data, 6);
      if (data.size() != 8 + length) return Kind::InvalidRecord;
      if (const Verdict fault = add_text(data.subspan(8))) return fault;
      cell.value = std::move(last_text_);
    }
    largest_row_end_ = std::max<std::uint64_t>(largest_row_end_, file_row + 1u);
    largest_column_end_ = std::max<std::uint64_t>(largest_column_end_, column + 1u);
    if (largest_row_end_ * largest_column_end_ > kMaxExtent) return Kind::ResourceLimit;

    cell.record_ordinal = ordinal;
    cell.record_start = start;
    cell.record_end = start + 4 + data.size();
    cell.record_type = type;
    // Rows leave here counted from one, while columns stay counted from zero.
    cell.row = file_row + 1;
    cell.column = column;
    cell.xf_index = xf;
    cells_.push_back(std::move(cell));
    return {};
  }

  std::span<const std::uint8_t> bytes_;
  // One flag for each 16-bit value, so a record type can index it without a range check.
  std::vector<bool> settings_seen_ = std::vector<bool>(65536, false);
  std::vector<bool> used_positions_;
  std::vector<XfIndexes> xfs_;
  std::size_t fonts_ = 0;
  std::size_t formats_ = 0;
  std::uint64_t decoded_text_ = 0;
  std::string last_text_;
  std::uint64_t largest_row_end_ = 0;
  std::uint64_t largest_column_end_ = 0;
  bool cells_begun_ = false;
  bool cells_closed_ = false;
  bool seen_eof_ = false;
  std::vector<LiteralCell> cells_;
};

Biff4Refusal at(Kind kind, std::size_t offset, std::optional<std::uint16_t> record = std::nullopt) {
  return {kind, offset, record};
}

}  // namespace

std::string_view biff4_failure_kind_name(Biff4FailureKind kind) noexcept {
  switch (kind) {
    case Kind::ResourceLimit: return "ResourceLimit";
    case Kind::Truncated: return "Truncated";
    case Kind::InvalidRecord: return "InvalidRecord";
    case Kind::UnsupportedRecord: return "UnsupportedRecord";
    case Kind::UnsupportedDialect: return "UnsupportedDialect";
    case Kind::MissingMetadata: return "MissingMetadata";
    case Kind::DuplicateMetadata: return "DuplicateMetadata";
    case Kind::DuplicateCell: return "DuplicateCell";
    case Kind::InvalidStyle: return "InvalidStyle";
    case Kind::InvalidEncoding: return "InvalidEncoding";
    case Kind::NonFiniteNumber: return "NonFiniteNumber";
    case Kind::FormulaUnsupported: return "FormulaUnsupported";
    case Kind::Encrypted: return "Encrypted";
    case Kind::MissingEof: return "MissingEof";
    case Kind::TrailingData: return "TrailingData";
  }
  return "InvalidRecord";
}

Result<std::vector<LiteralCell>, Biff4Refusal> read_biff4_literal_cells(
    std::span<const std::uint8_t> bytes) {
  // An empty file holds not even the BOF record.
  if (bytes.empty()) return fail(at(Kind::Truncated, 0));
  Walk walk(bytes);
  std::size_t offset = 0;
  std::size_t records = 0;
  while (offset < bytes.size()) {
    if (bytes.size() - offset < 4) return fail(at(Kind::Truncated, offset));
    const std::uint16_t type = u16_at(bytes, offset);
    const std::size_t length = u16_at(bytes, offset + 2);
    // The right side cannot wrap, because the check above left at least 4 bytes; a record that
    // ends exactly with the stream passes.
    if (length > bytes.size() - offset - 4) return fail(at(Kind::Truncated, offset, type));
    if (records >= kMaxRecords) return fail(at(Kind::ResourceLimit, offset, type));
    const std::span<const std::uint8_t> data = bytes.subspan(offset + 4, length);
    // BOF has ordinal 0 and does not reach the walk, so the first record the walk sees has ordinal
    // 1.
    if (records == 0) {
      if (type != record::kBof) return fail(at(Kind::UnsupportedDialect, offset, type));
      if (length != 6) return fail(at(Kind::InvalidRecord, offset, type));
      if (u16_at(data, 0) != 0 || u16_at(data, 2) != kWorksheetStream) {
        return fail(at(Kind::UnsupportedDialect, offset, type));
      }
    } else if (const Verdict fault =
                   walk.accept(static_cast<std::uint32_t>(records), type, offset, data)) {
      // Bytes after the EOF record are at fault, not the record itself.
      if (*fault == Kind::TrailingData) return fail(at(*fault, offset + 4 + length));
      return fail(at(*fault, offset, type));
    }
    ++records;
    offset += 4 + length;
  }
  if (const std::optional<Biff4Refusal> refusal = walk.finish()) return fail(*refusal);
  return walk.take_cells();
}

Result<AlignmentProof, ProofRefusal> prove_raw_biff4_source(std::span<const std::uint8_t> bytes) {
  auto cells = read_biff4_literal_cells(bytes);
  // The fault kind and offset are dropped here: a read fault gives the same reason and row 0
  // whatever its cause.
  if (!cells) return fail(ProofRefusal{kUnsupportedLiteralSource, 0});
  return prove_legacy_alignment(*cells);
}

}  // namespace ledvik::import
