#pragma once
// The trade paper's two uses of the age-analysis reader:
//   import_ageing     one age-analysis file read into a retained reading (its
//                     name, digest, options and the reader's record) written
//                     as the command's JSON reply, and the file's bytes, which
//                     go back raw at the reply's `bytes`
//   compare_ageing    two retained readings, each proven against its own
//                     bytes (sent raw beside them), compared by the reader
// Both take the program's folder, where the reader is looked for first.
//
//   LEDVIK_TRY(ImportedAgeing reply, import_ageing(folder, "/home/a/Debtors.XLSX", options));
//   LEDVIK_TRY(json::Value comparison, compare_ageing(folder, current, prior, current_bytes, prior_bytes, options));

#include <filesystem>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "trade/ageing_reader.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view unsupported_reader_response_message = "Unsupported ageing-reader response.";
inline constexpr std::string_view comparison_mismatch_message =
    "Comparison result does not match the retained sources.";

// The reply object {bytes, name, options, report, sha256} as compact JSON
// text with `bytes` null, and the file's bytes that stand there.
struct ImportedAgeing {
  std::string json;
  std::string bytes;
};

// The reading, or the first refusal's sentence.
[[nodiscard]] Result<ImportedAgeing> import_ageing(const std::filesystem::path& program_folder, std::string_view path,
                                                const json::Value& options, const ReaderRunLimits& limits = {});

// The reader's comparison record, accepted only when it names exactly the
// two retained sources. Each reading is proven against the bytes given for
// it; whatever its own `bytes` member holds is not read.
[[nodiscard]] Result<json::Value> compare_ageing(const std::filesystem::path& program_folder,
                                                 const json::Value& current, const json::Value& prior,
                                                 std::string_view current_bytes, std::string_view prior_bytes,
                                                 const json::Value& options, const ReaderRunLimits& limits = {});

}  // namespace ledvik::workpapers
