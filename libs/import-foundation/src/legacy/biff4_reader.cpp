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
constexpr std::uint64_t kMaxExtent = 8'000'000;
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

// The length rule of a settings record, which may occur once in the file;
// nullopt when the type is not a settings record.
std::optional<bool> settings_record_fits(std::uint16_t type, std::span<const std::uint8_t> data) {
  const std::size_t n = data.size();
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
      return n == 2;
    case 0x0010:
    case 0x0026:
    case 0x0027:
    case 0x0028:
    case 0x0029:  // DELTA, margins
      return n == 8;
    case record::kHeader:
    case record::kFooter:
      return n == 0;
    case record::kSelection:
      return n >= 9 && n == 9 + 6 * static_cast<std::size_t>(u16_at(data, 7));
    case record::kDateMode:
      return n == 2 && u16_at(data, 0) <= 1;
    case record::kWindow1:
    case record::kWindow2:
      return n == 10;
    case record::kCodePage:
      return n == 2 && u16_at(data, 0) == kWindows1252;
    case record::kWriteAccess:
      return n == 112 && data[0] < 112;
    case record::kGuts:
      return n == 8;
    case record::kCountry:
    case record::kDefaultRowHeight:
      return n == 4;
    case record::kPalette:
      return n >= 2 && n == 2 + 4 * static_cast<std::size_t>(u16_at(data, 0));
    case record::kPageSetup:
      return n == 34;
    case record::kGcw:
      return n >= 2 && n == 2 + static_cast<std::size_t>(u16_at(data, 0));
    case record::kDimensions: {
      if (n != 10) return false;
      const std::uint16_t first_row = u16_at(data, 0);
      const std::uint16_t row_end = u16_at(data, 2);
      const std::uint16_t first_column = u16_at(data, 4);
      const std::uint16_t column_end = u16_at(data, 6);
      return column_end <= 256 && row_end >= first_row && column_end >= first_column;
    }
    default:
      return std::nullopt;
  }
}

// The running state of one walk over the records.
class Walk {
 public:
  explicit Walk(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // True when the record is acceptable at this point of the stream.
  bool accept(std::uint32_t ordinal, std::uint16_t type, std::size_t start,
              std::span<const std::uint8_t> data) {
    const bool is_cell = type == record::kNumber || type == record::kLabel;
    if (is_forbidden(type)) return false;
    if (is_cell) {
      if (cells_closed_) return false;
      cells_begun_ = true;
      return accept_cell(ordinal, type, start, data);
    }
    if (cells_begun_) {
      if (!may_follow_cells(type)) return false;
      cells_closed_ = true;
    }
    switch (type) {
      case record::kEof:
        if (!data.empty() || start + 4 != bytes_.size()) return false;
        seen_eof_ = true;
        return true;
      case record::kFont: {
        if (data.size() < 7 || data.size() != 7 + static_cast<std::size_t>(data[6])) return false;
        if (fonts_ >= kMaxTableRecords) return false;
        ++fonts_;
        return add_text(data.subspan(7));
      }
      case record::kFormat: {
        if (data.size() <= 2 || data.size() != 3 + static_cast<std::size_t>(data[2])) return false;
        if (formats_ >= kMaxTableRecords) return false;
        ++formats_;
        return add_text(data.subspan(3));
      }
      case record::kXf:
        if (data.size() != 12 || xf_indexes_.size() >= kMaxTableRecords) return false;
        xf_indexes_.push_back({data[4], data[5]});
        return true;
      case record::kStyle:
        return data.size() == 4 && (u16_at(data, 0) & 0x0FFF) < xf_indexes_.size();
      default:
        break;
    }
    const std::optional<bool> fits = settings_record_fits(type, data);
    if (!fits || !*fits) return false;
    if (settings_seen_[type]) return false;
    settings_seen_[type] = true;
    return true;
  }

  // The checks that need the whole stream.
  bool finish() const {
    if (!seen_eof_ || !prerequisites_met()) return false;
    for (const XfIndexes& xf : xf_indexes_) {
      if (fonts_ == 0) {
        if (xf.font != 0) return false;
      } else {
        // Font index 4 is never used; indexes above it are one higher than their font.
        if (xf.font == 4) return false;
        const std::size_t font = xf.font > 4 ? xf.font - 1u : xf.font;
        if (font >= fonts_) return false;
      }
      if (xf.format >= formats_) return false;
    }
    return true;
  }

  std::vector<LiteralCell> take_cells() { return std::move(cells_); }

 private:
  struct XfIndexes {
    std::uint8_t font;
    std::uint8_t format;
  };

  bool prerequisites_met() const {
    return settings_seen_[record::kCodePage] && settings_seen_[record::kDateMode] &&
           settings_seen_[record::kDimensions] && !xf_indexes_.empty() && formats_ > 0;
  }

  bool add_text(std::span<const std::uint8_t> raw) {
    std::optional<std::string> text = decode_windows_1252(raw);
    if (!text) return false;
    decoded_text_ += text->size();
    last_text_ = std::move(*text);
    return decoded_text_ <= kMaxDecodedText;
  }

  bool accept_cell(std::uint32_t ordinal, std::uint16_t type, std::size_t start,
                   std::span<const std::uint8_t> data) {
    if (type == record::kNumber ? data.size() != 14 : data.size() < 8) return false;
    if (!prerequisites_met()) return false;
    const std::uint32_t file_row = u16_at(data, 0);
    const std::uint32_t column = u16_at(data, 2);
    const std::uint16_t xf = u16_at(data, 4);
    if (column > kMaxColumn || xf >= xf_indexes_.size() || cells_.size() >= kMaxCells) {
      return false;
    }
    // One flag per (file row, column), grown to the largest row seen: at most 2 MiB.
    const std::size_t position = file_row * std::size_t{256} + column;
    if (position >= used_positions_.size())
      used_positions_.resize((file_row + 1) * std::size_t{256}, false);
    if (used_positions_[position]) return false;
    used_positions_[position] = true;

    LiteralCell cell;
    if (type == record::kNumber) {
      const double value = f64_at(data, 6);
      if (!std::isfinite(value)) return false;
      cell.value = value;
    } else {
      const std::size_t length = u16_at(data, 6);
      if (data.size() != 8 + length) return false;
      if (!add_text(data.subspan(8))) return false;
      cell.value = std::move(last_text_);
    }
    largest_row_end_ = std::max<std::uint64_t>(largest_row_end_, file_row + 1u);
    largest_column_end_ = std::max<std::uint64_t>(largest_column_end_, column + 1u);
    if (largest_row_end_ * largest_column_end_ > kMaxExtent) return false;

    cell.record_ordinal = ordinal;
    cell.record_start = start;
    cell.record_end = start + 4 + data.size();
    cell.record_type = type;
    cell.row = file_row + 1;
    cell.column = column;
    cell.xf_index = xf;
    cells_.push_back(std::move(cell));
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::vector<bool> settings_seen_ = std::vector<bool>(65536, false);
  std::vector<bool> used_positions_;
  std::vector<XfIndexes> xf_indexes_;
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

ProofRefusal unsupported() { return {kUnsupportedLiteralSource, 0}; }

}  // namespace

Result<std::vector<LiteralCell>, ProofRefusal> read_biff4_literal_cells(
    std::span<const std::uint8_t> bytes) {
  Walk walk(bytes);
  std::size_t offset = 0;
  std::size_t records = 0;
  while (offset < bytes.size()) {
    if (bytes.size() - offset < 4 || records >= kMaxRecords) return fail(unsupported());
    const std::uint16_t type = u16_at(bytes, offset);
    const std::size_t length = u16_at(bytes, offset + 2);
    if (length > bytes.size() - offset - 4) return fail(unsupported());
    const std::span<const std::uint8_t> data = bytes.subspan(offset + 4, length);
    if (records == 0) {
      const bool worksheet_bof = type == record::kBof && length == 6 && u16_at(data, 0) == 0 &&
                                 u16_at(data, 2) == kWorksheetStream;
      if (!worksheet_bof) return fail(unsupported());
    } else if (!walk.accept(static_cast<std::uint32_t>(records), type, offset, data)) {
      return fail(unsupported());
    }
    ++records;
    offset += 4 + length;
  }
  if (!walk.finish()) return fail(unsupported());
  return walk.take_cells();
}

Result<AlignmentProof, ProofRefusal> prove_raw_biff4_source(std::span<const std::uint8_t> bytes) {
  LEDVIK_TRY(std::vector<LiteralCell> cells, read_biff4_literal_cells(bytes));
  return prove_legacy_alignment(cells);
}

}  // namespace ledvik::import
