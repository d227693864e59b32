#pragma once
// The failures that the audit programs keeping engagements, papers and a
// preparer of their own (records review, the workpapers) answer in the same
// words. Each is {code, message}, built fresh where it is raised; the
// message of the file operation underneath never reaches the page.

#include <string_view>

#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::program_kit {

// ENGAGEMENT_WRITE_FAILED: an engagement could not be written, or a folder
// it needs (the documents folder, the program's data folder) cannot be named.
[[nodiscard]] CommandError engagement_write_failed();
// ENGAGEMENT_WRITE_FAILED for a write the full disk (or quota) refused before
// anything was replaced: the message says so and how to go on.
[[nodiscard]] CommandError engagement_disk_full();
// engagement_disk_full() when the writer's failure `reason` is a full disk,
// else engagement_write_failed().
[[nodiscard]] CommandError engagement_write_failed(std::string_view reason);
// ENGAGEMENT_DECODE_FAILED, "The engagement file could not be read. ...": a
// stored engagement.json that does not read as an engagement.
[[nodiscard]] CommandError engagement_decode_failed();
// ENGAGEMENT_DECODE_FAILED for an engagement.json that is a whole JSON
// object but not one this program can use (a member it needs is missing or
// of another form): the message names what is wrong, as `reason` (the
// reader's text) gives it, and says the file was left where it is.
[[nodiscard]] CommandError engagement_not_usable(std::string_view reason);
// Whether an engagement file's text that did not read as this program's
// engagement is damaged: not JSON at all, a repeated key, or no object.
// Only a damaged file is set aside; an object this program merely cannot use
// may well be the engagement set-up program's file for other programs, and
// stays as it is.
[[nodiscard]] bool engagement_text_damaged(std::string_view text);
// PATH_NOT_PERMITTED: a location that cannot be resolved or lies outside the
// papers root.
[[nodiscard]] CommandError path_not_permitted();
// PREPARER_WRITE_FAILED: the preparer could not be saved, or its settings
// folder or lock prepared.
[[nodiscard]] CommandError preparer_write_failed();
// PREPARER_DECODE_FAILED: `preparer.json` does not read as a preparer.
[[nodiscard]] CommandError preparer_decode_failed();

}  // namespace ledvik::program_kit
