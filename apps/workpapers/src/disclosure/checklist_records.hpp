#pragma once
// The small records of the disclosure checklist's replies, the sign-off time
// stamp and the preview of a firm's checklist file.
//
//   std::string signed_at = format_local_timestamp();           // "2026-03-01T09:05:03+02:00"
//   LEDVIK_TRY(ChecklistPreview preview, preview_disclosure_checklist(bytes));
//
// Every record here is written compact, members in table order, every member
// always written (zero counts and empty texts included). A checklist view
// holds `hidden` (HiddenSection), `findings` (Finding, checklist_paper.hpp)
// and `conclusion` (ChecklistConclusion). The content file of an installed
// checklist is named by disclosure_library_dir (installed_pointer.hpp).

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers::disclosure {

// A checklist section hidden by a screener answer.
struct HiddenSection {
  std::string section;
  std::string question;
  std::string answer;  // "No"
  friend bool operator==(const HiddenSection&, const HiddenSection&) = default;
};

constexpr auto record_schema(records::For<HiddenSection>) {
  namespace r = records;
  using H = HiddenSection;
  return r::schema<H>("struct HiddenSection", r::Unknown::Ignore, r::required("section", &H::section, r::text),
                      r::required("question", &H::question, r::text), r::required("answer", &H::answer, r::text));
}

struct ChecklistConclusion {
  bool draft = true;
  std::string words;
  std::uint32_t unanswered = 0;
  std::uint32_t complied = 0;
  std::uint32_t not_complied = 0;
  std::uint32_t not_applicable = 0;
  friend bool operator==(const ChecklistConclusion&, const ChecklistConclusion&) = default;
};

constexpr auto record_schema(records::For<ChecklistConclusion>) {
  namespace r = records;
  using C = ChecklistConclusion;
  return r::schema<C>("struct ChecklistConclusion", r::Unknown::Ignore, r::required("draft", &C::draft, r::boolean),
                      r::required("words", &C::words, r::text), r::required("unanswered", &C::unanswered, r::u32),
                      r::required("complied", &C::complied, r::u32),
                      r::required("notComplied", &C::not_complied, r::u32),
                      r::required("notApplicable", &C::not_applicable, r::u32));
}

// What a firm's checklist file would install.
struct ChecklistPreview {
  std::string message;  // "Unverified local checklist, {count} requirements, fingerprint {12 digits}. ..."
  std::string sha256;   // of the bytes exactly as given, 64 lower-case hexadecimal digits
  std::uint64_t count = 0;
  friend bool operator==(const ChecklistPreview&, const ChecklistPreview&) = default;
};

constexpr auto record_schema(records::For<ChecklistPreview>) {
  namespace r = records;
  using P = ChecklistPreview;
  return r::schema<P>("struct ChecklistPreview", r::Unknown::Ignore, r::required("message", &P::message, r::text),
                      r::required("sha256", &P::sha256, r::text), r::required("count", &P::count, r::u64));
}

// The local wall-clock time now with its offset from UTC, to the second:
// "%Y-%m-%dT%H:%M:%S" and "+HH:MM". Cannot fail.
[[nodiscard]] std::string format_local_timestamp();
// The same for the moment `at` (seconds since 1970-01-01T00:00:00Z).
[[nodiscard]] std::string format_local_time(std::time_t at);

// The preview of a checklist file, or the check's refusal
// (validate_disclosure_checklist_file). Writes nothing.
[[nodiscard]] Result<ChecklistPreview> preview_disclosure_checklist(std::string_view bytes);

}  // namespace ledvik::workpapers::disclosure
