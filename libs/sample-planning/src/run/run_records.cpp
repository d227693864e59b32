// GCC 12 warns, wrongly, that a copied stratum membership (a variant holding
// an optional text) may be read uninitialised wherever a sample run is
// copied; the state must be set before the standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "ledvik/sample_planning/run/run_records.hpp"

#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::sample_planning::run {

namespace r = records;

Result<void> write_selection_preview_json(r::TextBuffer& buffer, const SelectionPreview& preview) {
  return r::write_compact(buffer, preview);
}
Result<void> write_sample_run_json(r::TextBuffer& buffer, const SampleRun& run) {
  return r::write_compact(buffer, run);
}
Result<void> serialize_selection_preview(r::DigestStream& stream, const SelectionPreview& preview) {
  return r::write_compact(stream, preview);
}
Result<void> serialize_sample_run(r::DigestStream& stream, const SampleRun& run) {
  return r::write_compact(stream, run);
}
Result<void> count_selection_preview_json(r::LengthCounter& counter, const SelectionPreview& preview) {
  return r::write_compact(counter, preview);
}
Result<void> count_sample_run_json(r::LengthCounter& counter, const SampleRun& run) {
  return r::write_compact(counter, run);
}
Result<std::string> write_selection_preview_pretty(const SelectionPreview& preview) {
  return r::to_pretty_text(preview);
}
Result<std::string> write_sample_run_pretty(const SampleRun& run) { return r::to_pretty_text(run); }
json::Value selection_preview_to_value(const SelectionPreview& preview) { return r::record_to_value(preview); }
json::Value sample_run_to_value(const SampleRun& run) { return r::record_to_value(run); }

Result<SelectionPreview> read_selection_preview_from_text(std::string_view text) {
  return r::read_record_from_text<SelectionPreview>(text);
}
Result<SampleRun> read_sample_run_from_text(std::string_view text) {
  return r::read_record_from_text<SampleRun>(text);
}
Result<SelectionPreview> read_selection_preview_from_value(const json::Value& value) {
  return r::read_record_from_value<SelectionPreview>(value);
}
Result<SampleRun> read_sample_run_from_value(const json::Value& value) {
  return r::read_record_from_value<SampleRun>(value);
}
// A command's argument tree is read as any parsed tree is: by key, without
// positions.
Result<SelectionPreview> read_selection_preview_from_ipc(const json::Value& value) {
  return read_selection_preview_from_value(value);
}
Result<SampleRun> read_sample_run_from_ipc(const json::Value& value) {
  return read_sample_run_from_value(value);
}

namespace {
// The selection fingerprint's two-element array, written compact into `sink`.
template <class Sink>
Result<void> write_selection_input(Sink& sink, const std::vector<SelectedUnit>& units) {
  r::CompactWriter<Sink> out(sink);
  out.begin_array();
  out.text(kSelectionFingerprintVersion);
  selected_units_codec.write(out, units);
  out.end_array();
  return out.finish();
}
}  // namespace

Result<std::string> selection_fingerprint_input(const std::vector<SelectedUnit>& units) {
  r::TextBuffer buffer;
  LEDVIK_TRY_VOID(write_selection_input(buffer, units));
  return std::move(buffer).take();
}
Result<std::string> selection_fingerprint(const std::vector<SelectedUnit>& units) {
  auto bytes = selection_fingerprint_input(units);
  if (!bytes) return fail(std::move(bytes).error());
  return core::source_sha256_hex(*bytes);
}

namespace {
// The run's compact text with `recordFingerprint` written empty, straight
// from the run (no copy of it is made to empty the member).
template <class Sink>
Result<void> write_record_fingerprint_input(Sink& sink, const SampleRun& run) {
  static constexpr auto schema = r::detail::schema_of<SampleRun>();
  r::CompactWriter<Sink> out(sink);
  out.begin_object();
  r::detail::for_each_indexed(schema.members, [&](auto, const auto& member) {
    if (member.key == "recordFingerprint") {
      out.key(member.key);
      out.text(std::string_view());
      return;
    }
    member.write(out, run);
  });
  out.end_object();
  return out.finish();
}

// The record fingerprints taken while a scope lives, each kept with a copy of
// its run sealed with it: a run equal to that copy, member by member (its
// record fingerprint included), has that fingerprint.
KeptRecordFingerprints& kept() {
  static KeptRecordFingerprints fingerprints(4);
  return fingerprints;
}
}  // namespace

KeptRecordFingerprints& kept_record_fingerprints() { return kept(); }

Result<std::string> sample_run_record_fingerprint_input(const SampleRun& run) {
  r::TextBuffer buffer;
  buffer.reserve(128);
  LEDVIK_TRY_VOID(write_record_fingerprint_input(buffer, run));
  return std::move(buffer).take();
}
Result<std::string> sample_run_record_fingerprint(const SampleRun& run) {
  KeptRecordFingerprints& fingerprints = kept();
  const bool keeping = fingerprints.active();
  if (keeping && !run.record_fingerprint.empty()) {
    if (auto found = fingerprints.find(run)) return std::move(*found);
  }
  r::DigestStream digest;
  LEDVIK_TRY_VOID(write_record_fingerprint_input(digest, run));
  LEDVIK_TRY(std::string hex, digest.finish());
  if (keeping) {
    SampleRun sealed = run;
    sealed.record_fingerprint = hex;
    fingerprints.keep(std::move(sealed), hex);
  }
  return hex;
}

}  // namespace ledvik::sample_planning::run

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::run::SelectionPreview);

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::run::SampleRun);
