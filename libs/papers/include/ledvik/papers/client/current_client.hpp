#pragma once
// The current client, the papers home and the preparer.
//
// The engagement set-up program records the engagement the user works on in
// `current-client.json` in the papers root; the other audit programs watch that
// file to notice a switch of client. The papers home is what the set-up
// program reports about a papers root: the root, the suggested default, the
// engagements and the current client. `preparer.json` in the papers root holds
// the user's initials and full name, copied into every new engagement.
//
//   LEDVIK_TRY_VOID(record_current_client(root, "  Acme Ltd ", "2025-02-28"));
//   PapersHome home = papers_home_record(root, default_papers_parent());
//   Preparer preparer = read_preparer(root);   // empty texts when unknown

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::papers {

inline constexpr std::string_view current_client_file_name = "current-client.json";
inline constexpr std::string_view preparer_file_name = "preparer.json";

// ---- Current client ------------------------------------------------------------

// An empty pair means no current client.
struct CurrentClient {
  std::string client_name;
  std::string year_end;
  friend bool operator==(const CurrentClient&, const CurrentClient&) = default;
};

constexpr auto record_schema(records::For<CurrentClient>) {
  using namespace records;
  return schema<CurrentClient>("struct CurrentClient", Unknown::Ignore,
                               required("clientName", &CurrentClient::client_name, records::text),
                               required("yearEnd", &CurrentClient::year_end, records::text));
}

// Reads `current-client.json` text: an object with both members as texts
// (other members ignored), or an array of exactly two texts.
[[nodiscard]] Result<CurrentClient> read_current_client(std::string_view json_text);

// Writes `current-client.json` in `folder` with both texts trimmed. Nothing is
// checked: callers decide which clients may be recorded.
[[nodiscard]] Result<void> record_current_client(const std::filesystem::path& folder,
                                                 std::string_view client_name,
                                                 std::string_view year_end);

// ---- Papers home -----------------------------------------------------------------

struct PapersHome {
  std::string root;
  std::string suggested_default;
  std::vector<EngagementEntry> engagements;
  // Only a valid recorded pair that names a listed engagement exactly.
  std::optional<CurrentClient> current_client;
  friend bool operator==(const PapersHome&, const PapersHome&) = default;
};

constexpr auto record_schema(records::For<PapersHome>) {
  using namespace records;
  return schema<PapersHome>(
      "struct PapersHome", Unknown::Refuse, required("root", &PapersHome::root, records::text),
      required("suggestedDefault", &PapersHome::suggested_default, records::text),
      required("engagements", &PapersHome::engagements, list(record<EngagementEntry>)),
      optional("currentClient", &PapersHome::current_client, record<CurrentClient>,
               Absent::Omit));
}

// The papers home of `root`, with `default_parent`/Ledvik as the suggested
// default. Never fails.
[[nodiscard]] PapersHome papers_home_record(const std::filesystem::path& root,
                                            const std::filesystem::path& default_parent);

// ---- Preparer ----------------------------------------------------------------------

struct Preparer {
  std::string initials;
  std::string full_name;
  friend bool operator==(const Preparer&, const Preparer&) = default;
};

constexpr auto record_schema(records::For<Preparer>) {
  using namespace records;
  return positional_schema<Preparer>("struct Preparer", Unknown::Ignore,
                          required("initials", &Preparer::initials, records::text),
                          required("fullName", &Preparer::full_name, records::text));
}

// `preparer.json` in `folder`: each member trimmed when it is a text, empty
// otherwise; a missing or unreadable file gives empty texts.
[[nodiscard]] Preparer read_preparer(const std::filesystem::path& folder);

// ---- Dates -----------------------------------------------------------------------

// "YYYY-MM-DD" of the calendar day at `moment` in a zone `utc_offset` ahead of
// UTC (negative: behind).
[[nodiscard]] std::string local_date_text(std::chrono::sys_seconds moment,
                                          std::chrono::seconds utc_offset);

// The same for now in this computer's time zone.
[[nodiscard]] std::string today_local_date_text();

}  // namespace ledvik::papers
