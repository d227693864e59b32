/*
 * Builds the coded errors a user sees when an engagement cannot be saved or opened, a location is
 * refused, or the preparer's details cannot be kept. Each error pairs a code with a full sentence;
 * the code names the operation that failed, and where causes share a code only the sentence tells
 * them apart. A write failure is sorted by its reason text, and engagement text is tested for
 * damage apart from being checked for what the program needs.
 */
#include "ledvik/program_kit/engagement_failures.hpp"

#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/publication/pair_publication.hpp"

namespace ledvik::program_kit {

CommandError engagement_write_failed() {
  return {"ENGAGEMENT_WRITE_FAILED",
          "The engagement could not be saved. Please try saving again, and if it keeps failing, keep the file you "
          "were working from."};
}

CommandError engagement_disk_full() {
  return {"ENGAGEMENT_WRITE_FAILED",
          "The engagement could not be saved because the disk is full, so nothing was changed: the saved file is as "
          "it was. Free some space on the disk, then save again."};
}

CommandError engagement_write_failed(std::string_view reason) {
  // The reason only picks the message and is not shown to the user.
  return papers::is_full_disk_failure(reason) ? engagement_disk_full() : engagement_write_failed();
}

CommandError engagement_decode_failed() {
  return {"ENGAGEMENT_DECODE_FAILED",
          "The engagement file could not be read. It may be incomplete or damaged, so please save a new one rather "
          "than opening this one."};
}

CommandError engagement_not_usable(std::string_view reason) {
  // The reason appears word for word inside the parentheses, so it must read as a phrase.
  return {"ENGAGEMENT_DECODE_FAILED",
          "The engagement file does not hold what this program needs (" + std::string(reason) +
              "). It was left as it is: complete it in the Engagement Setup, then open the engagement again."};
}

bool engagement_text_damaged(std::string_view text) {
  // `[1]` parses but is no object, so it counts as damaged; `{}` does not.
  const auto value = json::read_strict_json_value(text);
  return !value || !value->is_object();
}

CommandError path_not_permitted() {
  return {"PATH_NOT_PERMITTED",
          "That location is not one you can save to. Please choose a folder the tool is allowed to write to."};
}

CommandError preparer_write_failed() {
  return {"PREPARER_WRITE_FAILED",
          "Your initials could not be saved on this machine. The paper is unaffected, but you may be asked for them "
          "again next time."};
}

CommandError preparer_decode_failed() {
  return {"PREPARER_DECODE_FAILED", "The preparer details could not be read. Please set the preparer again and save."};
}

}  // namespace ledvik::program_kit
