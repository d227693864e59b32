#pragma once
// Running the age-analysis reader: the workpapers program never reads a
// client's age analysis itself. It runs `ledvik_ageing_reader` (installed
// beside it) once per request, in a private folder of its own, with the
// request as standard input and `result.json` as standard output, for at most
// 60 seconds, and accepts only a result that carries this build's reader
// fingerprint.
//
//   LEDVIK_TRY(fs::path folder, program_folder());
//   LEDVIK_TRY(fs::path reader, locate_ageing_reader(folder));
//   LEDVIK_TRY(json::Value result, run_ageing_reader(request, reader));   // or its sentence
//
// Every refusal is a sentence for the user; the private folder and the child
// are gone whenever a run returns.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view ageing_reader_file_name = "ledvik_ageing_reader";
inline constexpr std::uint64_t reader_request_limit = 536'870'912;
inline constexpr std::uint64_t reader_result_limit = 52'428'800;

inline constexpr std::string_view reader_missing_message =
    "The packaged ageing reader is missing. Reinstall the toolkit or rebuild it with "
    "cmake --build build --target ledvik_ageing_reader. No reading was accepted.";
inline constexpr std::string_view reader_timed_out_message = "Ageing reader timed out; no reading was accepted.";
inline constexpr std::string_view reader_invalid_output_message =
    "The packaged ageing reader returned invalid output. No reading was accepted.";
inline constexpr std::string_view reader_build_mismatch_message =
    "The ageing reader does not match this working-paper build. Reinstall or rebuild both together; no reading "
    "was accepted.";
inline constexpr std::string_view reader_not_started_message =
    "The packaged ageing reader could not start. Reinstall or rebuild the toolkit; no reading was accepted.";
inline constexpr std::string_view local_reader_unprepared_message = "Could not prepare the local reader.";

// The 64 lower-case hex digits of the reader modules this program was built
// with; the same on every call.
[[nodiscard]] std::string_view ageing_reader_fingerprint();

// The folder of the running program ("Cannot locate this application.", or
// "Cannot locate the packaged reader." when its path has no parent).
[[nodiscard]] Result<std::filesystem::path> program_folder();

// The reader beside the program, or in the `release` folder beside a program
// folder named `debug`; else the missing-reader sentence.
[[nodiscard]] Result<std::filesystem::path> locate_ageing_reader(const std::filesystem::path& folder);

// A fresh folder of this process alone (mode 0700) in the system's temporary
// folder, removed with everything in it when this handle goes.
class PrivateFolder {
 public:
  [[nodiscard]] static Result<PrivateFolder> create();  // or "Could not prepare the local reader."
  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// What a run may spend; tests shorten the time.
struct ReaderRunLimits {
  std::uint64_t request_bytes = reader_request_limit;  // a request of exactly this size runs
  std::chrono::milliseconds time_limit{60'000};       // exactly this long still counts as within
  std::chrono::milliseconds poll_interval{30};
};

// One run of the reader on the request, written compactly as it stands; the
// accepted result object, or the refusal's sentence (the reader's own words
// when a reader of this build refused).
[[nodiscard]] Result<json::Value> run_ageing_reader(const json::Value& request, const std::filesystem::path& reader,
                                                    const ReaderRunLimits& limits = {});
// The same for a request already written as JSON text.
[[nodiscard]] Result<json::Value> run_ageing_reader_text(std::string_view request,
                                                         const std::filesystem::path& reader,
                                                         const ReaderRunLimits& limits = {});

}  // namespace ledvik::workpapers
