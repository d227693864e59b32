#include "opening_balance/storage/setup_paper.hpp"

#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "opening_balance/storage/setup_validation.hpp"

namespace ledvik::engagement_setup::opening_balance {

namespace {

enum class Gate { Go, Corrupt, Future };

// The schema version is looked at before any other member.
Gate schema_gate(const json::Value& value) {
  const json::Value* version = value.find("schemaVersion");
  if (!value.is_object() || version == nullptr) return Gate::Corrupt;
  std::uint64_t number = 0;
  if (const std::uint64_t* u = version->as_unsigned()) {
    number = *u;
  } else if (const std::int64_t* s = version->as_signed(); s != nullptr && *s >= 0) {
    number = static_cast<std::uint64_t>(*s);
  } else {
    return Gate::Corrupt;
  }
  if (number == 0) return Gate::Corrupt;
  if (number >= 4) return Gate::Future;
  return Gate::Go;
}

}  // namespace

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
  if (!validate_setup_paper(*paper, client_name, year_end)) return fail(corrupt);
  return std::move(paper).value();
}

Result<std::optional<StoredSetupPaper>, std::string> read_setup_paper(const std::filesystem::path& path,
                                                                      std::string_view client_name,
                                                                      std::string_view year_end) {
  auto bytes = platform::read_regular_file(path, setup_paper_read_limit);
  if (!bytes) {
    if (bytes.error().kind == platform::ReadFailure::NotFound) return std::optional<StoredSetupPaper>();
    return fail(std::string(setup_corrupt_code));
  }
  auto paper = parse_setup_paper(*bytes, client_name, year_end);
  if (!paper) return fail(std::move(paper).error());
  return std::optional<StoredSetupPaper>(StoredSetupPaper{std::move(paper).value(), std::move(bytes).value()});
}

Result<SetupPaper> decode_setup_paper(const json::Value& value) {
  return records::read_record_from_value<SetupPaper>(value);
}

json::Value serialize_setup_paper(const SetupPaper& paper) { return records::record_to_value(paper); }

Result<std::string> write_setup_paper_json(const SetupPaper& paper) { return records::to_compact_text(paper); }

}  // namespace ledvik::engagement_setup::opening_balance
