#include "import/import_files.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/workbook/page_grid.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"

namespace ledvik::asset_ledger {

namespace fs = std::filesystem;
using platform::CommandCall;
using Answer = Result<std::string, std::string>;

namespace {

struct ImportKind {
  std::string_view title;
  platform::DialogFilter filter;
};

std::optional<ImportKind> import_kind(std::string_view kind) {
  if (kind == "assets") return ImportKind{"Choose an asset list to import", {"Asset lists", {"xlsx", "csv", "txt"}}};
  if (kind == "workbook") return ImportKind{"Choose an Excel register", {"Excel Workbook", {"xlsx"}}};
  if (kind == "smart") return ImportKind{"Choose an Excel register", {"Excel workbooks", {"xlsx", "xlsm", "xls"}}};
  if (kind == "memory") return ImportKind{"Choose a Ledvik memory file", {"Ledvik memory file", {"json"}}};
  return std::nullopt;
}

// Reads `Args` and runs `work` on the blocking pool in a task of its own, so
// the window's thread never waits for a dialog or a large file.
template <class Args, class Work>
void run_on_blocking_pool(CommandCall& call, Work work) {
  platform::spawn_task(
      [call, work]() {
        auto args = program_kit::read_arguments<Args>(call);
        if (!args) return (void)call.responder.reject_text(args.error().text);
        Answer answer = program_kit::on_blocking_pool_or([&]() -> Answer { return work(*args); },
                                                         Answer(fail(std::string(platform::step_stopped_message))));
        if (answer) call.responder.resolve(std::move(*answer));
        else call.responder.reject_text(answer.error());
      },
      [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
}

}  // namespace

Result<std::optional<PickedImportFile>, std::string> pick_import_file(std::string_view kind) {
  const std::optional<ImportKind> chosen_kind = import_kind(kind);
  if (!chosen_kind) return fail("Ledvik cannot import a file of kind \"" + std::string(kind) + "\".");
  platform::OpenDialogOptions options;
  options.title = std::string(chosen_kind->title);
  options.filters = {chosen_kind->filter};
  auto chosen = platform::open_dialog(options);
  if (!chosen) return fail(std::move(chosen.error()));
  if (!*chosen || (*chosen)->empty()) return std::optional<PickedImportFile>{};
  const fs::path& path = (*chosen)->front();
  if (path.empty() || !path.is_absolute()) return fail(std::string("That file path could not be read."));
  auto bytes = platform::read_user_file(path, import::SourceLimits{}.max_source_bytes);
  if (!bytes) {
    if (bytes.error().kind == platform::ReadFailure::TooLarge) return fail(std::string("Choose a file of up to 50 MB."));
    return fail(std::string("That file could not be read."));
  }
  return std::optional<PickedImportFile>{
      PickedImportFile{text::with_broken_utf8_replaced(path.filename().string()), std::move(*bytes)}};
}

void run_pick_import_file(CommandCall& call) {
  // The chosen file's bytes go to the page raw, in the answer the responder
  // sends; the body answers only a cancel or a refusal.
  const platform::Responder responder = call.responder;
  run_on_blocking_pool<ImportKindArguments>(call, [responder](const ImportKindArguments& a) -> Answer {
    LEDVIK_TRY(std::optional<PickedImportFile> picked, pick_import_file(a.kind));
    if (!picked) return std::string("null");
    platform::resolve_named_file(responder, picked->name, std::move(picked->bytes));
    return std::string("null");  // not delivered: the file's answer went first
  });
}

void run_read_import_workbook(CommandCall& call) {
  // The grid is sent a piece at a time (a sheet's cells, each let go once
  // sent), never written into or held as one text; the body answers only a
  // refusal.
  const platform::Responder responder = call.responder;
  run_on_blocking_pool<ImportWorkbookArguments>(call, [responder](const ImportWorkbookArguments& a) -> Answer {
    LEDVIK_TRY(std::vector<std::string> pieces,
               import::workbook::read_workbook_page_grid_pieces(
                   a.bytes, {.leave_out = a.leave_out.value_or(std::vector<std::string>{}), .row_limit = a.row_limit}));
    responder.resolve(platform::answer_from_pieces(std::move(pieces)));
    return std::string("null");  // not delivered: the grid's answer went first
  });
}

namespace {

// The one file, a workbook or a CSV, open for reading in parts, and its number.
class OpenReading {
 public:
  using Reading = std::variant<import::workbook::PageGridReading, import::workbook::CsvPageGridReading>;

  std::uint32_t open(Reading reading) {
    const std::lock_guard lock(mutex_);
    reading_.emplace(std::move(reading));
    return ++number_;
  }
  // The next parts' pieces; none when `number` is not the open reading.
  std::optional<std::vector<std::string>> next_sheets(std::uint32_t number, std::size_t cells) {
    const std::lock_guard lock(mutex_);
    if (!reading_ || number != number_) return std::nullopt;
    bool all_taken = false;
    std::vector<std::string> pieces = std::visit(
        [cells, &all_taken](auto& reading) {
          std::vector<std::string> taken = reading.next_sheets(cells);
          all_taken = reading.all_taken();
          return taken;
        },
        *reading_);
    if (all_taken) reading_.reset();
    return pieces;
  }
  void close(std::uint32_t number) {
    const std::lock_guard lock(mutex_);
    if (number == number_) reading_.reset();
  }

 private:
  std::mutex mutex_;
  std::uint32_t number_ = 0;
  std::optional<Reading> reading_;
};

OpenReading& open_reading() {
  static OpenReading reading;
  return reading;
}

// The opening's answer: the reading's number before the outline's members.
std::string opened(std::uint32_t number, const std::string& outline) {
  return R"({"reading":)" + std::to_string(number) + "," + outline.substr(1);
}

}  // namespace

void run_open_import_workbook(CommandCall& call) {
  run_on_blocking_pool<ImportBytesArguments>(call, [](const ImportBytesArguments& a) -> Answer {
    LEDVIK_TRY(import::workbook::PageGridReading reading, import::workbook::PageGridReading::read(a.bytes, {}));
    std::string outline = reading.outline();
    return opened(open_reading().open(std::move(reading)), outline);
  });
}

void run_open_import_csv(CommandCall& call) {
  run_on_blocking_pool<ImportBytesArguments>(call, [](const ImportBytesArguments& a) -> Answer {
    import::workbook::CsvPageGridReading reading = import::workbook::CsvPageGridReading::read(a.bytes);
    std::string outline = reading.outline();
    return opened(open_reading().open(std::move(reading)), outline);
  });
}

void run_read_import_workbook_sheets(CommandCall& call) {
  // Like the whole grid, the batch is sent a part at a time.
  const platform::Responder responder = call.responder;
  run_on_blocking_pool<ImportWorkbookSheetsArguments>(
      call, [responder](const ImportWorkbookSheetsArguments& a) -> Answer {
        std::optional<std::vector<std::string>> pieces = open_reading().next_sheets(a.reading, a.cells);
        if (!pieces) return fail(std::string(closed_workbook_reading_message));
        pieces->insert(pieces->begin(), R"({"sheets":[)");
        pieces->emplace_back("]}");
        responder.resolve(platform::answer_from_pieces(std::move(*pieces)));
        return std::string("null");  // not delivered: the batch's answer went first
      });
}

void run_close_import_workbook(CommandCall& call) {
  run_on_blocking_pool<ImportWorkbookReadingArguments>(call, [](const ImportWorkbookReadingArguments& a) -> Answer {
    open_reading().close(a.reading);
    return std::string("null");
  });
}
void run_read_import_csv(CommandCall& call) {
  run_on_blocking_pool<ImportBytesArguments>(call, [](const ImportBytesArguments& a) -> Answer {
    return import::workbook::read_csv_page_grid_to_refusal(a.bytes);
  });
}

}  // namespace ledvik::asset_ledger
