#pragma once
// The journal picker's nine commands, declared once, with the records that
// cross the command bridge: the arguments the page sends and the replies.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::journal_picker {

// ---- Arguments -------------------------------------------------------------------

using program_kit::ClientArguments;
using program_kit::PathArguments;

struct BackupArguments {
  std::string json;
  std::string suggested_name;
};
constexpr auto record_schema(records::For<BackupArguments>) {
  namespace r = records;
  return r::schema<BackupArguments>("struct BackupArguments", r::Unknown::Ignore,
                                    r::required("json", &BackupArguments::json, r::text),
                                    r::required("suggestedName", &BackupArguments::suggested_name, r::text));
}

// The two sample saves' workbook bytes are read straight from their text
// (ArgumentReader::required_bytes); these records give the table their
// members and order. The packet comes as its text under `json`, or, with
// `packetLength`, as the last that many bytes sent with the workbook's, its
// own UTF-8 (a large packet never crosses as a text inside the call's JSON);
// once read, `json` holds the packet's text either way.
struct SampleCopyArguments {
  std::vector<std::uint8_t> xlsx_bytes;
  std::optional<std::string> json;
  std::optional<std::uint64_t> packet_length;
  std::string suggested_name;
};
constexpr auto record_schema(records::For<SampleCopyArguments>) {
  namespace r = records;
  using A = SampleCopyArguments;
  return r::schema<A>("struct SampleCopyArguments", r::Unknown::Ignore,
                      r::required("xlsxBytes", &A::xlsx_bytes, r::list(r::u8)),
                      r::optional("json", &A::json, r::text, r::Absent::Omit),
                      r::optional("packetLength", &A::packet_length, r::u64, r::Absent::Omit),
                      r::required("suggestedName", &A::suggested_name, r::text));
}

struct EngagementSaveArguments {
  std::vector<std::uint8_t> xlsx_bytes;
  std::optional<std::string> json;
  std::optional<std::uint64_t> packet_length;
  std::string client_name;
  std::string year_end;
  // The user's say that a stored sample that does not read may be saved over.
  std::optional<bool> replace_damaged;
};
constexpr auto record_schema(records::For<EngagementSaveArguments>) {
  namespace r = records;
  using A = EngagementSaveArguments;
  return r::schema<A>("struct EngagementSaveArguments", r::Unknown::Ignore,
                      r::required("xlsxBytes", &A::xlsx_bytes, r::list(r::u8)),
                      r::optional("json", &A::json, r::text, r::Absent::Omit),
                      r::optional("packetLength", &A::packet_length, r::u64, r::Absent::Omit),
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::optional("replaceDamaged", &A::replace_damaged, r::boolean, r::Absent::Omit));
}

struct ReportGridArguments {
  std::vector<std::uint8_t> bytes;
};
constexpr auto record_schema(records::For<ReportGridArguments>) {
  namespace r = records;
  return r::schema<ReportGridArguments>("struct ReportGridArguments", r::Unknown::Ignore,
                                        r::required("bytes", &ReportGridArguments::bytes, r::list(r::u8)));
}

// ---- Replies ---------------------------------------------------------------------

// papers_root_status and set_papers_root: the kit's reply, then the launch
// engagement's performance materiality.
struct PapersRootStatusReply : program_kit::PapersRootStatusReply {
  std::optional<std::string> launch_performance;
  friend bool operator==(const PapersRootStatusReply&, const PapersRootStatusReply&) = default;
};
constexpr auto record_schema(records::For<PapersRootStatusReply>) {
  namespace r = records;
  using S = PapersRootStatusReply;
  return program_kit::papers_root_status_schema<S>(
      r::optional("launchPerformance", &S::launch_performance, r::text, r::Absent::WriteNull));
}

// save_sample_copy and save_sample_to_engagement.
struct SavedSampleFiles {
  std::string xlsx_path;
  std::string json_path;
  std::string engagement_dir;
  friend bool operator==(const SavedSampleFiles&, const SavedSampleFiles&) = default;
};
constexpr auto record_schema(records::For<SavedSampleFiles>) {
  namespace r = records;
  using S = SavedSampleFiles;
  return r::schema<S>("struct SavedSampleFiles", r::Unknown::Refuse, r::required("xlsxPath", &S::xlsx_path, r::text),
                      r::required("jsonPath", &S::json_path, r::text),
                      r::required("engagementDir", &S::engagement_dir, r::text));
}

// The journal sample stored in an engagement folder, as read when the
// engagement opens: its packet, and when that does not read as a journal
// sample, why and where a copy of it was kept.
struct EngagementSample {
  std::string file;
  bool damaged = false;
  std::optional<std::string> reason;
  std::optional<std::string> kept_as;
  friend bool operator==(const EngagementSample&, const EngagementSample&) = default;
};
constexpr auto record_schema(records::For<EngagementSample>) {
  namespace r = records;
  using S = EngagementSample;
  return r::schema<S>("struct EngagementSample", r::Unknown::Refuse, r::required("file", &S::file, r::text),
                      r::required("damaged", &S::damaged, r::boolean),
                      r::optional("reason", &S::reason, r::text, r::Absent::WriteNull),
                      r::optional("keptAs", &S::kept_as, r::text, r::Absent::WriteNull));
}

// ---- The table -------------------------------------------------------------------

[[nodiscard]] std::span<const program_kit::CommandEntry> journal_picker_commands();

// The page's module of the table (ui/src/generated/commandTable.ts).
[[nodiscard]] std::string page_command_table();

}  // namespace ledvik::journal_picker
