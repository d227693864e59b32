/*
 * Turns stored bytes into a checked setup paper and a paper back into its two written forms.
 * Reading runs in a fixed order: the file, strict JSON, the schema version, the record, then the
 * validation against the engagement's client and year end, and the first step that fails decides
 * the code. Decoding a value and writing the file form rest on the record schema alone, while the
 * reply form is written member by member and must be kept in step with that schema by hand.
 */
#include "opening_balance/storage/setup_paper.hpp"

#include <type_traits>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "opening_balance/storage/setup_validation.hpp"

namespace ledvik::engagement_setup::opening_balance {

namespace {

// Future is kept apart from Corrupt because the caller gets a different code for a paper written
// under a later schema than for a damaged one.
enum class Gate { Go, Corrupt, Future };

// The schema version is looked at before any other member.
Gate schema_gate(const json::Value& value) {
  const json::Value* version = value.find("schemaVersion");
  if (!value.is_object() || version == nullptr) return Gate::Corrupt;
  std::uint64_t number = 0;
  // A whole number can arrive in either integer form, so both are tried. A negative number, a
  // float such as 2.0 and a text such as "2" match neither branch and count as corrupt.
  if (const std::uint64_t* u = version->as_unsigned()) {
    number = *u;
  } else if (const std::int64_t* s = version->as_signed(); s != nullptr && *s >= 0) {
    number = static_cast<std::uint64_t>(*s);
  } else {
    return Gate::Corrupt;
  }
  // Zero is corrupt, 1 to 3 go on, and 4 or more is a future schema.
  if (number == 0) return Gate::Corrupt;
  if (number >= 4) return Gate::Future;
  return Gate::Go;
}

}  // namespace

// The gate has to come before the record is read: {"schemaVersion":7} lacks the required members,
// so reading the record first would report it as corrupt and not as a future schema.
Result<SetupPaper, std::string> parse_setup_paper(std::string_view bytes, std::string_view client_name,
                                                  std::string_view year_end) {
  const std::string corrupt(setup_corrupt_code);
  // A repeated key is refused by the strict reader: the file is damaged.
  auto value = json::read_strict_json_value(bytes);
  if (!value) return fail(corrupt);
  switch (schema_gate(*value)) {
    case Gate::Corrupt: return fail(corrupt);
    case Gate::Future: return fail(std::string(setup_future_schema_code));
    case Gate::Go: break;
  }
  auto paper = records::read_record<SetupPaper>(*value);
  if (!paper) return fail(corrupt);
  // A well-formed paper of another client or year end ends here, under the same code as a damaged
  // one.
  if (!validate_setup_paper(*paper, client_name, year_end)) return fail(corrupt);
  return std::move(paper).value();
}

Result<std::optional<StoredSetupPaper>, std::string> read_setup_paper(const std::filesystem::path& path,
                                                                      std::string_view client_name,
                                                                      std::string_view year_end) {
  auto bytes = platform::read_regular_file(path, setup_paper_read_limit);
  if (!bytes) {
    // A file that is not there is a normal result and gives an empty optional. Other read
    // failures, such as a file over the limit or one that is not a regular file, are reported as
    // corrupt, so they cannot be mistaken for a fresh start.
    if (bytes.error().kind == platform::ReadFailure::NotFound) return std::optional<StoredSetupPaper>();
    return fail(std::string(setup_corrupt_code));
  }
  auto paper = parse_setup_paper(*bytes, client_name, year_end);
  if (!paper) return fail(std::move(paper).error());
  // The bytes are handed over only now, because the parse above reads them through a view.
  return std::optional<StoredSetupPaper>(StoredSetupPaper{std::move(paper).value(), std::move(bytes).value()});
}

Result<SetupPaper> decode_setup_paper(const json::Value& value) {
  return records::read_record_from_value<SetupPaper>(value);
}

json::Value serialize_setup_paper(const SetupPaper& paper) { return records::record_to_value(paper); }

// Every member is written, an absent section as null and an empty history as
// [], so the page never meets a missing key.
Result<std::string> write_setup_paper_json(const SetupPaper& p) {
  json::TextWriter out(json::TextStyle::Compact);
  const auto text = [&](std::string_view key, const std::string& value) {
    out.key(key);
    out.text(value);
  };
  // The record to write is picked from the optional's value type, so one helper serves sections of
  // different types.
  const auto section = [&](std::string_view key, const auto& value) {
    out.key(key);
    if (value) {
      records::record<typename std::decay_t<decltype(value)>::value_type>.write(out, *value);
    } else {
      out.null();
    }
  };
  // The same by the vector's element type; an empty list comes out as [].
  const auto history = [&](std::string_view key, const auto& list) {
    out.key(key);
    records::list(records::record<typename std::decay_t<decltype(list)>::value_type>).write(out, list);
  };
  out.begin_object();
  // From here the order of the calls is the order of the reply's members, and it follows the
  // declaration order of the struct. A new member needs a line here as well as in the schema.
  out.key("journalReviews");
  journal_reviews_codec.write(out, p.journal_reviews);
  out.key("journalReviewHistory");
  journal_review_history_codec.write(out, p.journal_review_history);
  out.key("schemaVersion");
  out.unsigned_integer(p.schema_version);
  out.key("revision");
  out.unsigned_integer(p.revision);
  text("clientName", p.client_name);
  text("yearEnd", p.year_end);
  out.key("yearEndConfirmed");
  out.boolean(p.year_end_confirmed);
  text("priorClosingDate", p.prior_closing_date);
  out.key("priorYearEndOverride");
  // Tests whether an override is set, not its value: unset gives null, while a stored false must
  // be written as false.
  if (p.prior_year_end_override) {
    out.boolean(*p.prior_year_end_override);
  } else {
    out.null();
  }
  text("engagementType", p.engagement_type);
  text("priorAuditStatus", p.prior_audit_status);
  text("provider", p.provider);
  text("comparativeBasis", p.comparative_basis);
  section("priorSource", p.prior_source);
  history("priorSourceHistory", p.prior_source_history);
  section("priorReviewDraft", p.prior_review_draft);
  section("clientSource", p.client_source);
  history("clientSourceHistory", p.client_source_history);
  section("clientReviewDraft", p.client_review_draft);
  section("mapping", p.mapping);
  history("mappingHistory", p.mapping_history);
  section("explanation", p.explanation);
  history("explanationHistory", p.explanation_history);
  section("closing", p.closing);
  history("closingHistory", p.closing_history);
  section("movement", p.movement);
  history("movementHistory", p.movement_history);
  section("procedure", p.procedure);
  history("procedureHistory", p.procedure_history);
  out.end_object();
  return std::move(out).finish();
}

}  // namespace ledvik::engagement_setup::opening_balance
