// A project's imported evidence: accepting a reviewed import, and handing
// the page the accepted rows and a finalised snapshot whole.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "commands/project_bodies.hpp"
#include "commands/sized_text.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/json/written.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/threads/in_blocks.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/run/workbook_import.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/project/clock.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/project/snapshot.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"
#include "ledvik/sample_planning/trialbalance/section_movements.hpp"

namespace ledvik::sample_planner {

namespace {

namespace sp = sample_planning;
namespace pj = sample_planning::project;

// 64 digits 0 to 9 and letters a to f, as a fingerprint is written.
bool lower_hex_fingerprint(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Project sound, fingerprint well formed, path acceptable, workbook
// unchanged, import reproducible, result unchanged; then the acceptance.
CommandAnswer accept_import(const PlannerCommand& command, DecodedArguments& args) {
  // The import's rows are digested once for the acceptance fingerprint; the
  // acceptance and the changed project's validation resume past them.
  const pj::KeptDigestScope kept;
  pj::AuditProject project = args.take<pj::AuditProject>(0);
  const ImportFileRequest request = args.take<ImportFileRequest>(1);
  const std::string expected = args.text(2);
  const std::string actor = args.text(3);

  auto reimported = run_worker([&]() -> Result<sp::ImportResult, CommandError> {
    if (auto issues = pj::validate_project_document(project); !issues.empty()) {
      return fail(command_error_from_issues(std::move(issues)));
    }
    if (!lower_hex_fingerprint(expected)) {
      return fail(coded_error("AUDIT_IMPORT_ACCEPTANCE_FINGERPRINT_INVALID",
                              "Run and review the native import preflight before accepting it."));
    }
    LEDVIK_TRY(const std::string path, pj::validate_workbook_path(request.path));
    return sp::import_reviewed_workbook(path, request.expected_workbook_fingerprint, request.sheet_name,
                                        request.header_row, request.mapping, request.conventions,
                                        request.requirements, request.decisions);
  });
  if (!reimported) return worker_stopped_answer(command.worker, reimported.error());
  if (!*reimported) return fail(std::move(reimported->error()));
  sp::ImportResult import = std::move(**reimported);

  // The time of acceptance, read once. The project's state as accepted,
  // should the import be the one reviewed, is digested up to its rows here,
  // and the acceptance fingerprint's one writing of the rows carries it past
  // them: the accepted project's state fingerprint resumes there.
  const records::UtcInstant now = pj::utc_now();
  const auto foreseen = pj::foreseen_acceptance_digest(project, import, actor, now, expected);
  // Fingerprinted while its record is checked on a second thread: proved
  // sound, the acceptance does not check its rows again.
  auto fingerprint = pj::fingerprint_and_check_import(import, foreseen.get());
  if (!fingerprint) return fail(issue_error(std::move(fingerprint.error())));
  if (*fingerprint != expected) {
    return fail(coded_error("AUDIT_IMPORT_PREVIEW_CHANGED",
                            "The source workbook or reviewed import choices changed after preflight. Run and review "
                            "the native preflight again before accepting it."));
  }
  return run_project_sequence(
      command.second_worker, std::move(project),
      [&](pj::AuditProject& changed, records::UtcInstant at) {
        return pj::apply_accepted_import(changed, std::move(import), actor, at);
      },
      now);
}

// The accepted rows in stored order, written from the project's own list.
CommandAnswer import_rows(const PlannerCommand& command, DecodedArguments& args) {
  const auto& project = args.get<pj::AuditProject>(0);
  auto outcome = run_worker([&]() -> CommandAnswer {
    if (!project.accepted_import) {
      return fail(coded_error("AUDIT_IMPORT_NOT_ACCEPTED", "This account has no accepted import yet."));
    }
    json::TextWriter out(json::TextStyle::Compact);
    out.begin_array();
    for (const sp::ImportedRow& row : project.accepted_import->import.rows.get()) records::write_record(out, row);
    out.end_array();
    auto text = std::move(out).finish();
    if (!text) return fail(audit_error(sp::project_error_code, text.error()));
    return std::move(*text);
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

// The accepted rows' movements per account code, for the page's movement
// table: the table's figures without the rows themselves.
CommandAnswer import_movements(const PlannerCommand& command, DecodedArguments& args) {
  const auto& project = args.get<pj::AuditProject>(0);
  auto outcome = run_worker([&]() -> CommandAnswer {
    if (!project.accepted_import) {
      return fail(coded_error("AUDIT_IMPORT_NOT_ACCEPTED", "This account has no accepted import yet."));
    }
    const auto movements = sp::trialbalance::section_movements(project.accepted_import->import.rows.get());
    auto text = records::to_compact_text_with(sp::trialbalance::section_movements_codec, movements);
    if (!text) return fail(audit_error(sp::project_error_code, text.error()));
    return std::move(*text);
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

// The snapshot's 18 members in table order; a missing section scope or
// reconciliation is written as null rather than left out. Written compact
// (the text writer's compact bytes, its rows written without its
// per-character escaping), to a length counter or into the buffer.
template <class Writer>
void write_snapshot_evidence(Writer& out, const pj::FinalisedSelectionSnapshot& snapshot) {
  static constexpr auto members = pj::snapshot_members();
  out.begin_object();
  std::apply(
      [&](const auto&... member) {
        auto write = [&](const auto& m) {
          if (m.key == "sectionScope" && !snapshot.section_scope) {
            out.key(m.key);
            out.null();
          } else if (m.key == "trialBalanceReconciliation" && !snapshot.trial_balance_reconciliation) {
            out.key(m.key);
            out.null();
          } else {
            m.write(out, snapshot);
          }
        };
        (write(member), ...);
      },
      members);
  out.end_object();
}

CommandAnswer snapshot_evidence(const PlannerCommand& command, DecodedArguments& args) {
  const CommandProofs proofs;
  const auto& project = args.get<pj::AuditProject>(0);
  const std::string& snapshot_id = args.text(1);
  auto outcome = run_worker([&]() -> CommandAnswer {
    if (auto issues = pj::validate_project_document(project); !issues.empty()) {
      return fail(command_error_from_issues(std::move(issues)));
    }
    for (const pj::FinalisedSelectionSnapshot& snapshot : project.finalised_snapshots) {
      if (snapshot.snapshot_id != snapshot_id) continue;
      auto text = snapshot_evidence_text(snapshot);
      if (!text) return fail(audit_error(sp::project_error_code, text.error()));
      return std::move(*text);
    }
    return fail(coded_error("AUDIT_SNAPSHOT_NOT_FOUND", "That finalised run is not on this account."));
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

// A long list's text cut as the blocks that write it at once: block b holds
// the elements run_in_blocks gives it, each element's compact text with the
// comma before it (none before the list's first); the list's text is "[",
// the blocks in order, "]".
constexpr std::size_t list_blocks = 3;
struct ListBlockLengths {
  const void* list = nullptr;
  std::array<std::uint64_t, list_blocks> lengths{};
  [[nodiscard]] std::uint64_t list_length() const noexcept {
    std::uint64_t length = 2;
    for (std::uint64_t block : lengths) length += block;
    return length;
  }
};

// Appends element `i`'s compact text by the direct row or unit writer; false
// when it cannot be written so (the list is then left to the record writer
// whole).
bool append_element(std::string& out, const std::vector<sp::ImportedRow>& rows, std::size_t i) {
  return sp::append_row_text(out, rows[i]);
}
bool append_element(std::string& out, const std::vector<sp::PopulationUnit>& units, std::size_t i) {
  return sp::append_unit_text(out, units[i]);
}

// The block lengths of `elements`, counted in blocks at once; nothing when
// an element cannot be written on its own.
template <class Element>
std::optional<ListBlockLengths> list_block_lengths(const void* handle, const std::vector<Element>& elements) {
  ListBlockLengths out{handle, {}};
  std::array<bool, list_blocks> written{true, true, true};
  core::run_in_blocks(elements.size(), list_blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
    std::string text;
    for (std::size_t i = begin; i < end; ++i) {
      text.clear();
      if (!append_element(text, elements, i)) {
        written[block] = false;
        return;
      }
      out.lengths[block] += text.size() + (i == 0 ? 0 : 1);
    }
  });
  for (bool block : written) {
    if (!block) return std::nullopt;
  }
  return out;
}

// Writes `elements` by the blocks `lengths` counted, each block at once,
// into `out` (the list's place, exactly its length). False when an element
// does not come out as counted; `out` then holds nothing of use.
template <class Element>
bool write_list_blocks(char* out, const std::vector<Element>& elements, const ListBlockLengths& lengths) {
  out[0] = '[';
  out[lengths.list_length() - 1] = ']';
  std::array<char*, list_blocks> from{};
  std::size_t at = 1;
  for (std::size_t block = 0; block < list_blocks; ++block) {
    from[block] = out + at;
    at += static_cast<std::size_t>(lengths.lengths[block]);
  }
  std::array<bool, list_blocks> fitted{true, true, true};
  core::run_in_blocks(elements.size(), list_blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
    char* place = from[block];
    char* const limit = place + lengths.lengths[block];
    std::string text;
    for (std::size_t i = begin; i < end; ++i) {
      text.clear();
      if (i != 0) text.push_back(',');
      if (!append_element(text, elements, i) || text.size() > static_cast<std::size_t>(limit - place)) {
        fitted[block] = false;
        return;
      }
      std::memcpy(place, text.data(), text.size());
      place += text.size();
    }
    if (place != limit) fitted[block] = false;
  });
  for (bool block : fitted) {
    if (!block) return false;
  }
  return true;
}

bool is_rows_list(const records::SharedKey& key) {
  return key.codec == &records::shared_codec_tag<sp::SharedRowsCodec>;
}
bool is_units_list(const records::SharedKey& key) {
  return key.codec == &records::shared_codec_tag<std::remove_cvref_t<decltype(sp::units_codec)>>;
}

// The long lists of a snapshot's evidence: the row lists of its import and
// its population's units.
struct EvidenceLists {
  explicit EvidenceLists(const pj::FinalisedSelectionSnapshot& snapshot) : units(&snapshot.population.units) {
    pj::add_row_lists(snapshot.accepted_import.import, rows);
  }
  // Calls `with(elements)` for the list `key` names, if it is one of these.
  template <class With>
  bool visit(const records::SharedKey& key, const With& with) const {
    if (is_rows_list(key)) {
      for (const sp::SharedRows* list : rows) {
        if (list->handle() == key.list) return with(list->get()), true;
      }
    } else if (is_units_list(key) && units->handle() != nullptr && units->handle() == key.list) {
      return with(units->get()), true;
    }
    return false;
  }
  std::vector<const sp::SharedRows*> rows;
  const sp::SharedUnits* units;
};

// The length of a snapshot's compact evidence text, as a compact writer over
// it writes the text: its long lists counted in blocks at once (their
// blocks' lengths kept for the writing), every other byte as it comes.
class EvidenceLength {
 public:
  static constexpr bool replays_shared_values = true;
  explicit EvidenceLength(const pj::FinalisedSelectionSnapshot& snapshot) : lists_(snapshot) {}
  bool append(const char* bytes, std::size_t n) {
    length_ += n;
    keep_frame(std::string_view(bytes, n));
    return true;
  }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }
  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    std::optional<ListBlockLengths> counted;
    lists_.visit(key, [&](const auto& elements) { counted = list_block_lengths(key.list, elements); });
    if (!counted) return produce(*this);
    length_ += counted->list_length();
    counted_.push_back(*counted);
    keep_frame("[]");
    return ok();
  }
  [[nodiscard]] std::uint64_t length() const noexcept { return length_; }
  // The text as counted with each list counted in blocks written as [];
  // nothing when that grew past frame_limit (a long list the blocks did not
  // count), which is then not kept beside the answer.
  [[nodiscard]] const std::optional<std::string>& frame() const noexcept { return frame_; }
  [[nodiscard]] const EvidenceLists& lists() const noexcept { return lists_; }
  [[nodiscard]] const ListBlockLengths* counted(const void* list) const noexcept {
    for (const ListBlockLengths& entry : counted_) {
      if (entry.list == list) return &entry;
    }
    return nullptr;
  }

 private:
  static constexpr std::size_t frame_limit = std::size_t{128} << 20;
  void keep_frame(std::string_view bytes) {
    if (!frame_) return;
    if (frame_->size() + bytes.size() > frame_limit) {
      frame_.reset();
      return;
    }
    frame_->append(bytes);
  }

  EvidenceLists lists_;
  std::vector<ListBlockLengths> counted_;
  std::uint64_t length_ = 0;
  std::optional<std::string> frame_ = std::string();
};

// The deepest the long lists nest, each list itself counted: a unit's
// line's amount evidence cells, [{[{{{{{[{ (rows nest less).
constexpr std::uint32_t list_nesting = 10;

// Writes a snapshot's evidence and vouches for it when it can. The long
// lists are written by the direct row and unit writers, which write only
// their own punctuation and member names (each object's names fixed and
// distinct, or a map's keys), texts they escape (a row with a text that is
// not well-formed UTF-8 they leave to the record writer) and numbers and
// enumeration words they format; they copy no text they did not write. The
// members around the lists, which the record writer writes, are read
// strictly as the count saw them, each list there as [] and with the
// nesting limit less the lists' own. The text is vouched for only when that
// reading accepts them (and they are short enough to be kept for it) and
// every list the count measured was laid as counted; otherwise it goes on as
// a plain text, checked where it is sent.
class EvidenceWriter : json::VouchingWriter {
 public:
  static Result<json::JsonText, std::string> write(const pj::FinalisedSelectionSnapshot& snapshot) {
    EvidenceLength counter(snapshot);
    records::CompactWriter<EvidenceLength> count(counter);
    write_snapshot_evidence(count, snapshot);
    if (auto counted = count.finish(); !counted) return fail(counted.error());
    // The evidence text itself, in a text sized by the count: each long list
    // the count measured is written by its blocks at once, straight into its
    // place; a list whose elements do not come out at the lengths counted is
    // written whole by the record writer.
    bool all_laid = true;
    SizedText text(counter.length(), [&counter, &all_laid](std::string& evidence, const records::SharedKey& key) {
      const ListBlockLengths* lengths = counter.counted(key.list);
      if (lengths == nullptr) return false;
      bool written = false;
      counter.lists().visit(key, [&](const auto& elements) {
        written = lay_at_end(evidence, lengths->list_length(),
                             [&](char* at) { return write_list_blocks(at, elements, *lengths); });
      });
      all_laid = all_laid && written;
      return written;
    });
    records::CompactWriter<decltype(text)> out(text);
    write_snapshot_evidence(out, snapshot);
    if (auto written = out.finish(); !written) return fail(written.error());
    std::string evidence = std::move(text).take();
    if (!all_laid || evidence.size() != counter.length() || !counter.frame() ||
        !json::scan_strict_json(*counter.frame(), json::ReadOptions{json::kNestingLimit - list_nesting})) {
      return json::JsonText(std::move(evidence));
    }
    return vouch(std::move(evidence));
  }
};

}  // namespace

Result<json::JsonText, std::string> snapshot_evidence_text(const pj::FinalisedSelectionSnapshot& snapshot) {
  return EvidenceWriter::write(snapshot);
}

std::optional<CommandAnswer> run_project_evidence_command(const PlannerCommand& command, DecodedArguments& args) {
  const std::string_view name = command.name;
  if (name == "accept_audit_import") return accept_import(command, args);
  if (name == "audit_import_rows") return import_rows(command, args);
  if (name == "audit_import_movements") return import_movements(command, args);
  if (name == "audit_snapshot_evidence") return snapshot_evidence(command, args);
  return std::nullopt;
}

}  // namespace ledvik::sample_planner
