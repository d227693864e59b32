// A project's imported evidence: accepting a reviewed import, and handing
// the page the accepted rows and a finalised snapshot, whole or with only the
// population units, import rows and row members its side model reads (and
// none of the rows where the page holds those of the same import).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "commands/held_projects.hpp"
#include "commands/project_bodies.hpp"
#include "commands/sized_text.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/json/written.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/threads/in_blocks.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/program_kit/memory/memory_return.hpp"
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
void write_snapshot_evidence(Writer& out, const pj::FinalisedSelectionSnapshot& snapshot,
                             const EvidenceParts& parts = {}) {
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
  // Evidence whose units are in part names how many its population holds.
  if (parts.unit_count) {
    out.key("populationUnitCount");
    out.unsigned_integer(*parts.unit_count);
  }
  // Evidence sent without the import rows the page holds says so.
  if (parts.rows_left_out) {
    out.key("importRowsLeftOut");
    out.boolean(true);
  }
  out.end_object();
}

// A long list's text cut as the blocks that write it at once: block b holds
// the elements run_in_blocks gives it, each element's compact text with the
// comma before it (none before the list's first); the list's text is "[",
// the blocks in order, "]".
constexpr std::size_t list_blocks = 3;
struct ListBlockLengths {
  const void* list = nullptr;
  std::array<std::uint64_t, list_blocks> lengths{};
  std::vector<std::uint32_t> elements;  // each element's own length, its comma not counted
  [[nodiscard]] std::uint64_t list_length() const noexcept {
    std::uint64_t length = 2;
    for (std::uint64_t block : lengths) length += block;
    return length;
  }
};

// Appends element `i`'s compact text by the direct row or unit writer (a
// row without its null members where `row_nulls_left_out`); false when it
// cannot be written so (the list is then left to the record writer whole).
bool append_element(std::string& out, const std::vector<sp::ImportedRow>& rows, std::size_t i,
                    bool row_nulls_left_out) {
  return row_nulls_left_out ? sp::append_row_text_without_nulls(out, rows[i]) : sp::append_row_text(out, rows[i]);
}
bool append_element(std::string& out, const std::vector<sp::PopulationUnit>& units, std::size_t i, bool) {
  return sp::append_unit_text(out, units[i]);
}

// The block lengths of `elements`, counted in blocks at once; nothing when
// an element cannot be written on its own.
template <class Element>
std::optional<ListBlockLengths> list_block_lengths(const void* handle, const std::vector<Element>& elements,
                                                   bool row_nulls_left_out) {
  ListBlockLengths out{handle, {}, std::vector<std::uint32_t>(elements.size())};
  std::array<bool, list_blocks> written{true, true, true};
  core::run_in_blocks(elements.size(), list_blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
    std::string text;
    for (std::size_t i = begin; i < end; ++i) {
      text.clear();
      if (!append_element(text, elements, i, row_nulls_left_out) || text.size() > UINT32_MAX) {
        written[block] = false;
        return;
      }
      out.elements[i] = static_cast<std::uint32_t>(text.size());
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
bool write_list_blocks(char* out, const std::vector<Element>& elements, const ListBlockLengths& lengths,
                       bool row_nulls_left_out) {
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
      if (!append_element(text, elements, i, row_nulls_left_out) ||
          text.size() > static_cast<std::size_t>(limit - place)) {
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
// its population's units; whether its rows are written without their null
// members.
struct EvidenceLists {
  EvidenceLists(const pj::FinalisedSelectionSnapshot& snapshot, bool nulls_left_out)
      : units(&snapshot.population.units), row_nulls_left_out(nulls_left_out) {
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
  bool row_nulls_left_out;
};

// The length of a snapshot's compact evidence text, as a compact writer over
// it writes the text: its long lists counted in blocks at once (their
// blocks' lengths kept for the writing), every other byte as it comes.
class EvidenceLength {
 public:
  static constexpr bool replays_shared_values = true;
  EvidenceLength(const pj::FinalisedSelectionSnapshot& snapshot, const EvidenceParts& parts)
      : lists_(snapshot, parts.row_nulls_left_out) {}
  bool append(const char* bytes, std::size_t n) {
    length_ += n;
    keep_frame(std::string_view(bytes, n));
    return true;
  }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }
  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    std::optional<ListBlockLengths> counted;
    lists_.visit(key, [&](const auto& elements) {
      counted = list_block_lengths(key.list, elements, lists_.row_nulls_left_out);
    });
    if (!counted) return produce(*this);
    length_ += counted->list_length();
    if (frame_) places_.push_back(Place{frame_->size(), counted_.size()});
    counted_.push_back(std::move(*counted));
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
  // Where each list counted in blocks stands in the frame (its "[]"), in
  // order, and which of the counted lists it is.
  struct Place {
    std::size_t at;
    std::size_t counted;
  };
  [[nodiscard]] const std::vector<Place>& places() const noexcept { return places_; }
  [[nodiscard]] const std::vector<ListBlockLengths>& all_counted() const noexcept { return counted_; }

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
  std::vector<Place> places_;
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
  // The count of a snapshot's evidence: its length, its frame and its long
  // lists' lengths.
  static Result<void, std::string> count(EvidenceLength& counter, const pj::FinalisedSelectionSnapshot& snapshot,
                                         const EvidenceParts& parts) {
    records::CompactWriter<EvidenceLength> count(counter);
    write_snapshot_evidence(count, snapshot, parts);
    if (auto counted = count.finish(); !counted) return fail(counted.error());
    return ok();
  }

  // Whether the members around the counted lists read strictly, as the count
  // saw them.
  static bool frame_reads(const EvidenceLength& counter) {
    return counter.frame() &&
           json::scan_strict_json(*counter.frame(), json::ReadOptions{json::kNestingLimit - list_nesting});
  }

  static Result<json::JsonText, std::string> write(const pj::FinalisedSelectionSnapshot& snapshot) {
    EvidenceLength counter(snapshot, {});
    LEDVIK_TRY_VOID(count(counter, snapshot, {}));
    return write_counted(counter, snapshot, {});
  }

  static Result<json::JsonText, std::string> write_counted(const EvidenceLength& counter,
                                                           const pj::FinalisedSelectionSnapshot& snapshot,
                                                           const EvidenceParts& parts) {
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
                             [&](char* at) {
                               return write_list_blocks(at, elements, *lengths,
                                                        counter.lists().row_nulls_left_out);
                             });
      });
      all_laid = all_laid && written;
      return written;
    });
    records::CompactWriter<decltype(text)> out(text);
    write_snapshot_evidence(out, snapshot, parts);
    if (auto written = out.finish(); !written) return fail(written.error());
    std::string evidence = std::move(text).take();
    if (!all_laid || evidence.size() != counter.length() || !frame_reads(counter)) {
      return json::JsonText(std::move(evidence));
    }
    return vouch(std::move(evidence));
  }
};

// A snapshot's evidence written as it is sent: the count's frame with each
// counted list written in its "[]" place, a piece at a time, from the lists
// it holds (nothing else of the project). The plan is made from the frame
// and each element's counted length, so the text is written once, as it is
// sent; an element that comes out at another length than counted cuts the
// answer (never a success with other bytes than the held text's).
class EvidenceWriting final : public platform::AnswerWriting {
 public:
  EvidenceWriting(const EvidenceLength& counter, std::function<void()> let_go)
      : frame_(*counter.frame()),
        size_(counter.length()),
        row_nulls_left_out_(counter.lists().row_nulls_left_out),
        let_go_(std::move(let_go)) {
    for (const sp::SharedRows* rows : counter.lists().rows) rows_.push_back(*rows);
    units_ = *counter.lists().units;
    for (const EvidenceLength::Place& place : counter.places()) {
      const ListBlockLengths& counted = counter.all_counted()[place.counted];
      lists_.push_back(List{place.at, counted.list, counted.elements});
    }
  }
  EvidenceWriting(const EvidenceWriting&) = delete;
  EvidenceWriting& operator=(const EvidenceWriting&) = delete;
  ~EvidenceWriting() override {
    // The lists go first; then the pages they held go back.
    rows_.clear();
    units_ = {};
    lists_.clear();
    if (let_go_) let_go_();
  }

  [[nodiscard]] std::uint64_t size() const noexcept override { return size_; }

  void outline(platform::PiecePlanFeed& plan) const override {
    std::size_t from = 0;
    std::string element;
    for (const List& list : lists_) {
      plan.text(std::string_view(frame_).substr(from, list.at - from));
      plan.text("[");
      for (std::size_t i = 0; i < list.lengths.size(); ++i) {
        if (i != 0) plan.text(",");
        if (list.lengths[i] <= plan.limit()) {
          plan.whole(list.lengths[i]);
          continue;
        }
        // Longer than a piece: its bytes, for the plan to look inside.
        element.clear();
        visit(list, [&](const auto& elements) { return append_element(element, elements, i, row_nulls_left_out_); });
        plan.text(element);
      }
      plan.text("]");
      from = list.at + 2;
    }
    plan.text(std::string_view(frame_).substr(from));
  }

  bool next(std::string& out, std::size_t about) override {
    const std::size_t start = out.size();
    while (out.size() - start < about) {
      if (!in_list_) {
        const std::size_t stop = list_ < lists_.size() ? lists_[list_].at : frame_.size();
        if (frame_at_ < stop) {
          out.append(frame_, frame_at_, stop - frame_at_);
          frame_at_ = stop;
          continue;
        }
        if (list_ == lists_.size()) break;
        out += '[';
        in_list_ = true;
        element_ = 0;
        continue;
      }
      const List& list = lists_[list_];
      if (element_ == list.lengths.size()) {
        out += ']';
        in_list_ = false;
        frame_at_ = list.at + 2;
        ++list_;
        continue;
      }
      if (!write_elements(out, list, about - std::min(about, out.size() - start))) return false;
    }
    written_ += out.size() - start;
    return written_ <= size_;
  }

 private:
  struct List {
    std::size_t at;  // its "[]" in the frame
    const void* handle;
    std::vector<std::uint32_t> lengths;
  };

  template <class With>
  bool visit(const List& list, const With& with) const {
    for (const sp::SharedRows& rows : rows_) {
      if (rows.handle() == list.handle) return with(rows.get());
    }
    if (units_.handle() != nullptr && units_.handle() == list.handle) return with(units_.get());
    return false;
  }

  // The next elements of `list`, about `about` bytes of them (at least one),
  // written in a few blocks at once, each straight into its place.
  bool write_elements(std::string& out, const List& list, std::size_t about) {
    const std::size_t first = element_;
    std::size_t end = first;
    std::uint64_t bytes = 0;
    do {
      bytes += list.lengths[end] + (end == 0 ? 0 : 1);
      ++end;
    } while (end < list.lengths.size() && bytes < about);
    const std::size_t base = out.size();
    out.resize(base + static_cast<std::size_t>(bytes));
    std::array<bool, list_blocks> fitted{true, true, true};
    const bool found = visit(list, [&](const auto& elements) {
      core::run_in_blocks(end - first, list_blocks, [&](std::size_t block, std::size_t begin, std::size_t stop) {
        std::size_t at = base;
        for (std::size_t i = first; i < first + begin; ++i) at += list.lengths[i] + (i == 0 ? 0 : 1);
        std::string text;
        for (std::size_t i = first + begin; i < first + stop; ++i) {
          text.clear();
          if (i != 0) text.push_back(',');
          if (!append_element(text, elements, i, row_nulls_left_out_) ||
              text.size() != list.lengths[i] + (i == 0 ? 0 : 1)) {
            fitted[block] = false;
            return;
          }
          std::memcpy(out.data() + at, text.data(), text.size());
          at += text.size();
        }
      });
      return true;
    });
    element_ = end;
    return found && fitted[0] && fitted[1] && fitted[2];
  }

  std::string frame_;
  std::uint64_t size_;
  bool row_nulls_left_out_;
  std::vector<sp::SharedRows> rows_;
  sp::SharedUnits units_;
  std::vector<List> lists_;
  std::function<void()> let_go_;
  // Where the writing stands: in the frame, or in a list at an element.
  std::size_t frame_at_ = 0;
  std::size_t list_ = 0;
  bool in_list_ = false;
  std::size_t element_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace

Result<json::JsonText, std::string> snapshot_evidence_text(const pj::FinalisedSelectionSnapshot& snapshot) {
  return EvidenceWriter::write(snapshot);
}

Result<EvidenceAnswer, std::string> snapshot_evidence_answer(const pj::FinalisedSelectionSnapshot& snapshot,
                                                             std::size_t held_limit,
                                                             const EvidenceParts& parts) {
  EvidenceLength counter(snapshot, parts);
  LEDVIK_TRY_VOID(EvidenceWriter::count(counter, snapshot, parts));
  if (counter.length() > held_limit && EvidenceWriter::frame_reads(counter)) {
    return EvidenceAnswer{{}, std::make_shared<EvidenceWriting>(counter, program_kit::give_memory_back)};
  }
  LEDVIK_TRY(json::JsonText text, EvidenceWriter::write_counted(counter, snapshot, parts));
  return EvidenceAnswer{std::move(text), nullptr};
}

pj::FinalisedSelectionSnapshot snapshot_with_units_named(const pj::FinalisedSelectionSnapshot& snapshot) {
  std::unordered_set<std::string_view> named;
  for (const auto& unit : snapshot.sample_run.selected_units) named.insert(unit.unit_id);
  const auto& preview = snapshot.selection_preview.get();
  for (const auto& assessment : preview.risk_evaluation.unit_assessments) {
    if (!assessment.matches.empty()) named.insert(assessment.unit_id);
  }
  for (const std::string& unit : preview.exclusions.unassigned_residual_units) named.insert(unit);
  std::vector<sp::PopulationUnit> units;
  for (const sp::PopulationUnit& unit : snapshot.population.units.get()) {
    if (named.contains(unit.unit_id)) units.push_back(unit);
  }
  pj::FinalisedSelectionSnapshot in_part = snapshot;
  in_part.population.units = sp::SharedUnits(std::move(units));
  // Of the risk evaluation's assessments, those of the units it matched a rule on.
  auto in_part_preview = preview;
  std::erase_if(in_part_preview.risk_evaluation.unit_assessments,
                [](const auto& assessment) { return assessment.matches.empty(); });
  in_part.selection_preview = decltype(in_part.selection_preview)(std::move(in_part_preview));
  return in_part;
}

namespace {

// An admitted row a side reads only for its issues: its identity, issues,
// decisions and classification, and of its normalised fields its source
// position, where the issue list places it.
sp::ImportedRow issue_row_as_a_side_reads_it(const sp::ImportedRow& row) {
  sp::ImportedRow out;
  out.identity = row.identity;
  out.issues = row.issues;
  out.user_exclusion_decision = row.user_exclusion_decision;
  out.structural_inclusion_override = row.structural_inclusion_override;
  out.classification = row.classification;
  out.normalized.source_row_identity = row.normalized.source_row_identity;
  return out;
}

// A row with only the members a side model reads of it: those above, and of
// its normalised fields the dates, texts and amount it shows.
sp::ImportedRow row_as_a_side_reads_it(const sp::ImportedRow& row) {
  sp::ImportedRow out = issue_row_as_a_side_reads_it(row);
  const sp::NormalizedFields& from = row.normalized;
  sp::NormalizedFields& to = out.normalized;
  to.dates = from.dates;
  to.journal_number = from.journal_number;
  to.document_number = from.document_number;
  to.description = from.description;
  to.account_code = from.account_code;
  to.account_name = from.account_name;
  to.currency = from.currency;
  to.amount = from.amount;
  return out;
}

bool excluded(sp::RowClassification classification) {
  return classification == sp::RowClassification::StructuralExcluded ||
         classification == sp::RowClassification::UserExcluded;
}

}  // namespace

pj::FinalisedSelectionSnapshot snapshot_with_side_model_rows(const pj::FinalisedSelectionSnapshot& snapshot,
                                                              bool rows_held) {
  pj::FinalisedSelectionSnapshot in_part = snapshot;
  sp::ImportResult& imported = in_part.accepted_import.import;
  if (imported.signed_source_account_scope) imported.signed_source_account_scope->complete_rows = sp::SharedRows();
  if (imported.legacy_alignment_account_scope) {
    imported.legacy_alignment_account_scope->complete_rows = sp::SharedRows();
  }
  if (rows_held) {
    imported.rows = sp::SharedRows();
    return in_part;
  }
  const std::vector<sp::ImportedRow>& all = snapshot.accepted_import.import.rows.get();
  // What a side reads of each row, decided in the rows' order (an admitted
  // row's account code counts where it is first met).
  enum class Read : std::uint8_t { Nothing, Issues, Shown };
  std::vector<Read> read(all.size(), Read::Nothing);
  std::unordered_set<std::string_view> codes;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const sp::ImportedRow& row = all[i];
    const std::string* code = row.normalized.account_code ? &*row.normalized.account_code : nullptr;
    const bool first_of_code = !excluded(row.classification) && code != nullptr && codes.insert(*code).second;
    const bool not_admitted = excluded(row.classification) || row.classification == sp::RowClassification::Blocked;
    if (not_admitted || first_of_code) {
      read[i] = Read::Shown;
    } else if (!row.issues.empty()) {
      read[i] = Read::Issues;
    }
  }
  // Each row's place among those read, then the rows written into their
  // places in blocks at once.
  std::vector<std::size_t> place(all.size() + 1, 0);
  for (std::size_t i = 0; i < all.size(); ++i) place[i + 1] = place[i] + (read[i] == Read::Nothing ? 0 : 1);
  std::vector<sp::ImportedRow> rows(place[all.size()]);
  core::run_in_blocks(all.size(), 4, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (read[i] == Read::Shown) rows[place[i]] = row_as_a_side_reads_it(all[i]);
      if (read[i] == Read::Issues) rows[place[i]] = issue_row_as_a_side_reads_it(all[i]);
    }
  });
  imported.rows = sp::SharedRows(std::move(rows));
  return in_part;
}

std::optional<CommandAnswer> run_project_evidence_command(const PlannerCommand& command, DecodedArguments& args) {
  const std::string_view name = command.name;
  if (name == "accept_audit_import") return accept_import(command, args);
  if (name == "audit_import_rows") return import_rows(command, args);
  if (name == "audit_import_movements") return import_movements(command, args);
  return std::nullopt;
}

bool answer_written_command(const PlannerCommand& command, DecodedArguments& args,
                            const platform::Responder& responder) {
  if (command.name != "audit_snapshot_evidence") return false;
  std::shared_ptr<platform::AnswerWriting> written;
  auto answer = [&]() -> CommandAnswer {
    const CommandProofs proofs;
    // A project sent is held once it has passed its checks; one not sent
    // is the held project of the key given.
    std::shared_ptr<const pj::AuditProject> held;
    const bool sent = args.given(0);
    if (sent) {
      held = std::make_shared<const pj::AuditProject>(args.take<pj::AuditProject>(0));
    } else if (const std::string* key = args.find<std::string>(6)) {
      held = held_project(*key);
    }
    if (!held) {
      return fail(coded_error("AUDIT_PROJECT_NOT_HELD", "That project is no longer open here: send it again."));
    }
    const pj::AuditProject& project = *held;
    const std::string& snapshot_id = args.text(1);
    const bool* named_units = args.find<bool>(2);
    const bool* side_rows = args.find<bool>(3);
    const std::string* held_import = args.find<std::string>(4);
    const bool* row_nulls = args.find<bool>(5);
    const bool units_in_part = named_units != nullptr && *named_units;
    const bool rows_in_part = side_rows != nullptr && *side_rows;
    auto outcome = run_worker([&]() -> CommandAnswer {
      if (auto issues = pj::validate_project_document(project); !issues.empty()) {
        return fail(command_error_from_issues(std::move(issues)));
      }
      if (sent) hold_project(held);
      for (const pj::FinalisedSelectionSnapshot& snapshot : project.finalised_snapshots) {
        if (snapshot.snapshot_id != snapshot_id) continue;
        // The rows a page says it holds already are left out where the
        // snapshot's import is the very one they were sent for.
        const bool rows_held = rows_in_part && held_import != nullptr && !held_import->empty() &&
                               *held_import == snapshot.accepted_import.full_import_fingerprint;
        EvidenceParts parts;
        if (units_in_part) parts.unit_count = snapshot.population.units->size();
        parts.rows_left_out = rows_held;
        parts.row_nulls_left_out = row_nulls != nullptr && *row_nulls;
        std::optional<pj::FinalisedSelectionSnapshot> in_part;
        if (units_in_part) in_part = snapshot_with_units_named(snapshot);
        if (rows_in_part) in_part = snapshot_with_side_model_rows(in_part ? *in_part : snapshot, rows_held);
        auto evidence = snapshot_evidence_answer(in_part ? *in_part : snapshot, platform::whole_answer_limit, parts);
        if (!evidence) return fail(audit_error(sp::project_error_code, evidence.error()));
        written = std::move(evidence->written);
        return std::move(evidence->held);
      }
      return fail(coded_error("AUDIT_SNAPSHOT_NOT_FOUND", "That finalised run is not on this account."));
    });
    if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
    return std::move(*outcome);
  }();
  // The project goes before the answer is sent: what a writing needs of it,
  // it keeps.
  std::vector<ArgumentValue>().swap(args.values);
  if (answer && written) {
    responder.resolve(std::move(written));
  } else {
    answer_call(responder, std::move(answer));
  }
  return true;
}

}  // namespace ledvik::sample_planner
