/*
 * Turns each way the export can fail into a record that pairs a fixed code with a sentence. One
 * local helper makes every record; most sentences are constant, and the rest depend on text the
 * caller passes in.
 */
#include "publication/export_errors.hpp"

#include "ledvik/papers/publication/pair_publication.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;
namespace {

// The code is copied into a string of its own, so the record does not depend on the view's
// lifetime.
CommandError error(std::string_view code, std::string message) {
  return CommandError{std::string(code), std::move(message)};
}

}  // namespace

CommandError review_changed() {
  return error(review_changed_code,
               "The layout or row decisions changed after review. Read the postings and confirm the "
               "population again before saving.");
}

CommandError source_changed() {
  return error(source_changed_code,
               "The source workbook changed or cannot be read. Reopen it and review the layout and row "
               "decisions before saving. Your prior outputs are untouched.");
}

CommandError export_failed() {
  return error(export_failed_code,
               "The cleaned ledger could not be written. Check write access to this client's Ledvik "
               "folder, then try again.");
}

// The reason only picks the message and is not quoted in it. Both branches carry the same code, so
// a full disk differs by its message alone.
CommandError export_failed(std::string_view reason) {
  if (!papers::is_full_disk_failure(reason)) return export_failed();
  return error(export_failed_code,
               "The cleaned ledger could not be written because the disk is full. Free some space on the disk "
               "that holds this client's Ledvik folder, then try again. The earlier cleaned ledger is unchanged.");
}

// Only the last character counts: "Done" gains a stop, "Done. " becomes "Done. ." and empty text
// becomes ".".
std::string with_full_stop(std::string_view text) {
  std::string out(text);
  if (!out.ends_with('.')) out += '.';
  return out;
}

// The stop is added after joining, so an empty reason gives "Still needed: .".
CommandError mapping_incomplete(std::string_view reason) {
  return error(mapping_incomplete_code,
               with_full_stop("This layout is not ready to clean yet. Still needed: " + std::string(reason)));
}

CommandError session_decode_failed() {
  return error(session_decode_failed_code,
               "The cleaning session could not be read. It may be incomplete or damaged.");
}

CommandError path_not_permitted() {
  return error(path_not_permitted_code, "That path cannot be used. Please choose a file through the Open dialog.");
}

// The message passes through unchanged, with no full stop added.
CommandError signed_source_invalid(std::string message) {
  return error(signed_source_invalid_code, std::move(message));
}

}  // namespace ledvik::ledger_tidy
