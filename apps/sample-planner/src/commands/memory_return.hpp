#pragma once
// The planner's commands give freed pages back through the program kit's
// memory return (ledvik/program_kit/memory/memory_return.hpp).

#include "ledvik/program_kit/memory/memory_return.hpp"

namespace ledvik::sample_planner {

using program_kit::give_memory_back;
using program_kit::memory_return_step;
using program_kit::MemoryReturn;
using program_kit::resident_bytes;
using program_kit::should_return_memory;

}  // namespace ledvik::sample_planner
