/*
 * Builds the one fixed error that answers a command whose worker stopped before finishing.
 */
#include "ledvik/program_kit/blocking/blocking_pool.hpp"

namespace ledvik::program_kit {

CommandError background_worker_failed() {
  return {"BACKGROUND_WORKER_FAILED",
          "That step stopped before it finished. Nothing was changed on disk, so please try it again."};
}

}  // namespace ledvik::program_kit
