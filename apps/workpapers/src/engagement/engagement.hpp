#pragma once
// The engagement record as the workpapers read and write it: the program
// kit's record, whose accounting system the workpapers also accept as an
// object holding one of its five names with a null value ({"sage": null}).
//
//   LEDVIK_TRY(Engagement e, read_engagement_text(text, engagement_forms));
//   LEDVIK_TRY(Engagement e, engagement_from_value(argument, engagement_forms));

#include "ledvik/program_kit/client_folder/engagement_record.hpp"
#include "paper/value_sets.hpp"

namespace ledvik::workpapers {

using papers::Preparer;
using program_kit::AccountingSystem;
using program_kit::Engagement;
using program_kit::engagement_from_value;
using program_kit::engagement_reply_text;
using program_kit::engagement_to_value;
using program_kit::Materiality;
using program_kit::read_engagement_text;
using program_kit::YearEndConfirmation;

// The forms in which the workpapers read an engagement's accounting system.
inline constexpr program_kit::AccountingSystemForms engagement_forms =
    program_kit::AccountingSystemForms::TextsOrNamedObjects;

}  // namespace ledvik::workpapers
