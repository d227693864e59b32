#pragma once
// Publication: a program's workbook and its interchange packet put on disk
// as one pair, under a lock, with the previous pair restored on failure.
//
//   if (!publish_file_pair({workbook_path, packet_path, xlsx, packet})) ... // nothing changed
//
// The program kit's face of the papers layer's pair publication (see
// ledvik/papers/publication/pair_publication.hpp for the staging folder, its
// recovery and the lock): the publication lives beside the lock a reader of
// the pair takes, so that the sample planner's libraries, which read what the
// programs publish, run the very same recovery before they read.

#include "ledvik/papers/publication/pair_publication.hpp"

namespace ledvik::program_kit {

using papers::lock_path_for;
using papers::PairPublication;
using papers::PublicationProbe;
using papers::PublicationRequest;
using papers::PublicationStep;
using papers::publish_file_pair;
using papers::recover_publication;
using papers::recover_publications_in;
using papers::remove_if_present;
using papers::restore_publication;
using papers::staging_folder_for;
using papers::StepOutcome;
using papers::sync_folder;
using papers::write_synced_file;

}  // namespace ledvik::program_kit
