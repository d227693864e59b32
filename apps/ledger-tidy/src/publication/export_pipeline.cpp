#include "publication/export_pipeline.hpp"

#include <malloc.h>

#include <algorithm>
#include <span>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/import/interchange_checks/interchange_checks.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"
#include "publication/source_access.hpp"
#include "template/cleaned_workbook.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;
namespace {

namespace interchange = core::interchange;

interchange::SourceIdentity packet_identity(SourceIdentity id) {
  return interchange::SourceIdentity{core::NativeFingerprint{std::move(id.workbook_fingerprint)},
                                     std::move(id.sheet_name),
                                     id.original_row_number,
                                     std::move(id.continuation_rows),
                                     std::move(id.normalized_row_id),
                                     std::move(id.csv_records)};
}

SourceIdentity row_identity(const interchange::SourceIdentity& id) {
  return SourceIdentity{id.workbook_fingerprint.hex, id.sheet_name,       id.original_row_number,
                        id.continuation_rows,        id.normalized_row_id, id.csv_records};
}

std::optional<DateRole> date_role_of(const std::optional<std::string>& word) {
  if (!word) return std::nullopt;
  if (*word == date_role_word(DateRole::posting)) return DateRole::posting;
  if (*word == date_role_word(DateRole::document)) return DateRole::document;
  return std::nullopt;
}

Decimal money_or_zero(std::string_view text) { return import::parse_money(text).value_or(Decimal()); }

// a - b, normalised; nothing when the difference does not fit.
std::optional<Decimal> normalised_difference(const Decimal& a, const Decimal& b) {
  auto difference = a.checked_sub(b);
  if (!difference) return decimal_difference(a, b);
  return difference->normalized();
}

std::optional<std::string> legacy_signed_amount(const core::PostingProof& posting) {
  const auto debit = Decimal::parse(posting.debit.value_or("0"));
  const auto credit = Decimal::parse(posting.credit.value_or("0"));
  if (!debit || !credit) return std::nullopt;
  const auto difference = normalised_difference(*debit, *credit);
  if (!difference) return std::nullopt;
  return decimal_text(*difference);
}

// The kept rows, by reference into the population.
std::vector<const ClassifiedRow*> kept_rows(const std::vector<ClassifiedRow>& rows) {
  std::vector<const ClassifiedRow*> kept;
  for (const ClassifiedRow& row : rows) {
    if (row.fate == RowFate::keep) kept.push_back(&row);
  }
  return kept;
}

// The workbook rows of a signed export, built from the packet itself.
Result<std::vector<ClassifiedRow>, CommandError> signed_workbook_rows(const interchange::InterchangeFile& file) {
  std::map<std::uint32_t, const core::SignedOccurrence*> occurrences;
  for (const core::SignedOccurrence& o : file.signed_source_population->occurrences) {
    occurrences[o.source.source_row] = &o;
  }
  std::vector<ClassifiedRow> rows;
  rows.reserve(file.records.size());
  for (const interchange::GeneralLedgerRecord& record : file.records) {
    const auto found = occurrences.find(record.source_row_identity.original_row_number);
    if (found == occurrences.end()) return fail(export_failed());
    ClassifiedRow row;
    row.identity = row_identity(record.source_row_identity);
    row.fate = RowFate::keep;
    row.account_code = record.account_code;
    row.account_name = record.account_name;
    row.account_code_synthesised = record.account_code_synthesised;
    row.date = record.date;
    row.date_role = date_role_of(record.date_role);
    row.reference = record.reference;
    row.description = record.description;
    row.source_type = record.source_type;
    row.debit = found->second->projected.debit;
    row.credit = found->second->projected.credit;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

PublicationChecks publication_checks_for(const ExportServices& services, const ProvedSignedPacket& proved) {
  PublicationChecks checks = services.publication;
  if (!checks.verify_legacy_population) checks.verify_legacy_population = services.verify_legacy_population;
  if (!checks.read_signed_population) {
    // The proof is the export's own read, so it stands only for the same check.
    checks.read_signed_population = services.signed_evidence.read_signed_population;
    checks.proved_signed = proved;
  }
  if (!checks.check_signed_packet && services.signed_evidence.read_signed_population &&
      services.signed_evidence.verify_signed_original_source) {
    const SignedEvidenceServices evidence = services.signed_evidence;
    checks.check_signed_packet = [evidence, proved](json::Value&& packet, std::string_view workbook) {
      return check_signed_packet_value(std::move(packet), workbook, evidence, proved);
    };
  }
  return checks;
}

ExportServices shared_evidence_services() {
  ExportServices services;
  services.signed_evidence.read_signed_population = [](const json::Value& packet) {
    return import::check_gl_interchange_retention(packet);
  };
  services.signed_evidence.verify_signed_original_source =
      [](const core::SignedPopulation& population) -> Result<void> {
    LEDVIK_TRY_VOID(import::read_signed_population(core::signed_population_to_value(population)));
    return ok();
  };
  services.publication.check_plain_packet = [](const interchange::InterchangeFile& packet) {
    return import::check_plain_interchange_retention(packet);
  };
  services.verify_legacy_population = [](const json::Value& packet) -> Result<void> {
    LEDVIK_TRY_VOID(import::check_gl_interchange_retention(packet));
    return ok();
  };
  return services;
}

std::string padded_signed_amount(std::string_view debit, std::string_view credit) {
  const auto difference = normalised_difference(money_or_zero(debit), money_or_zero(credit));
  if (!difference) return std::string();  // beyond exact decimals: refused by the caller
  Decimal value = *difference;
  if (value.scale() < 2) {
    if (auto widened = value.with_scale(2)) value = *widened;
  }
  return value.to_text();
}

namespace {

// A member of the population, moved out when the population is given up
// (`Take`), otherwise read.
template <bool Take, class T>
decltype(auto) pass(T& member) {
  if constexpr (Take) {
    return std::move(member);
  } else {
    return static_cast<const T&>(member);
  }
}

// The lookups that give a record its evidence, built once per export; they
// point into the population.
struct RecordSources {
  std::map<std::pair<std::string, std::uint32_t>, const core::AmountEvidence*> evidence;
  std::map<std::uint32_t, const core::SignedOccurrence*> occurrences;
  std::map<std::uint32_t, const core::PostingProof*> proved;
};

RecordSources record_sources(const ExportPopulation& population) {
  RecordSources sources;
  const std::string basis_sheet = population.amount_basis ? population.amount_basis->source_sheet : std::string();
  for (const core::AmountEvidence& e : population.amount_evidence) {
    sources.evidence[{e.source_sheet.value_or(basis_sheet), e.source_row}] = &e;  // a later entry wins
  }
  if (population.signed_population) {
    for (const core::SignedOccurrence& o : population.signed_population->occurrences) {
      sources.occurrences[o.source.source_row] = &o;
    }
  }
  if (population.legacy_population) {
    for (const core::BlockProof& block : population.legacy_population->proof.blocks) {
      for (const core::PostingProof& posting : block.postings) sources.proved[posting.row] = &posting;
    }
  }
  return sources;
}

// The packet record of a kept row, its texts moved out of the row when the
// population is given up (`Take`).
template <bool Take>
Result<interchange::GeneralLedgerRecord, CommandError> record_of(
    std::conditional_t<Take, ClassifiedRow&, const ClassifiedRow&> row, const RecordSources& sources) {
  interchange::GeneralLedgerRecord record;
  record.account_code = pass<Take>(row.account_code);
  record.account_name = pass<Take>(row.account_name);
  record.account_code_synthesised = row.account_code_synthesised;
  record.date = pass<Take>(row.date);
  if (row.date_role) record.date_role = std::string(date_role_word(*row.date_role));
  record.reference = pass<Take>(row.reference);
  record.description = pass<Take>(row.description);
  record.source_type = pass<Take>(row.source_type);
  record.signed_amount = padded_signed_amount(row.debit, row.credit);
  if (record.signed_amount.empty()) return fail(export_failed());
  record.debit_as_shown = pass<Take>(row.debit);
  record.credit_as_shown = pass<Take>(row.credit);
  record.source_row_identity = packet_identity(pass<Take>(row.identity));
  const std::uint32_t number = record.source_row_identity.original_row_number;
  if (auto e = sources.evidence.find({record.source_row_identity.sheet_name, number}); e != sources.evidence.end()) {
    record.amount_evidence = *e->second;
  }
  if (auto o = sources.occurrences.find(number); o != sources.occurrences.end()) {
    // A signed posting's sides are its occurrence's projection; the record
    // claims no debit and credit as shown, which the source never had and
    // which the retention check of every reader refuses.
    record.signed_amount = o->second->projected.signed_value;
    record.debit_as_shown.reset();
    record.credit_as_shown.reset();
  }
  if (auto p = sources.proved.find(number); p != sources.proved.end()) {
    auto legacy = legacy_signed_amount(*p->second);
    if (!legacy) return fail(export_failed());
    record.signed_amount = std::move(*legacy);
  }
  record.contra_account = pass<Take>(row.contra_account);
  record.transaction_number = pass<Take>(row.transaction_number);
  record.entered_by = pass<Take>(row.entered_by);
  return record;
}

// Everything of the packet but its records and populations.
interchange::InterchangeFile packet_envelope(const ExportPopulation& population) {
  interchange::InterchangeFile file;
  file.version = population.summary.interchange_version;
  file.summary = population.summary;
  file.amount_basis = population.amount_basis;
  return file;
}

// The one assembly of the whole packet: from a population that is kept, or
// from one given up, whose rows and populations then move into the packet
// instead of being copied.
template <bool Take>
Result<interchange::InterchangeFile, CommandError> assemble(
    std::conditional_t<Take, ExportPopulation&, const ExportPopulation&> population) {
  interchange::InterchangeFile file = packet_envelope(population);
  {
    const RecordSources sources = record_sources(population);
    // One allocation for the records: a growing vector would hold its old and
    // new storage at once, the export's peak.
    file.records.reserve(static_cast<std::size_t>(std::count_if(
        population.rows.begin(), population.rows.end(), [](const ClassifiedRow& r) { return r.fate == RowFate::keep; })));
    for (auto& row : population.rows) {
      if (row.fate != RowFate::keep) continue;
      LEDVIK_TRY(auto record, record_of<Take>(row, sources));
      file.records.push_back(std::move(record));
    }
  }
  // The lookups above point into the populations: they move only now.
  file.signed_source_population = pass<Take>(population.signed_population);
  file.legacy_alignment_population = pass<Take>(population.legacy_population);
  return file;
}

// The pretty text of the packet's list of records opened and closed around
// its elements, as an object of that one member gives it: the elements in
// between are written at the depth, and with the separators, they have in
// the whole packet.
constexpr std::string_view records_opened = "{\n  \"records\": [";
constexpr std::string_view records_closed = "\n  ]\n}";

// The elements of a piece of records as the whole packet's text holds them:
// after the first element of the list, each piece begins with a comma.
Result<void> append_record_elements(std::string& text, std::span<const interchange::GeneralLedgerRecord> records,
                                    bool first) {
  json::TextWriter out(json::TextStyle::Pretty);
  out.begin_object();
  out.key("records");
  out.begin_array();
  for (const interchange::GeneralLedgerRecord& record : records) records::write_record(out, record);
  out.end_array();
  out.end_object();
  LEDVIK_TRY(std::string piece, std::move(out).finish());
  if (!piece.starts_with(records_opened) || !piece.ends_with(records_closed) ||
      piece.size() <= records_opened.size() + records_closed.size()) {
    return fail("the list of records is not written as expected");
  }
  if (!first) text += ',';
  text.append(piece, records_opened.size(), piece.size() - records_opened.size() - records_closed.size());
  return ok();
}

}  // namespace

PlainPacketText plain_packet_text(const ExportPopulation& population, const PublicationChecks* checks,
                                  std::size_t piece_records) {
  PlainPacketText result;
  if (population.signed_population || population.legacy_population || piece_records == 0) {
    result.assembled = fail(export_failed());
    return result;
  }
  // The envelope's text around its empty list of records, which is the only
  // member named so at the first depth.
  constexpr std::string_view empty_records = "\n  \"records\": []";
  auto envelope = interchange::write_interchange_packet(packet_envelope(population));
  const std::size_t records_at = envelope ? envelope->find(empty_records) : std::string::npos;
  const std::size_t close_at = records_at + empty_records.size() - 1;
  if (records_at == std::string::npos) {
    result.text = envelope ? fail("the packet has no list of records") : fail(std::move(envelope).error());
    return result;
  }

  const RecordSources sources = record_sources(population);
  // The piece holds the envelope, for the checks, and its records in turn.
  interchange::InterchangeFile piece = packet_envelope(population);
  piece.records.reserve(piece_records);
  const auto kept = static_cast<std::size_t>(std::count_if(
      population.rows.begin(), population.rows.end(), [](const ClassifiedRow& r) { return r.fate == RowFate::keep; }));
  std::string text(*envelope, 0, close_at);
  std::size_t written = 0;
  Result<void> appended = ok();
  auto next_row = population.rows.begin();
  while (written < kept) {
    piece.records.clear();
    while (piece.records.size() < piece_records && next_row != population.rows.end()) {
      const ClassifiedRow& row = *next_row++;
      if (row.fate != RowFate::keep) continue;
      auto record = record_of<false>(row, sources);
      if (!record) {
        result.assembled = fail(std::move(record).error());
        return result;
      }
      piece.records.push_back(std::move(record).value());
    }
    // The piece is checked beside its writing. The first refusal is the
    // packet's; later pieces are still assembled and written, as a whole
    // packet would be, but no longer checked.
    auto write_piece = [&] {
      if (appended) appended = append_record_elements(text, piece.records, written == 0);
    };
    if (checks != nullptr && result.checked) {
      Result<void, CommandError> checked = ok();
      core::run_beside([&] { checked = check_plain_packet_piece(piece, *checks); }, write_piece);
      if (!checked) result.checked = std::move(checked);
    } else {
      write_piece();
    }
    if (written == 0 && piece.records.size() < kept) {
      // Room for the whole text at once, from the first piece's bytes per
      // record and a quarter more, so that it is never held twice while it
      // is copied to grow; a text that outgrows the room still grows.
      const std::size_t per_record = text.size() / piece.records.size() + 1;
      text.reserve(text.size() + per_record * (kept - piece.records.size()) * 5 / 4 + envelope->size());
    }
    written += piece.records.size();
  }
  if (!appended) {
    result.text = fail(std::move(appended).error());
    return result;
  }
  if (kept > 0) text += "\n  ";
  text.append(*envelope, close_at);
  result.text = std::move(text);
  return result;
}

namespace {

Result<ExportResult, CommandError> export_signed(ExportPopulation population, std::string_view source_path,
                                                 std::string_view source_digest, std::string_view workbook_path,
                                                 const ExportServices& services);

// The workbook of a plain export, never an exception.
Result<std::string> built_workbook(const CleanedWorkbookInput& input) noexcept {
  try {
    return build_cleaned_workbook(input);
  } catch (...) {
    return fail("the workbook could not be built");
  }
}

}  // namespace

Result<interchange::InterchangeFile, CommandError> assemble_interchange(const ExportPopulation& population) {
  return assemble<false>(population);
}

Result<ExportResult, CommandError> export_cleaned_ledger(ExportPopulation population, std::string_view source_path,
                                                        std::string_view source_digest,
                                                        std::string_view workbook_path,
                                                        const ExportServices& services) {
  if (auto gap = cleaned_ledger_readiness(population)) return fail(mapping_incomplete(*gap));
  if (population.signed_population) return export_signed(std::move(population), source_path, source_digest,
                                                         workbook_path, services);
  const std::vector<const ClassifiedRow*> kept = kept_rows(population.rows);
  const std::string packet_path = interchange::packet_path_for_workbook(workbook_path);
  const std::filesystem::path workbook_file{std::string(workbook_path)};
  const PublicationChecks checks = publication_checks_for(services, ProvedSignedPacket{});

  // The workbook is built on a second thread while the packet is assembled,
  // checked, written and (a plain packet) staged for publication here from
  // the same rows, which both only read; the outcomes are then taken in the
  // order a single thread meets them.
  std::optional<Result<std::string>> built;
  std::optional<Result<interchange::InterchangeFile, CommandError>> assembled;
  std::optional<Result<void>> legacy_verified;
  std::optional<Result<std::string>> written;
  std::optional<EarlyPublication> early;
  {
    const CleanedWorkbookInput input{kept, population.rows,
                                     population.amount_basis ? &*population.amount_basis : nullptr,
                                     population.control_cells, nullptr};
    core::run_beside([&] { built.emplace(built_workbook(input)); }, [&] {
      if (population.signed_amount_basis) return;
      const PublicationRequest request{workbook_file, std::filesystem::path(packet_path), {}, {}};
      if (!population.legacy_population) {
        // A plain packet is checked piece by piece as its text is written,
        // and its publication begun and the text staged once it is.
        interchange::InterchangeFile envelope = packet_envelope(population);
        const bool publish_early = EarlyPublication::applies(envelope, checks);
        PlainPacketText packet =
            plain_packet_text(population, publish_early && checks.read_signed_population ? &checks : nullptr);
        if (!packet.assembled) {
          assembled.emplace(fail(std::move(packet.assembled).error()));
          return;
        }
        assembled.emplace(std::move(envelope));
        written.emplace(std::move(packet.text));
        if (!publish_early || !*written) return;
        early.emplace(request, std::move(packet.checked), services.probe);
        early->stage_packet(**written);
        return;
      }
      assembled.emplace(assemble<false>(population));
      if (*assembled && services.verify_legacy_population) {
        legacy_verified.emplace(services.verify_legacy_population(interchange::interchange_to_value(**assembled)));
      }
      if (!*assembled || !(legacy_verified && *legacy_verified)) return;
      written.emplace(interchange::write_interchange_packet(**assembled));
    });
  }
  if (!*built) return fail(export_failed());
  std::string workbook_bytes = std::move(*built).value();
  built.reset();
  if (population.signed_amount_basis) return fail(mapping_incomplete("Complete native signed evidence is unavailable"));
  if (!*assembled) return fail(std::move(*assembled).error());
  interchange::InterchangeFile file = std::move(*assembled).value();
  assembled.reset();

  if (file.legacy_alignment_population) {
    if (!services.verify_legacy_population) return fail(export_failed());
    if (!*legacy_verified) return fail(mapping_incomplete(legacy_verified->error()));
  }
  if (!*written) return fail(export_failed());
  std::optional<std::string> packet_bytes = std::move(*written).value();
  written.reset();

  // The rows are freed beside the source check and the publication.
  Result<void, CommandError> published = ok();
  core::run_beside(
      [&] { std::vector<ClassifiedRow>().swap(population.rows); },
      [&] {
        published = verify_source_digest(source_path, source_digest);
        if (!published) return;
        if (early) {
          published = early->finish(workbook_bytes);
        } else {
          published = publish_cleaned_ledger(
              {workbook_file, std::filesystem::path(packet_path), workbook_bytes, *packet_bytes}, file, checks,
              services.probe);
        }
      });
  LEDVIK_TRY_VOID(published);
  return ExportResult{std::string(workbook_path), packet_path, std::move(population.summary)};
}

namespace {

// A signed export: its workbook is built from the packet, after the packet.
Result<ExportResult, CommandError> export_signed(ExportPopulation population, std::string_view source_path,
                                                 std::string_view source_digest, std::string_view workbook_path,
                                                 const ExportServices& services) {
  std::string workbook_bytes;
  const std::string packet_path = interchange::packet_path_for_workbook(workbook_path);
  // The rows and populations move into the packet; only the summary stays.
  LEDVIK_TRY(interchange::InterchangeFile file, assemble<true>(population));
  std::vector<ClassifiedRow>().swap(population.rows);

  if (file.legacy_alignment_population) {
    if (!services.verify_legacy_population) return fail(export_failed());
    if (auto verified = services.verify_legacy_population(interchange::interchange_to_value(file)); !verified) {
      return fail(mapping_incomplete(verified.error()));
    }
  }
  auto packet_bytes = interchange::write_interchange_packet(file);
  if (!packet_bytes) return fail(export_failed());
  std::optional<std::string> signed_source;  // the original source of a signed packet proved below
  if (file.signed_source_population) {
    if (!services.signed_evidence.read_signed_population) return fail(export_failed());
    // The retention check runs on the packet as it will be published.
    {
      auto written = json::read_strict_json_value(*packet_bytes);
      if (!written) return fail(export_failed());
      auto read = services.signed_evidence.read_signed_population(*written);
      if (!read) return fail(signed_source_invalid(read.error()));
      if (!*read) return fail(export_failed());
      signed_source = (*read)->source_path;
    }
    // The packet read whole is freed; its many small pages go back to the
    // system before the workbook is built and read back.
    malloc_trim(0);
    LEDVIK_TRY(std::vector<ClassifiedRow> rows, signed_workbook_rows(file));
    auto built = build_cleaned_workbook({rows, rows, nullptr, {}, &*file.signed_source_population});
    if (!built) return fail(export_failed());
    workbook_bytes = std::move(built).value();
    LEDVIK_TRY_VOID(check_signed_workbook(workbook_bytes, file, services.signed_evidence));
  }

  LEDVIK_TRY_VOID(verify_source_digest(source_path, source_digest));
  // A signed packet and its workbook were proved above; publication reads
  // both back and need not prove the same pair twice.
  const ProvedSignedPacket proved =
      signed_source ? ProvedSignedPacket{&file, *packet_bytes, &*signed_source, workbook_bytes} : ProvedSignedPacket{};
  LEDVIK_TRY_VOID(publish_cleaned_ledger({std::filesystem::path(std::string(workbook_path)),
                                          std::filesystem::path(packet_path), workbook_bytes, *packet_bytes},
                                         file, publication_checks_for(services, proved), services.probe));
  return ExportResult{std::string(workbook_path), packet_path, std::move(population.summary)};
}

}  // namespace

}  // namespace ledvik::ledger_tidy
