#include "ledvik/import/sniff/container_sniff.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_set>

#include "compound/compound_file.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"
#include "sniff/common_cell.hpp"
#include "sniff/coordinate_set.hpp"
#include "sniff/deferred_sink.hpp"
#include "sniff/package_walk.hpp"
#include "xml/pull_scanner.hpp"

namespace ledvik::import {

namespace sniff {

namespace {

constexpr std::size_t kMaxWorksheets = 256;
constexpr std::uint32_t kMaxMergedRanges = 400'000;

std::string lowered(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_worksheet_name(std::string_view lower) {
  return lower.size() >= 14 && lower.starts_with("xl/worksheets/") && lower.ends_with(".xml");
}

// Reads one zip entry under the expansion budget. It counts what it delivers
// and stops one byte past the budget.
class BudgetedEntry final : public xml::ByteSource {
 public:
  BudgetedEntry(platform::ZipEntryReader& reader, std::uint64_t budget) : reader_(reader), budget_(budget) {}

  std::ptrdiff_t pull(char* buffer, std::size_t capacity) override {
    if (failed_ || over_) return -1;
    std::uint64_t allowed = budget_ + 1 - read_;
    if (allowed == 0) {
      over_ = true;
      return -1;
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, allowed));
    auto got = reader_.read(buffer, want);
    if (!got) {
      failed_ = true;
      return -1;
    }
    read_ += *got;
    if (read_ > budget_) {
      over_ = true;
      return -1;
    }
    return static_cast<std::ptrdiff_t>(*got);
  }

  // Reads what is left, so that a read failure or an overrun is known.
  void drain() {
    char scratch[1 << 14];
    while (!failed_ && !over_) {
      if (pull(scratch, sizeof scratch) <= 0) break;
    }
  }

  // The refusal the read itself causes, if any.
  [[nodiscard]] std::optional<WorkbookRefusal> read_refusal() const {
    if (failed_) return WorkbookRefusal::malformed;
    if (over_) return WorkbookRefusal::resource_limit;
    return std::nullopt;
  }
  [[nodiscard]] std::uint64_t bytes_read() const noexcept { return read_; }

 private:
  platform::ZipEntryReader& reader_;
  std::uint64_t budget_;
  std::uint64_t read_ = 0;
  bool failed_ = false;
  bool over_ = false;
};

// A worksheet entry inflated on a second thread while the scan reads it: the
// inflater fills a few large chunks ahead of the scanner. Counting and the
// budget are as for BudgetedEntry; the inflater stops one byte past it.
class PipelinedEntry final : public xml::ByteSource {
 public:
  PipelinedEntry(platform::ZipEntryReader& reader, std::uint64_t budget)
      : reader_(reader), budget_(budget), alone_(reader, budget) {
    for (auto& chunk : chunks_) chunk.data.resize(kChunk);
    try {
      inflater_ = std::thread([this] { inflate(); });
    } catch (const std::system_error&) {
      // No second thread: the entry is read on this one, as any other.
      threaded_ = false;
      for (auto& chunk : chunks_) chunk.data = std::vector<char>();
    }
  }
  PipelinedEntry(const PipelinedEntry&) = delete;
  PipelinedEntry& operator=(const PipelinedEntry&) = delete;
  ~PipelinedEntry() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (threaded_) inflater_.join();
  }

  std::ptrdiff_t pull(char* buffer, std::size_t capacity) override {
    if (!threaded_) return alone_.pull(buffer, capacity);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return filled_ > 0 || finished_; });
    if (filled_ == 0) return failed_ || over_ ? -1 : 0;
    Chunk& chunk = chunks_[consume_ % kChunks];
    lock.unlock();
    std::size_t n = std::min(capacity, chunk.size - chunk.offset);
    std::memcpy(buffer, chunk.data.data() + chunk.offset, n);
    chunk.offset += n;
    if (chunk.offset == chunk.size) {
      lock.lock();
      ++consume_;
      --filled_;
      lock.unlock();
      changed_.notify_all();
    }
    return static_cast<std::ptrdiff_t>(n);
  }

  void drain() {
    char scratch[1 << 14];
    while (pull(scratch, sizeof scratch) > 0) {
    }
  }
  [[nodiscard]] std::optional<WorkbookRefusal> read_refusal() {
    if (!threaded_) return alone_.read_refusal();
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return WorkbookRefusal::malformed;
    if (over_) return WorkbookRefusal::resource_limit;
    return std::nullopt;
  }
  [[nodiscard]] std::uint64_t bytes_read() {
    if (!threaded_) return alone_.bytes_read();
    std::lock_guard<std::mutex> lock(mutex_);
    return read_;
  }

 private:
  static constexpr std::size_t kChunks = 4;
  static constexpr std::size_t kChunk = 1 << 20;
  struct Chunk {
    std::vector<char> data;
    std::size_t size = 0;
    std::size_t offset = 0;
  };

  void inflate() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return filled_ < kChunks || stop_; });
      if (stop_) return;
      Chunk& chunk = chunks_[produce_ % kChunks];
      std::uint64_t allowed = budget_ + 1 - read_;
      lock.unlock();
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, allowed));
      std::size_t got = 0;
      bool failed = false;
      while (got < want) {
        auto part = reader_.read(chunk.data.data() + got, want - got);
        if (!part) {
          failed = true;
          break;
        }
        if (*part == 0) break;
        got += *part;
      }
      lock.lock();
      read_ += got;
      bool over = read_ > budget_;
      if (got > 0 && !over) {
        chunk.size = got;
        chunk.offset = 0;
        ++produce_;
        ++filled_;
      }
      bool done = failed || over || got < want || want == 0;
      if (failed) failed_ = true;
      if (over) over_ = true;
      if (done) finished_ = true;
      lock.unlock();
      changed_.notify_all();
      if (done) return;
    }
  }

  platform::ZipEntryReader& reader_;
  std::uint64_t budget_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Chunk chunks_[kChunks];
  std::size_t produce_ = 0;
  std::size_t consume_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t read_ = 0;
  bool failed_ = false;
  bool over_ = false;
  bool finished_ = false;
  bool stop_ = false;
  BudgetedEntry alone_;
  bool threaded_ = true;
  std::thread inflater_;
};

// One kept entry read ahead of the walk on a thread of its own, from an
// archive of its own over the same bytes, and handed to the visitor's
// `early`. Only an entry read whole, within its stated size and with its
// check sum right, is handed over; the walk still judges it in its turn.
class EarlyEntry {
 public:
  // Entries stating more than this are read in their turn only.
  static constexpr std::uint64_t kMaxEarlyBytes = 64ULL << 20;

  EarlyEntry(std::span<const std::uint8_t> bytes, std::size_t index, std::string name, std::uint64_t declared,
             PackageVisitor& visitor)
      : index_(index) {
    try {
      reader_ = std::thread([this, bytes, name = std::move(name), declared, &visitor] {
        // Whatever goes wrong here leaves the entry to be read in its turn.
        try {
          if (read(bytes, declared)) visitor.early(name, bytes_);
        } catch (...) {
          read_ = false;
        }
      });
    } catch (const std::system_error&) {
      read_ = false;
    }
  }
  EarlyEntry(const EarlyEntry&) = delete;
  EarlyEntry& operator=(const EarlyEntry&) = delete;
  ~EarlyEntry() {
    if (reader_.joinable()) reader_.join();
  }

  [[nodiscard]] std::size_t index() const noexcept { return index_; }
  // The bytes read ahead, once the visitor has had them, when they are
  // exactly `size` bytes long; nothing otherwise.
  std::optional<std::string> take(std::uint64_t size) {
    if (reader_.joinable()) reader_.join();
    if (!read_ || bytes_.size() != size) return std::nullopt;
    read_ = false;
    return std::move(bytes_);
  }

 private:
  bool read(std::span<const std::uint8_t> bytes, std::uint64_t declared) {
    read_ = false;
    if (declared > kMaxEarlyBytes) return false;
    auto archive = platform::ZipArchive::open(bytes);
    if (!archive) return false;
    auto reader = archive->open_entry(index_);
    if (!reader) return false;
    // Room for the stated size is set aside but filled only as bytes come,
    // so a size stated falsely high costs no memory.
    bytes_.reserve(static_cast<std::size_t>(declared));
    char piece[1 << 16];
    for (;;) {
      auto part = reader->read(piece, sizeof piece);
      if (!part) return false;
      if (*part == 0) break;
      if (*part > declared - bytes_.size()) return false;  // longer than stated
      bytes_.append(piece, *part);
    }
    if (bytes_.size() != declared) return false;
    read_ = true;
    return true;
  }

  std::size_t index_;
  std::string bytes_;
  bool read_ = false;
  std::thread reader_;
};

// Elements of the cell grammar that the reader captures.
enum class Capture : std::uint8_t { none, value, formula, inline_text, header_footer };

const xml::Attribute* find_attribute(std::span<const xml::Attribute> attributes, std::string_view name) {
  for (const xml::Attribute& attribute : attributes) {
    if (xml::same_name(attribute.name, name)) return &attribute;
  }
  return nullptr;
}

class WorksheetScan {
 public:
  WorksheetScan(const SourceLimits& limits, WorksheetSink* sink, bool fast = true)
      : limits_(limits), sink_(sink), fast_(fast) {}

  std::optional<WorkbookRefusal> run(xml::ByteSource& source, std::size_t chunk_size = 1 << 18) {
    xml::PullScanner scanner(source, chunk_size);
    for (;;) {
      // Between cells, a cell of a common shape is taken straight from the
      // scanner's bytes; the general scan reads everything else.
      if (fast_ && !in_cell_ && capture_ == Capture::none) {
        std::string_view pending = scanner.pending();
        if (pending.size() > 2 && pending[1] == 'c' && pending[0] == '<' && take_common_cell(pending, common_)) {
          if (auto refusal = take(common_)) return settle(scanner, *refusal);
          scanner.skip(common_.length);
          ++fast_cells_;
          continue;
        }
      }
      xml::Event event = scanner.next();
      switch (event) {
        case xml::Event::start_tag:
        case xml::Event::empty_tag: {
          if (auto refusal = start(scanner, event == xml::Event::empty_tag)) return settle(scanner, *refusal);
          break;
        }
        case xml::Event::end_tag:
          if (sink_ != nullptr) end(scanner.local_name());
          break;
        case xml::Event::text:
          if (sink_ != nullptr && capture_ != Capture::none && rich_phonetic_depth_ == 0) {
            std::string* target = capture_target();
            if (target != nullptr) {
              if (scanner.text_has_reference()) {
                xml::append_decoded(scanner.text(), *target);
              } else {
                target->append(scanner.text());
              }
            }
          }
          break;
        case xml::Event::doctype:
          return WorkbookRefusal::unsupported;
        case xml::Event::end_of_document:
          return std::nullopt;
        case xml::Event::malformed:
        case xml::Event::source_failed:
          return WorkbookRefusal::malformed;
      }
    }
  }

  // Past the row limit, the highest row number of the whole sheet, or 0
  // when the rest of the sheet could not be counted.
  [[nodiscard]] bool over_rows() const noexcept { return over_rows_; }
  [[nodiscard]] std::uint32_t last_row() const noexcept { return last_row_; }

 private:
  // A refusal over the row limit reads on through the sheet, keeping only
  // its row numbers, so that the refusal can say how far the sheet runs; the
  // entry is inflated to its end before it is judged in any case. Anything
  // else is refused at once.
  std::optional<WorkbookRefusal> settle(xml::PullScanner& scanner, WorkbookRefusal refusal) {
    if (refusal != WorkbookRefusal::resource_limit || over_sheet_cells_ || highest_row_ <= limits_.max_rows) {
      return refusal;
    }
    over_rows_ = true;
    std::uint32_t highest = highest_row_;
    std::uint32_t row = current_row_;
    for (;;) {
      xml::Event event = scanner.next();
      if (event == xml::Event::end_of_document) break;
      if (event != xml::Event::start_tag && event != xml::Event::empty_tag) {
        if (event == xml::Event::text || event == xml::Event::end_tag) continue;
        return refusal;  // the rest cannot be counted
      }
      std::string_view local = scanner.local_name();
      if (xml::is_name(local, "row")) {
        if (const auto* r = scanner.find_attribute("r")) {
          if (r->has_reference || !parse_row_number(r->raw_value, row)) return refusal;
        } else {
          if (row == UINT32_MAX) return refusal;
          ++row;
        }
      } else if (xml::is_name(local, "c")) {
        if (const auto* r = scanner.find_attribute("r")) {
          std::uint32_t cell_row = 0;
          std::uint32_t column = 0;
          if (r->has_reference || !parse_cell_reference(r->raw_value, cell_row, column)) return refusal;
          row = std::max(row, cell_row);
        }
      } else {
        continue;
      }
      highest = std::max(highest, row);
    }
    last_row_ = highest;
    return refusal;
  }

  std::optional<WorkbookRefusal> limit_test() const {
    if (highest_row_ > limits_.max_rows || highest_column_ > limits_.max_columns ||
        static_cast<std::uint64_t>(highest_row_) * highest_column_ > limits_.max_grid_cells) {
      return WorkbookRefusal::resource_limit;
    }
    return std::nullopt;
  }

  std::string* capture_target() {
    switch (capture_) {
      case Capture::value: return &value_;
      case Capture::formula: return &formula_;
      case Capture::inline_text: return &inline_;
      case Capture::header_footer: return &header_footer_;
      case Capture::none: return nullptr;
    }
    return nullptr;
  }

  std::optional<WorkbookRefusal> start(const xml::PullScanner& scanner, bool empty) {
    std::string_view local = scanner.local_name();
    if (xml::is_name(local, "mergeCell")) {
      if (++merged_ > kMaxMergedRanges) return WorkbookRefusal::resource_limit;
      if (sink_ != nullptr) {
        if (const auto* ref = scanner.find_attribute("ref")) sink_->merge(decoded(*ref));
      }
      return std::nullopt;
    }
    if (xml::is_name(local, "row")) {
      std::uint32_t row = current_row_ + 1;
      if (const auto* r = scanner.find_attribute("r")) {
        if (r->has_reference || !parse_row_number(r->raw_value, row)) return WorkbookRefusal::malformed;
      } else if (current_row_ == UINT32_MAX) {
        return WorkbookRefusal::malformed;
      }
      current_row_ = row;
      running_column_ = 0;
      highest_row_ = std::max(highest_row_, row);
      if (auto refusal = limit_test()) return refusal;
      if (sink_ != nullptr) {
        const auto* hidden = scanner.find_attribute("hidden");
        sink_->row(row, hidden != nullptr ? hidden->raw_value : std::string_view());
      }
      return std::nullopt;
    }
    if (xml::is_name(local, "c")) return start_cell(scanner.attributes(), empty);
    if (sink_ == nullptr) return std::nullopt;
    if (in_cell_) {
      if (xml::is_name(local, "v")) {
        capture_ = Capture::value;
        value_.clear();
        has_value_ = true;
      } else if (xml::is_name(local, "f")) {
        capture_ = Capture::formula;
        has_formula_ = true;
        formula_.clear();
        formula_type_ = attribute(scanner, "t");
        formula_index_ = attribute(scanner, "si");
        formula_ref_ = attribute(scanner, "ref");
      } else if (xml::is_name(local, "is")) {
        in_inline_ = true;
        inline_string_ = true;
        inline_.clear();
      } else if (xml::is_name(local, "t") && in_inline_) {
        capture_ = Capture::inline_text;
      } else if (xml::is_name(local, "rPh")) {
        if (!empty) ++rich_phonetic_depth_;
      }
      if (empty) end(local);
      return std::nullopt;
    }
    if (xml::is_name(local, "dimension")) {
      if (const auto* ref = scanner.find_attribute("ref")) sink_->dimension(decoded(*ref));
      return std::nullopt;
    }
    if (xml::is_name(local, "col")) {
      const auto* hidden = scanner.find_attribute("hidden");
      sink_->column_span(attribute(scanner, "min"), attribute(scanner, "max"),
                         hidden != nullptr ? hidden->raw_value : std::string_view());
      return std::nullopt;
    }
    if (xml::is_name(local, "oddHeader") || xml::is_name(local, "oddFooter") || xml::is_name(local, "evenHeader") || xml::is_name(local, "evenFooter") ||
        xml::is_name(local, "firstHeader") || xml::is_name(local, "firstFooter")) {
      header_footer_.clear();
      header_footer_element_ = local;
      capture_ = Capture::header_footer;
      if (empty) end(local);
    }
    return std::nullopt;
  }

  // A c element's start: its coordinates are checked and, with a sink, its
  // capture begins.
  std::optional<WorkbookRefusal> start_cell(std::span<const xml::Attribute> attributes, bool empty) {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    if (auto refusal = place_cell(attributes, row, column)) return refusal;
    if (sink_ != nullptr) begin_cell(attributes, row, column, empty);
    return std::nullopt;
  }

  // Checks a cell's coordinates against the row, the limits and the cells
  // before it.
  std::optional<WorkbookRefusal> place_cell(std::span<const xml::Attribute> attributes, std::uint32_t& row,
                                            std::uint32_t& column) {
    row = current_row_;
    column = 0;
    if (const auto* r = find_attribute(attributes, "r")) {
      if (r->has_reference || !parse_cell_reference(r->raw_value, row, column)) return WorkbookRefusal::malformed;
      if (row != current_row_) return WorkbookRefusal::malformed;
      running_column_ = column;
    } else {
      if (current_row_ == 0 || running_column_ == UINT32_MAX) return WorkbookRefusal::malformed;
      column = ++running_column_;
    }
    highest_row_ = std::max(highest_row_, row);
    highest_column_ = std::max(highest_column_, column);
    if (auto refusal = limit_test()) {
      // A coordinate beyond the limits cannot repeat an earlier one, which
      // all lay within them; the limit decides.
      return refusal;
    }
    if (!coordinates_.insert(row, column)) return WorkbookRefusal::duplicate_cell;
    if (coordinates_.size() > limits_.max_sheet_cells) {
      over_sheet_cells_ = true;
      return WorkbookRefusal::resource_limit;
    }
    return std::nullopt;
  }

  // A whole cell of a common shape, as the general scan would have seen it.
  // Its attributes are plain (the fast path takes no reference in them), so
  // the sink sees them where they lie.
  std::optional<WorkbookRefusal> take(const CommonCell& cell) {
    auto attributes = std::span<const xml::Attribute>(cell.attributes, cell.attribute_count);
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    if (auto refusal = place_cell(attributes, row, column)) return refusal;
    if (sink_ == nullptr) return std::nullopt;
    // One cell reused: it never holds a formula, and every other field is
    // set here.
    XmlCell& out = common_out_;
    out.type = {};
    out.style = {};
    out.inline_string = false;
    out.has_value = false;
    out.row = row;
    out.column = column;
    for (const xml::Attribute& attribute : attributes) {
      if (xml::is_name(attribute.name, "t")) {
        out.type = attribute.raw_value;
      } else if (xml::is_name(attribute.name, "s")) {
        out.style = attribute.raw_value;
      }
    }
    has_formula_ = false;
    in_inline_ = false;
    rich_phonetic_depth_ = 0;
    if (cell.empty) {
      has_value_ = false;
      inline_string_ = false;
      out.value = value_;
    } else {
      std::string_view text = cell.text;
      std::string& decoded = cell.inline_string ? inline_ : value_;
      decoded.clear();
      if (cell.text_has_reference) {
        xml::append_decoded(text, decoded);
        text = decoded;
      }
      has_value_ = cell.has_value;
      inline_string_ = cell.inline_string;
      out.inline_string = cell.inline_string;
      out.has_value = cell.has_value || cell.inline_string;
      out.value = text;
    }
    sink_->cell(out);
    in_cell_ = false;
    capture_ = Capture::none;
    return std::nullopt;
  }

  std::string decoded(const xml::Attribute& attribute) {
    scratch_.clear();
    xml::append_decoded(attribute.raw_value, scratch_, true);
    return scratch_;
  }

  std::string attribute(const xml::PullScanner& scanner, std::string_view name) {
    const auto* found = scanner.find_attribute(name);
    if (found == nullptr) return {};
    std::string out;
    xml::append_decoded(found->raw_value, out, true);
    return out;
  }

  void begin_cell(std::span<const xml::Attribute> attributes, std::uint32_t row, std::uint32_t column, bool empty) {
    cell_row_ = row;
    cell_column_ = column;
    type_.clear();
    style_.clear();
    for (const xml::Attribute& attribute : attributes) {
      std::string* target = xml::is_name(attribute.name, "t") ? &type_ : xml::is_name(attribute.name, "s") ? &style_ : nullptr;
      if (target == nullptr) continue;
      if (attribute.has_reference) {
        xml::append_decoded(attribute.raw_value, *target, true);
      } else {
        target->assign(attribute.raw_value);
      }
    }
    has_value_ = false;
    has_formula_ = false;
    inline_string_ = false;
    in_inline_ = false;
    rich_phonetic_depth_ = 0;
    capture_ = Capture::none;
    in_cell_ = true;
    if (empty) finish_cell(value_text());
  }

  [[nodiscard]] std::string_view value_text() const noexcept { return inline_string_ ? inline_ : value_; }

  void finish_cell(std::string_view value) {
    XmlCell cell;
    cell.row = cell_row_;
    cell.column = cell_column_;
    cell.type = type_;
    cell.style = style_;
    cell.inline_string = inline_string_;
    cell.has_value = has_value_ || inline_string_;
    cell.value = value;
    cell.has_formula = has_formula_;
    cell.formula = formula_;
    cell.formula_type = formula_type_;
    cell.formula_shared_index = formula_index_;
    cell.formula_ref = formula_ref_;
    sink_->cell(cell);
    in_cell_ = false;
    capture_ = Capture::none;
  }

  void end(std::string_view local) {
    if (in_cell_) {
      if (xml::is_name(local, "c")) {
        finish_cell(value_text());
      } else if (xml::is_name(local, "v") || xml::is_name(local, "f") || (xml::is_name(local, "t") && in_inline_)) {
        capture_ = Capture::none;
      } else if (xml::is_name(local, "is")) {
        in_inline_ = false;
      } else if (xml::is_name(local, "rPh")) {
        if (rich_phonetic_depth_ > 0) --rich_phonetic_depth_;
      }
      return;
    }
    if (capture_ == Capture::header_footer && local == header_footer_element_) {
      sink_->header_footer(header_footer_element_, header_footer_);
      capture_ = Capture::none;
    }
  }

  const SourceLimits& limits_;
  WorksheetSink* sink_;
  CoordinateSet coordinates_;
  std::uint32_t current_row_ = 0;
  std::uint32_t running_column_ = 0;
  std::uint32_t highest_row_ = 0;
  std::uint32_t highest_column_ = 0;
  std::uint32_t merged_ = 0;

  // Capture state of the reader.
  bool in_cell_ = false;
  bool in_inline_ = false;
  bool inline_string_ = false;
  bool has_value_ = false;
  bool has_formula_ = false;
  std::uint32_t rich_phonetic_depth_ = 0;
  Capture capture_ = Capture::none;
  std::uint32_t cell_row_ = 0;
  std::uint32_t cell_column_ = 0;
  std::string type_;
  std::string style_;
  std::string value_;
  std::string formula_;
  std::string formula_type_;
  std::string formula_index_;
  std::string formula_ref_;
  std::string inline_;
  std::string header_footer_;
  std::string header_footer_element_;
  std::string scratch_;

  bool fast_ = true;
  CommonCell common_;
  XmlCell common_out_;
  std::uint64_t fast_cells_ = 0;
  bool over_sheet_cells_ = false;
  bool over_rows_ = false;
  std::uint32_t last_row_ = 0;

 public:
  [[nodiscard]] std::uint64_t fast_cells() const noexcept { return fast_cells_; }
  // Whether the scan's refusal is the sheet's count of cells over its limit.
  [[nodiscard]] bool over_sheet_cells() const noexcept { return over_sheet_cells_; }
};

std::uint16_t u16(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Substreams nest only to hold a chart inside a sheet; deeper nesting is damage.
constexpr std::size_t kMaxSubstreamDepth = 16;

// Walks BIFF records from `offset`. Each BOF begins a substream with its own
// coordinates; a substream embedded in another (a chart inside a sheet) is
// counted apart, and its EOF returns to the one around it. With
// `one_substream`, the walk ends at the EOF of the substream that begins at
// `offset`. `sheet_offsets` (may be null) receives the sheet positions that
// the first substream (the globals, with what it embeds) names.
std::optional<WorkbookRefusal> walk_biff(const std::vector<std::uint8_t>& stream, const SourceLimits& limits,
                                         std::size_t offset, bool one_substream,
                                         std::vector<std::size_t>* substream_starts,
                                         std::vector<std::uint32_t>* sheet_offsets, LimitReached* met) {
  struct Substream {
    CoordinateSet coordinates;
    std::uint32_t highest_row = 0;
    std::uint32_t highest_column = 0;
  };
  std::vector<Substream> open(1);
  bool in_globals = offset == 0;
  std::size_t pos = offset;
  const std::size_t size = stream.size();
  auto over = [&](std::uint64_t rows, std::uint64_t columns) {
    return rows > limits.max_rows || columns > limits.max_columns || rows * columns > limits.max_grid_cells;
  };
  // Depth 0 is outside any substream (its coordinates are those of a
  // stream that holds cells before its first BOF).
  std::size_t depth = 0;
  while (size - pos >= 4) {
    const std::size_t start = pos;
    std::uint16_t id = u16(stream.data() + pos);
    std::uint16_t length = u16(stream.data() + pos + 2);
    if (length > size - pos - 4) return WorkbookRefusal::malformed;
    const std::uint8_t* data = stream.data() + pos + 4;
    pos += 4 + static_cast<std::size_t>(length);
    switch (id) {
      case 0x0809:  // BOF
        if (length < 4 || u16(data) != 0x0600) return WorkbookRefusal::unsupported;
        if (depth == 0) {
          open.resize(1);
          open[0] = Substream{};
          if (substream_starts != nullptr) substream_starts->push_back(start);
        } else {
          if (depth >= kMaxSubstreamDepth) return WorkbookRefusal::malformed;
          open.emplace_back();
        }
        ++depth;
        break;
      case 0x000A:  // EOF
        if (depth > 1) {
          open.pop_back();
          --depth;
        } else if (depth == 1) {
          depth = 0;
          in_globals = false;
          if (one_substream) return std::nullopt;
        }
        break;
      case 0x0085:  // BOUNDSHEET
        if (in_globals && depth >= 1 && length >= 4 && sheet_offsets != nullptr) sheet_offsets->push_back(u32(data));
        break;
      case 0x002F:  // FILEPASS
        return WorkbookRefusal::encrypted;
      case 0x0200:  // DIMENSIONS
        if (length >= 12 && over(u32(data + 4), u16(data + 10))) {
          if (met != nullptr && u32(data + 4) > limits.max_rows) *met = LimitReached{LimitMet::rows, 0, limits.max_rows};
          return WorkbookRefusal::resource_limit;
        }
        break;
      case 0x0006: case 0x00BD: case 0x00BE: case 0x00FD: case 0x0201:
      case 0x0203: case 0x0204: case 0x0205: case 0x027E: {
        if (length < 6) return WorkbookRefusal::malformed;
        Substream& current = open.back();
        std::uint32_t row = u16(data) + 1U;
        std::uint32_t first = u16(data + 2) + 1U;
        std::uint32_t last = first;
        if (id == 0x00BD || id == 0x00BE) {
          last = u16(data + length - 2) + 1U;
          if (last < first) return WorkbookRefusal::malformed;
        }
        current.highest_row = std::max(current.highest_row, row);
        current.highest_column = std::max(current.highest_column, last);
        if (over(current.highest_row, current.highest_column)) {
          if (met != nullptr && current.highest_row > limits.max_rows) {
            *met = LimitReached{LimitMet::rows, 0, limits.max_rows};
          }
          return WorkbookRefusal::resource_limit;
        }
        for (std::uint32_t column = first; column <= last; ++column) {
          if (!current.coordinates.insert(row, column)) return WorkbookRefusal::duplicate_cell;
          if (current.coordinates.size() > limits.max_sheet_cells) {
            if (met != nullptr) met->limit = LimitMet::sheet_cells;
            return WorkbookRefusal::resource_limit;
          }
        }
        break;
      }
      default:
        break;
    }
  }
  return std::nullopt;
}

// The whole stream from offset 0, then every sheet from the offset its
// BOUNDSHEET names, since that is where the workbook reader begins it: a
// sheet that starts inside another record sees other records than the walk
// from 0 does. A sheet that starts at a substream the first walk began has
// been walked exactly as the reader reads it.
std::optional<WorkbookRefusal> walk_workbook_stream(const std::vector<std::uint8_t>& stream,
                                                    const SourceLimits& limits, LimitReached* met) {
  std::vector<std::size_t> starts;
  std::vector<std::uint32_t> sheets;
  if (auto refusal = walk_biff(stream, limits, 0, false, &starts, &sheets, met)) return refusal;
  std::sort(starts.begin(), starts.end());
  std::sort(sheets.begin(), sheets.end());
  sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
  for (std::uint32_t sheet : sheets) {
    if (sheet >= stream.size() || std::binary_search(starts.begin(), starts.end(), sheet)) continue;
    if (auto refusal = walk_biff(stream, limits, sheet, true, nullptr, nullptr, met)) return refusal;
  }
  return std::nullopt;
}

}  // namespace

bool parse_row_number(std::string_view text, std::uint32_t& row) noexcept {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return false;
  }
  if (value == 0) return false;
  row = static_cast<std::uint32_t>(value);
  return true;
}

bool parse_cell_reference(std::string_view text, std::uint32_t& row, std::uint32_t& column) noexcept {
  std::size_t i = 0;
  std::uint64_t col = 0;
  while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z') {
    col = col * 26 + static_cast<std::uint64_t>(text[i] - 'A' + 1);
    if (col > UINT32_MAX) return false;
    ++i;
  }
  if (i == 0 || i == text.size()) return false;
  std::uint64_t r = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    r = r * 10 + static_cast<std::uint64_t>(c - '0');
    if (r > UINT32_MAX) return false;
  }
  if (r == 0 || col == 0) return false;
  row = static_cast<std::uint32_t>(r);
  column = static_cast<std::uint32_t>(col);
  return true;
}

WorksheetScanResult scan_worksheet(std::string_view part, const SourceLimits& limits, WorksheetSink* sink,
                                   bool fast_path, std::size_t chunk_size) {
  xml::MemorySource source(part);
  WorksheetScan scan(limits, sink, fast_path);
  WorksheetScanResult result;
  result.refusal = scan.run(source, chunk_size);
  result.fast_cells = scan.fast_cells();
  return result;
}

Result<void, WorkbookRefusal> walk_zip_package(std::span<const std::uint8_t> bytes, const SourceLimits& limits,
                                               PackageVisitor* visitor, LimitReached* met) {
  auto archive = platform::ZipArchive::open(bytes);
  if (!archive) return fail(WorkbookRefusal::malformed);
  if (archive->entry_count() > limits.max_package_entries) return fail(WorkbookRefusal::resource_limit);
  if (archive->entry_count() == 0) return fail(WorkbookRefusal::unsupported);
  std::unordered_set<std::string> names;
  std::uint64_t total = 0;
  std::size_t worksheets = 0;
  // A kept entry the visitor wants early is read beside the walk when a
  // worksheet comes before it; one that comes first is read in its turn, the
  // walk handing it over before the worksheets are scanned.
  std::optional<EarlyEntry> early;
  if (visitor != nullptr) {
    bool after_a_worksheet = false;
    for (std::size_t index = 0; index < archive->entry_count(); ++index) {
      auto info = archive->entry(index);
      if (!info) break;
      if (visitor->keep(info->name) && visitor->wants_early(info->name)) {
        if (after_a_worksheet) early.emplace(bytes, index, info->name, info->declared_size, *visitor);
        break;
      }
      if (is_worksheet_name(lowered(info->name))) after_a_worksheet = true;
    }
  }
  for (std::size_t index = 0; index < archive->entry_count(); ++index) {
    auto info = archive->entry(index);
    if (!info) return fail(WorkbookRefusal::malformed);
    auto reader = archive->open_entry(index);
    if (!reader) return fail(WorkbookRefusal::malformed);
    std::string lower = lowered(info->name);
    if (!names.insert(lower).second) return fail(WorkbookRefusal::malformed);
    if (lower.size() >= 15 && lower.ends_with("/vbaproject.bin")) return fail(WorkbookRefusal::unsupported);
    const std::uint64_t budget = limits.max_expanded_bytes - total;
    if (info->declared_size > budget) return fail(WorkbookRefusal::resource_limit);
    if (is_worksheet_name(lower)) {
      PipelinedEntry entry(*reader, budget);
      if (++worksheets > kMaxWorksheets) {
        // The entry is read before it is counted.
        entry.drain();
        if (auto refusal = entry.read_refusal()) return fail(*refusal);
        return fail(WorkbookRefusal::resource_limit);
      }
      WorksheetSink* sink = visitor != nullptr ? visitor->worksheet(info->name) : nullptr;
      // The sink takes the cells on a thread of its own while the scan goes on.
      std::optional<DeferredSink> deferred;
      if (sink != nullptr) deferred.emplace(*sink);
      WorksheetScan scan(limits, deferred ? &*deferred : nullptr);
      std::optional<WorkbookRefusal> refusal = scan.run(entry);
      if (deferred) deferred->finish();
      // The whole entry is read before its worksheet is judged.
      entry.drain();
      if (auto read_refusal = entry.read_refusal()) return fail(*read_refusal);
      if (refusal) {
        if (met != nullptr && scan.over_sheet_cells()) met->limit = LimitMet::sheet_cells;
        if (met != nullptr && scan.over_rows()) {
          *met = LimitReached{LimitMet::rows, scan.last_row(), limits.max_rows};
        }
        return fail(*refusal);
      }
      total += entry.bytes_read();
      if (total > limits.max_expanded_bytes) return fail(WorkbookRefusal::resource_limit);
      continue;
    }
    BudgetedEntry entry(*reader, budget);
    entry.drain();
    if (auto read_refusal = entry.read_refusal()) return fail(*read_refusal);
    if (visitor != nullptr && visitor->keep(info->name)) {
      // Read ahead, the member's bytes are those the check has just inflated.
      std::optional<std::string> ahead;
      if (early && early->index() == index) ahead = early->take(entry.bytes_read());
      if (ahead) {
        visitor->kept_as_early(info->name, std::move(*ahead));
      } else {
        // The member has been inflated once, keeping nothing, to learn its
        // true size within the budget (a declared size may understate it); it
        // is read again into a text of exactly that size, so a kept member
        // never holds more than the budget nor grows by copying.
        auto again = archive->open_entry(index);
        if (!again) return fail(WorkbookRefusal::malformed);
        std::string content(static_cast<std::size_t>(entry.bytes_read()), '\0');
        std::size_t got = 0;
        while (got < content.size()) {
          auto part = again->read(content.data() + got, content.size() - got);
          if (!part) return fail(WorkbookRefusal::malformed);
          if (*part == 0) break;
          got += *part;
        }
        if (got != content.size()) return fail(WorkbookRefusal::malformed);
        visitor->kept(info->name, std::move(content));
      }
    }
    total += entry.bytes_read();
    if (total > limits.max_expanded_bytes) return fail(WorkbookRefusal::resource_limit);
  }
  if (worksheets == 0) return fail(WorkbookRefusal::unsupported);
  return ok();
}

Result<void, WorkbookRefusal> check_compound_file(std::span<const std::uint8_t> bytes, const SourceLimits& limits,
                                                  std::vector<std::uint8_t>* stream_out, LimitReached* met) {
  auto file = compound::CompoundFile::open(bytes);
  if (!file) return fail(WorkbookRefusal::malformed);
  if (file->find_root_stream("EncryptedPackage")) return fail(WorkbookRefusal::encrypted);
  auto id = file->find_root_stream("Workbook");
  if (!id) id = file->find_root_stream("Book");
  if (!id) return fail(WorkbookRefusal::unsupported);
  auto stream = file->read_stream(*id, limits.max_expanded_bytes);
  if (!stream) {
    return fail(stream.error() == compound::StreamReadFailure::too_large ? WorkbookRefusal::resource_limit
                                                                         : WorkbookRefusal::malformed);
  }
  if (auto refusal = walk_workbook_stream(*stream, limits, met)) return fail(*refusal);
  if (stream_out != nullptr) *stream_out = std::move(*stream);
  return ok();
}

}  // namespace sniff

Result<void, WorkbookRefusal> sniff_workbook_container(std::span<const std::uint8_t> bytes,
                                                       const SourceLimits& limits, LimitReached* reached) {
  if (bytes.size() > limits.max_source_bytes) return fail(WorkbookRefusal::resource_limit);
  if (bytes.size() < 2) return fail(WorkbookRefusal::unsupported);
  if (bytes[0] == 0x09 && bytes[1] == 0x04) return fail(WorkbookRefusal::raw_legacy_biff);
  if (bytes.size() < 4) return fail(WorkbookRefusal::unsupported);
  static constexpr std::uint8_t kZip[4] = {0x50, 0x4B, 0x03, 0x04};
  if (std::memcmp(bytes.data(), kZip, 4) == 0) return sniff::walk_zip_package(bytes, limits, nullptr, reached);
  if (bytes.size() < 8) return fail(WorkbookRefusal::unsupported);
  static constexpr std::uint8_t kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (std::memcmp(bytes.data(), kCompound, 8) == 0) return sniff::check_compound_file(bytes, limits, nullptr, reached);
  return fail(WorkbookRefusal::unsupported);
}

}  // namespace ledvik::import
