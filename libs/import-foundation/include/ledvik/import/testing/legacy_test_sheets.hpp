#pragma once
// Test helpers: literal cells built by hand, a small writer of bare BIFF4
// worksheet streams, and the sample ledger used across the legacy tests,
// also as a file with its proved population and a legacy sample packet
// drawn from it (for the programs that take such samples in too).

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/import/legacy/biff4_reader.hpp"
#include "ledvik/import/legacy/literal_cell.hpp"

namespace ledvik::import::testing {

inline LiteralCell text_cell(std::uint32_t row, std::uint32_t column, std::string text) {
  LiteralCell cell;
  cell.value = std::move(text);
  cell.row = row;
  cell.column = column;
  cell.record_type = 0x0204;
  return cell;
}

inline LiteralCell number_cell(std::uint32_t row, std::uint32_t column, double value) {
  LiteralCell cell;
  cell.value = value;
  cell.row = row;
  cell.column = column;
  cell.record_type = 0x0203;
  return cell;
}

// Writes records of a bare BIFF4 stream: type, length, data, little-endian.
class Biff4Writer {
 public:
  using Bytes = std::vector<std::uint8_t>;

  Biff4Writer& record(std::uint16_t type, const Bytes& data) {
    put16(out_, type);
    put16(out_, static_cast<std::uint16_t>(data.size()));
    out_.insert(out_.end(), data.begin(), data.end());
    return *this;
  }
  Biff4Writer& raw(const Bytes& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  Biff4Writer& bof(std::uint16_t version = 0, std::uint16_t stream = 0x0010) {
    return record(0x0409, words({version, stream, 0}));
  }
  Biff4Writer& code_page(std::uint16_t page = 1252) { return record(0x0042, words({page})); }
  Biff4Writer& date_mode(std::uint16_t mode = 0) { return record(0x0022, words({mode})); }
  Biff4Writer& dimensions(std::uint16_t first_row, std::uint16_t row_end,
                          std::uint16_t first_column, std::uint16_t column_end) {
    return record(0x0200, words({first_row, row_end, first_column, column_end, 0}));
  }
  Biff4Writer& font(std::string_view name) {
    Bytes data = words({200, 0, 0x7FFF});
    data.push_back(static_cast<std::uint8_t>(name.size()));
    data.insert(data.end(), name.begin(), name.end());
    return record(0x0231, data);
  }
  Biff4Writer& format(std::string_view text) {
    Bytes data = words({0});
    data.push_back(static_cast<std::uint8_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    return record(0x041E, data);
  }
  // An XF record naming its font index (byte 4) and format index (byte 5).
  Biff4Writer& xf(std::uint8_t font_index = 0, std::uint8_t format_index = 0) {
    Bytes data(12, 0);
    data[4] = font_index;
    data[5] = format_index;
    return record(0x0443, data);
  }
  // Rows are the file's 0-based rows.
  Biff4Writer& number(std::uint16_t row, std::uint16_t column, double value, std::uint16_t xf = 0) {
    Bytes data = words({row, column, xf});
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return record(0x0203, data);
  }
  // The label's bytes are written as given (code page 1252).
  Biff4Writer& label(std::uint16_t row, std::uint16_t column, std::string_view bytes,
                     std::uint16_t xf = 0) {
    Bytes data = words({row, column, xf, static_cast<std::uint16_t>(bytes.size())});
    data.insert(data.end(), bytes.begin(), bytes.end());
    return record(0x0204, data);
  }
  Biff4Writer& eof() { return record(0x000A, {}); }

  // BOF and the settings and tables every cell needs.
  Biff4Writer& prologue() {
    return bof()
        .code_page()
        .date_mode()
        .dimensions(0, 100, 0, 10)
        .font("Arial")
        .format("General")
        .xf();
  }
  // The cells, each as a number or label record (sheet rows written 0-based).
  Biff4Writer& cells(const std::vector<LiteralCell>& cells) {
    for (const LiteralCell& c : cells) {
      const auto row = static_cast<std::uint16_t>(c.row - 1);
      const auto column = static_cast<std::uint16_t>(c.column);
      if (c.is_text()) {
        label(row, column, c.text_value());
      } else {
        number(row, column, c.number_value());
      }
    }
    return *this;
  }

  // Marks the offset at which the next record starts, to point at it later.
  Biff4Writer& mark() {
    marked_ = out_.size();
    return *this;
  }
  [[nodiscard]] std::optional<std::size_t> marked() const { return marked_; }

  [[nodiscard]] const Bytes& bytes() const { return out_; }

  static Bytes words(std::initializer_list<std::uint16_t> values) {
    Bytes data;
    for (std::uint16_t v : values) put16(data, v);
    return data;
  }

 private:
  static void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  Bytes out_;
  std::optional<std::size_t> marked_;
};

// A whole sheet: prologue, the cells, EOF.
inline std::vector<std::uint8_t> biff4_sheet(const std::vector<LiteralCell>& cells) {
  Biff4Writer writer;
  writer.prologue().cells(cells).eof();
  return writer.bytes();
}

// A compact way to write a sheet: rows numbered from 1 in order, each a list
// of (column, text or number). An empty row has no cells at all.
struct At {
  std::uint32_t column;
  std::variant<std::string, double> value;
};
using RowSpec = std::vector<At>;

inline std::vector<LiteralCell> sheet(const std::vector<RowSpec>& rows) {
  std::vector<LiteralCell> cells;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto row = static_cast<std::uint32_t>(i + 1);
    for (const At& at : rows[i]) {
      if (const auto* text = std::get_if<std::string>(&at.value)) {
        cells.push_back(text_cell(row, at.column, *text));
      } else {
        cells.push_back(number_cell(row, at.column, std::get<double>(at.value)));
      }
    }
  }
  return cells;
}

// The rows of a ledger laid out like the sample: headings in columns 0 to 5,
// the numbers one column to the right (debit 4, credit 5, running balance 6).
namespace rows {
using Side = std::optional<double>;

inline RowSpec page_control(int page, int pages) {
  return {{0, "Ledger Accounts"},
          {5, "Page " + std::to_string(page) + " of " + std::to_string(pages)}};
}
inline RowSpec header() {
  return {{0, "Date"},  {1, "Reference"}, {2, "Description"},
          {3, "Debit"}, {4, "Credit"},    {5, "Balance"}};
}
inline RowSpec account_type(std::string name) {
  return {{0, "Account Type :"}, {1, std::move(name)}};
}
inline RowSpec opening(std::string label, Side debit, Side credit = std::nullopt) {
  RowSpec row = {{0, std::move(label)}, {3, "Opening Balance"}};
  if (debit) row.push_back({4, *debit});
  if (credit) row.push_back({5, *credit});
  return row;
}
inline RowSpec posting(std::string date, std::string reference, std::string description, Side debit,
                       Side credit, double running) {
  RowSpec row = {{0, std::move(date)}, {1, std::move(reference)}, {2, std::move(description)}};
  if (debit) row.push_back({4, *debit});
  if (credit) row.push_back({5, *credit});
  row.push_back({6, running});
  return row;
}
inline RowSpec closing(Side debit, Side credit = std::nullopt) {
  RowSpec row = {{3, "Closing Balance"}};
  if (debit) row.push_back({4, *debit});
  if (credit) row.push_back({5, *credit});
  return row;
}
inline RowSpec footer(std::string stamp = "03/07/2019 14:05") {
  return {{0, "Printed by Ledgerline"}, {2, std::move(stamp)}};
}
inline RowSpec blank() { return {{0, ""}}; }
inline RowSpec gap() { return {}; }
inline RowSpec with(RowSpec row, At extra) {
  row.push_back(std::move(extra));
  return row;
}
}  // namespace rows

// The one-account, one-page ledger whose headings stand one column left of
// their numbers (columns A to G are 0 to 6).
inline std::vector<LiteralCell> sample_ledger_cells() {
  return {
      text_cell(1, 0, "Ledger Accounts"),
      text_cell(1, 5, "Page 1 of 1"),
      text_cell(2, 0, "Date"),
      text_cell(2, 1, "Reference"),
      text_cell(2, 2, "Description"),
      text_cell(2, 3, "Debit"),
      text_cell(2, 4, "Credit"),
      text_cell(2, 5, "Balance"),
      text_cell(3, 0, "Account Type :"),
      text_cell(3, 1, "Assets"),
      text_cell(4, 0, "1000 (Bank)"),
      text_cell(4, 3, "Opening Balance"),
      number_cell(4, 4, 100),
      text_cell(5, 0, "01/03/2024"),
      text_cell(5, 1, "INV1"),
      text_cell(5, 2, "Sale"),
      number_cell(5, 4, 50),
      number_cell(5, 6, 150),
      text_cell(6, 0, "15/03/2024"),
      text_cell(6, 1, "PAY1"),
      text_cell(6, 2, "Payment"),
      number_cell(6, 5, 30),
      number_cell(6, 6, 120),
      text_cell(7, 3, "Closing Balance"),
      number_cell(7, 4, 120),
  };
}

// Rows 5 (debit 50) and 6 (credit 30) of account 1000 (Bank), in the file at
// `path` (its folder made when missing).
struct LegacyLedgerFile {
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes = biff4_sheet(sample_ledger_cells());
  core::LegacyPopulation population;

  explicit LegacyLedgerFile(std::filesystem::path where) : path(std::move(where)) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    population.version = 1;
    population.source_path = path.string();
    population.source_identity.native_fingerprint = core::native_source_fingerprint(bytes);
    population.source_identity.source_digest.hex = core::source_sha256_hex(bytes).value();
    population.proof = prove_raw_biff4_source(bytes).value();
  }

  [[nodiscard]] json::Value population_value() const { return core::legacy_population_to_value(population); }

  [[nodiscard]] json::Value item(std::size_t posting_index, bool selected, std::string amount) const {
    const core::BlockProof& block = population.proof.blocks.at(0);
    const core::PostingProof& posting = block.postings.at(posting_index);
    core::LegacyOccurrence occurrence{1, population.source_identity.native_fingerprint, block.account_code,
                                      block.account_name, block.opening_row, block.closing_row,
                                      block.displayed_running_orientation, posting};
    const std::string& fingerprint = population.source_identity.native_fingerprint.hex;
    json::Object source{{"workbookFingerprint", fingerprint},
                        {"worksheetName", "Legacy worksheet"},
                        {"rowNumber", json::Value(std::uint64_t{posting.row})},
                        {"sourceRowId", fingerprint + ":Legacy worksheet:" + std::to_string(posting.row)}};
    json::Object item{{"selectedItemId", "S" + std::to_string(posting_index + 1)},
                      {"populationItemId", "P" + std::to_string(posting.row)},
                      {"amount", std::move(amount)},
                      {"transactionDate", posting.date},
                      {"account", block.account_code},
                      {"reference", posting.reference},
                      {"description", posting.description},
                      {"source", std::move(source)},
                      {"sourceLegacyOccurrence", core::legacy_occurrence_to_value(occurrence)}};
    if (selected) item.emplace("underlyingLineCount", json::Value(std::uint64_t{1}));
    return json::Value(std::move(item));
  }

  // A debits packet selecting the debit posting, or a credits packet
  // selecting the credit posting.
  [[nodiscard]] json::Value packet(bool credits = false) const {
    const std::size_t index = credits ? 1 : 0;
    json::Object workbook{{"legacyAlignmentPopulation", population_value()},
                          {"selectedItems", json::Array{item(index, true, credits ? "30" : "50")}},
                          {"underlyingLines", json::Array{item(index, false, credits ? "-30" : "50.00")}}};
    json::Object side{{"side", credits ? "Credits" : "Debits"}, {"workbook", std::move(workbook)}};
    return json::Value(json::Object{{"schema", "ledvik.auditSample.v3-legacy-alignment"},
                                    {"legacyAlignmentPopulation", population_value()},
                                    {"accountCodes", json::Array{"1000"}},
                                    {"sides", json::Array{json::Value(std::move(side))}}});
  }
};

}  // namespace ledvik::import::testing
