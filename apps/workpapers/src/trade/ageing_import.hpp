#pragma once
// The trade paper's two uses of the age-analysis reader:
//   import_ageing     one age-analysis file read into a retained source: its
//                     bytes (as base64 text), name, digest, options and the
//                     reader's record
//   compare_ageing    two retained sources, each proven against its own
//                     bytes, compared by the reader
// Both take the program's folder, where the reader is looked for first. The
// commands hold the sources (held_sources.hpp): an import answers the held
// form, and a comparison is asked with the two held sources' markers and the
// paper's currency, which stands for every currency the readings lack.
//
//   LEDVIK_TRY(json::Value source, import_ageing(folder, "/home/a/Debtors.XLSX", options));
//   LEDVIK_TRY(json::Value comparison, compare_ageing(folder, with_currency(current, "ZAR"), prior, options));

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

// The retained source {bytes, name, options, report, sha256}, or the first
// refusal's sentence.
[[nodiscard]] Result<json::Value> import_ageing(const std::filesystem::path& program_folder, std::string_view path,
                                                const json::Value& options, const ReaderRunLimits& limits = {});

// The source with every currency of its reading (the report's and each
// record's) that is not a three-letter code in capitals set to `code`.
[[nodiscard]] json::Value with_currency(json::Value source, std::string_view code);

// The reader's comparison record, accepted only when it names exactly the
// two retained sources, each proven against its own bytes first.
[[nodiscard]] Result<json::Value> compare_ageing(const std::filesystem::path& program_folder,
                                                 const json::Value& current, const json::Value& prior,
                                                 const json::Value& options, const ReaderRunLimits& limits = {});

}  // namespace ledvik::workpapers
