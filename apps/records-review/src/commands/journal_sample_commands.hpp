#pragma once
// The three journal-sample commands' bodies: adopting a journal-picker file
// or folder to start a paper (the sample found, read, and filed as
// `journal-sample.v1.json` in the client's engagement folder under the
// engagement locks), and importing the engagement folder's sample or a
// picked file into an open paper (read only). A file of the journal
// picker's pair (`journal-sample.v1.json`, `journal-sample.xlsx`) is read,
// and the adoption's packet filed, under the pair's publication lock once a
// killed save of the pair is finished (papers::read_published_pair).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.hpp"
#include "commands/papers_root_commands.hpp"
#include "journal_sample/file_import.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "model/engagement.hpp"
#include "model/journals.hpp"
#include "storage/paper_store.hpp"

namespace ledvik::records_review {

inline constexpr std::string_view journal_sample_file_name = papers::journal_sample_packet_name;

struct ReceiptFile {
  std::string file_name;
  std::uint64_t rows = 0;
  friend bool operator==(const ReceiptFile&, const ReceiptFile&) = default;
};
constexpr auto record_schema(records::For<ReceiptFile>) {
  namespace r = records;
  return r::schema<ReceiptFile>("struct ReceiptFile", r::Unknown::Refuse,
                                r::required("fileName", &ReceiptFile::file_name, r::text),
                                r::required("rows", &ReceiptFile::rows, r::u64));
}

// What the adoption took: only `journals` is ever filled.
struct SampleReceipt {
  std::optional<ReceiptFile> sample;
  std::optional<ReceiptFile> journals;
  std::optional<ReceiptFile> trial_balance;
  std::string taken_at;
  friend bool operator==(const SampleReceipt&, const SampleReceipt&) = default;
};
constexpr auto record_schema(records::For<SampleReceipt>) {
  namespace r = records;
  using S = SampleReceipt;
  constexpr auto null = r::Absent::WriteNull;
  return r::schema<S>("struct SampleReceipt", r::Unknown::Refuse,
                      r::optional("sample", &S::sample, r::record<ReceiptFile>, null),
                      r::optional("journals", &S::journals, r::record<ReceiptFile>, null),
                      r::optional("trialBalance", &S::trial_balance, r::record<ReceiptFile>, null),
                      r::required("takenAt", &S::taken_at, r::text));
}

struct JournalPickerAdoption {
  std::string client_name;
  std::string year_end;
  std::string performance_materiality;
  std::vector<std::string> routine_keywords;
  JournalsImport journals;
  PapersRootStatusReply papers_root;
  std::string engagement_dir;
  std::optional<Engagement> existing_engagement;
  std::optional<SampleReceipt> receipt;  // left out when no journal was taken
};
constexpr auto record_schema(records::For<JournalPickerAdoption>) {
  namespace r = records;
  using A = JournalPickerAdoption;
  return r::schema<A>(
      "struct JournalPickerAdoption", r::Unknown::Refuse, r::required("clientName", &A::client_name, r::text),
      r::required("yearEnd", &A::year_end, r::text),
      r::required("performanceMateriality", &A::performance_materiality, r::text),
      r::required("routineKeywords", &A::routine_keywords, r::list(r::text)),
      r::required("journals", &A::journals, r::record<JournalsImport>),
      r::required("papersRoot", &A::papers_root, r::record<PapersRootStatusReply>),
      r::required("engagementDir", &A::engagement_dir, r::text),
      r::optional("existingEngagement", &A::existing_engagement, r::record<Engagement>, r::Absent::WriteNull),
      r::optional("receipt", &A::receipt, r::record<SampleReceipt>, r::Absent::Omit));
}

// JOURNAL_SAMPLE_MISSING: no sample where the adoption looked.
[[nodiscard]] CommandError journal_sample_not_found();
// JOURNAL_SAMPLE_MISSING: several client folders hold one.
[[nodiscard]] CommandError several_journal_samples();
// JOURNAL_SAMPLE_MISSING: the engagement folder holds none yet.
[[nodiscard]] CommandError no_engagement_sample(std::string_view client_name, std::string_view year_end);

// adopt_journal_picker_folder's body, `folders` named before it runs.
[[nodiscard]] Result<JournalPickerAdoption, CommandError> adopt_journal_picker_folder(const ProgramFolders& folders,
                                                                                      std::string_view path,
                                                                                      const Clock& clock);

// import_engagement_journal_sample's body under the papers root `root`.
[[nodiscard]] Result<JournalsImport, CommandError> import_engagement_journal_sample(
    const std::filesystem::path& root, std::string_view client_name, std::string_view year_end,
    bool association_confirmed, const Clock& clock);

// import_journals' body.
[[nodiscard]] Result<JournalsImport, CommandError> import_picked_journals(std::string_view path,
                                                                          std::string_view client_name,
                                                                          std::string_view year_end,
                                                                          bool association_confirmed,
                                                                          const Clock& clock);

[[nodiscard]] Result<std::string> adoption_reply_text(const JournalPickerAdoption& adoption);
[[nodiscard]] Result<std::string> journals_reply_text(const JournalsImport& journals);

}  // namespace ledvik::records_review
