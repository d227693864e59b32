/*
 * Imports age analyses through a separate reader program and compares two of them. An import reads
 * the user's file once, gives the reader a private copy, checks its report and returns it together
 * with the bytes, their digest and the options. The commands hold that source in this program and
 * send the page a held form, whose marker a later comparison must send back. A comparison looks up
 * both sources, fills in missing currencies, verifies them and has the reader match their reports.
 */
#include "trade/ageing_import.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <span>
#include <utility>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "commands/argument_records.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/held_sources.hpp"
#include "trade/trade_commands.hpp"
#include "trade/trade_paper.hpp"
#include "trade/trade_requests.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view unsupported_type_message =
    "Use XLSX, XLS, CSV, TSV, delimited TXT or ruled TXT/PRN. PDF and unruled print reports are not supported.";

bool is_list(const json::Value& object, std::string_view key) {
  const json::Value* member = object.find(key);
  return member != nullptr && member->is_array();
}

// Takes a pointer so that the result of find can be passed straight in; a missing or non-text
// member counts as no match.
bool text_is(const json::Value* value, std::string_view expected) {
  const std::string* text = value != nullptr ? value->as_text() : nullptr;
  return text != nullptr && *text == expected;
}

// The path's extension with its ASCII letters lowered, without the dot.
std::string lowered_extension(const fs::path& path) {
  // The extension comes with its dot, so "Debtors.XLSX" goes from ".XLSX" to "xlsx"; a name
  // without one gives an empty text, which is then refused as unsupported.
  std::string extension = path.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

bool supported_extension(std::string_view extension) {
  for (std::string_view allowed : {"xlsx", "xls", "csv", "tsv", "txt", "prn"}) {
    if (extension == allowed) return true;
  }
  return false;
}

// A path ending in a slash has no file name, so a fixed one is used for it and for the dot names.
std::string file_name_of(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return "ageing";
  return name;
}

Result<void> retain_copy(const fs::path& copy, std::string_view bytes) {
  // O_EXCL makes this fail if the name already exists, so nothing is overwritten, and mode 0600
  // keeps the client's data readable by this user alone.
  const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail("Could not retain input for the reader.");
  const bool written = static_cast<bool>(platform::write_all(fd, bytes));
  // Closed whether or not the write worked, so the descriptor doesn't leak. A failed close counts
  // as a failed copy, since a write error can surface that late.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) return fail("Could not retain input for the reader.");
  return ok();
}

// A verified reading's `sha256`.
std::string digest_of(const json::Value& reading) {
  const json::Value* digest = reading.find("sha256");
  const std::string* text = digest != nullptr ? digest->as_text() : nullptr;
  return text != nullptr ? *text : std::string();
}

Result<fs::path> reader_in(const fs::path& program_folder) { return locate_ageing_reader(program_folder); }

}  // namespace

// The copy, the digest and the retained bytes all come from one read of the file, so they agree
// even if the user's file changes while the reader runs. Cheap checks on the options and extension
// come before any reading.
Result<json::Value> import_ageing(const fs::path& program_folder, std::string_view path_text,
                                  const json::Value& options_value, const ReaderRunLimits& limits) {
  LEDVIK_TRY(fs::path reader, reader_in(program_folder));
  LEDVIK_TRY(ReaderOptions options, records::read_record_from_value<ReaderOptions>(options_value));
  // Both ends are allowed: 1 and 36500 pass, 0 and 36501 are refused.
  if (options.threshold_days < 1 || options.threshold_days > 36'500) {
    return fail("Enter a long-outstanding threshold between 1 and 36500 days.");
  }
  const fs::path path(path_text);
  const std::string extension = lowered_extension(path);
  if (!supported_extension(extension)) return fail(std::string(unsupported_type_message));
  LEDVIK_TRY(std::string bytes, read_file_capped(path, age_analysis_read_limit));

  LEDVIK_TRY(PrivateFolder folder, PrivateFolder::create());
  // Only the lowered extension is carried over, so "Debtors.CSV" is copied as "source.csv"; the
  // user's own file name goes back in under "name" below.
  const fs::path copy = folder.path() / ("source." + extension);
  LEDVIK_TRY_VOID(retain_copy(copy, bytes));

  // The request as the reader expects it: the options' keys in their record order.
  LEDVIK_TRY(std::string options_text, records::to_compact_text(options));
  // Written by the JSON writer so that quotes or backslashes in the path are escaped before it is
  // joined into the request text.
  LEDVIK_TRY(std::string path_json, json::to_compact_text(json::Value(copy.string())));
  const std::string request = R"({"path":)" + path_json + R"(,"options":)" + options_text + "}";
  LEDVIK_TRY(json::Value report, run_ageing_reader_text(request, reader, limits));
  // A reply is kept only if it has both lists and one of these two statuses; with any other status
  // it is refused as a whole.
  const bool supported = report.is_object() && is_list(report, "records") && is_list(report, "issues") &&
                         (text_is(report.find("status"), "review_required") ||
                          text_is(report.find("status"), "reconciled"));
  if (!supported) return fail(std::string(unsupported_reader_response_message));

  LEDVIK_TRY(std::string digest, core::source_sha256_hex(bytes));
  // Parsed back from the text sent to the reader, so the source records the options as the reader
  // got them, not as the caller wrote them.
  LEDVIK_TRY(json::Value options_used, json::read_strict_json_value(options_text));
  json::Object source;
  // The file may hold arbitrary bytes, which JSON text can't carry, hence base64.
  source.emplace("bytes", json::Value(platform::encode_base64(
                              std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))));
  source.emplace("name", json::Value(file_name_of(path)));
  source.emplace("options", std::move(options_used));
  source.emplace("report", std::move(report));
  source.emplace("sha256", json::Value(std::move(digest)));
  return json::Value(std::move(source));
}

// Fills in the currency on the report and on its records, and returns the source unchanged if it
// has no object report.
json::Value with_currency(json::Value source, std::string_view code) {
  const auto fill = [&](json::Value& holder) {
    json::Object* members = holder.as_object();
    if (members == nullptr) return;
    const json::Value* currency = holder.find("currency");
    const std::string* text = currency != nullptr ? currency->as_text() : nullptr;
    // Exactly three capital letters count as a code: "ZAR" is kept, while "R", "zar" or a missing
    // member is replaced by the given code.
    const bool is_code = text != nullptr && text->size() == 3 &&
                         std::ranges::all_of(*text, [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!is_code) members->insert_or_assign("currency", json::Value(code));
  };
  json::Object* members = source.as_object();
  if (members == nullptr) return source;
  const auto report = members->find("report");
  if (report == members->end() || !report->second.is_object()) return source;
  fill(report->second);
  json::Object* reading = report->second.as_object();
  // The default iterator is never compared or followed, because the next line tests reading first.
  const auto records = reading != nullptr ? reading->find("records") : json::Object::iterator{};
  json::Array* list = reading != nullptr && records != reading->end() ? records->second.as_array() : nullptr;
  if (list != nullptr) {
    // Records are judged one by one, so a record with its own code keeps it even where the
    // report's differs.
    for (json::Value& record : *list) fill(record);
  }
  return source;
}

// Both readings are verified before the request is built, and the reader's answer is accepted only
// if it names the digests of these two sources, in their own roles.
Result<json::Value> compare_ageing(const fs::path& program_folder, const json::Value& current,
                                   const json::Value& prior, const json::Value& options,
                                   const ReaderRunLimits& limits) {
  LEDVIK_TRY(fs::path reader, reader_in(program_folder));
  LEDVIK_TRY_VOID(verify_retained_ageing_source(&current));
  LEDVIK_TRY_VOID(verify_retained_ageing_source(&prior));
  // Verified: each is an object with a text `sha256` and an object `report`.
  const auto side = [](const json::Value& reading) {
    // Sends the report with its source digest added, leaving out the file's bytes; the reader must
    // repeat that digest in its answer.
    const json::Value* report = reading.find("report");
    json::Value copy = report != nullptr ? *report : json::Value(json::Object{});
    if (json::Object* members = copy.as_object()) members->insert_or_assign("source_sha256", digest_of(reading));
    return copy;
  };
  json::Object request;
  request.insert_or_assign("operation", json::Value("compare"));
  request.insert_or_assign("current", side(current));
  request.insert_or_assign("prior", side(prior));
  request.insert_or_assign("options", options);
  LEDVIK_TRY(json::Value answer, run_ageing_reader(json::Value(std::move(request)), reader, limits));

  const json::Value* comparison = answer.find("comparison");
  const json::Value* version = comparison != nullptr ? comparison->find("schema_version") : nullptr;
  // A parsed whole number may be held as signed or unsigned, so both forms of 1 are accepted; the
  // text "1" is not.
  const bool version_one = version != nullptr && ((version->as_unsigned() != nullptr && *version->as_unsigned() == 1) ||
                                                  (version->as_signed() != nullptr && *version->as_signed() == 1));
  // The null test has to come first, as the later terms follow the pointer. Swapped sides fail on
  // the digests unless both sources are identical.
  const bool matches = comparison != nullptr && comparison->is_object() && version_one &&
                       is_list(*comparison, "accounts") && is_list(*comparison, "unresolved_current") &&
                       is_list(*comparison, "unresolved_prior") && is_list(*comparison, "issues") &&
                       text_is(comparison->find("current_source_sha256"), digest_of(current)) &&
                       text_is(comparison->find("prior_source_sha256"), digest_of(prior));
  if (!matches) return fail(std::string(comparison_mismatch_message));
  return *comparison;
}

namespace {

// A reading as the page sends it for a comparison: the source this program
// holds under its marker.
Result<json::Value> held_reading(const HeldPaper& paper, const json::Value& reading) {
  // A reading whose "bytes" is anything but a marker is refused, so file contents sent by the page
  // are not compared.
  const json::Value* bytes = reading.find("bytes");
  const std::string* marker = bytes != nullptr ? bytes->as_text() : nullptr;
  if (marker == nullptr || !marker->starts_with(held_marker_prefix)) {
    return fail(std::string(held_source_compare_message));
  }
  return held_source(paper, *marker);
}

}  // namespace

// True means the name is one of these two commands, not that it succeeded: failures are answered
// through the call. False leaves the name to the caller.
bool run_ageing_command(std::string_view name, const platform::CommandCall& call) {
  if (name == "trade_import_ageing") {
    // The source is held here; the page has its held form.
    run_with_arguments<TradeImportAgeingArguments>(call, [](const TradeImportAgeingArguments& args) -> Result<json::Value> {
      // The paper the source is held for is one this window may save.
      LEDVIK_TRY_VOID(trade_folder(args.kind, args.client, args.year));
      // The lambda borrows args, which works because on_worker hands back the finished result
      // before this function returns. By then the source tree local to the lambda has been
      // destroyed, so the trim below has memory to release.
      Result<json::Value> shown = on_worker(
          [&]() -> Result<json::Value> {
            LEDVIK_TRY(fs::path folder, program_folder());
            LEDVIK_TRY(json::Value source, import_ageing(folder, args.path, args.options));
            return held_source_for_page({args.kind, args.client, args.year}, std::move(source));
          },
          "Ageing reader worker failed.");
      // The reading's tree is gone: the memory it took is given back.
      ::malloc_trim(0);
      return shown;
    });
    return true;
  }
  if (name == "trade_compare") {
    run_with_arguments<TradeCompareArguments>(call, [](const TradeCompareArguments& args) -> Result<json::Value> {
      LEDVIK_TRY_VOID(trade_folder(args.kind, args.client, args.year));
      return on_worker(
          [&]() -> Result<json::Value> {
            LEDVIK_TRY(fs::path folder, program_folder());
            // The same kind, client and year as at import, since sources are held per paper.
            const HeldPaper paper{args.kind, args.client, args.year};
            LEDVIK_TRY(json::Value current, held_reading(paper, args.current));
            LEDVIK_TRY(json::Value prior, held_reading(paper, args.prior));
            // Currencies are filled in before the comparison, so a side without a code takes the
            // one sent with the request.
            return compare_ageing(folder, with_currency(std::move(current), args.currency),
                                  with_currency(std::move(prior), args.currency), args.options);
          },
          "Comparison worker failed.");
    });
    return true;
  }
  return false;
}

}  // namespace ledvik::workpapers
