#pragma once
// The holders a memory of earlier work may see beside its own reference to a
// list, for the tests of each memory: some work (a plain holder outside every
// memory) or not, and a number of other memories' remembered references. A
// memory must keep the list exactly while work holds it.

#include <array>

namespace ledvik::sample_planning::engagement {

struct RememberedHolders {
  const char* name;
  bool work_holds;  // a holder outside every memory
  int memories;     // other memories' remembered references beside it
};

inline constexpr std::array<RememberedHolders, 4> remembered_holder_cases{{
    {"held by work alone", true, 0},
    {"held by work and a memory", true, 1},
    {"held by one other memory", false, 1},
    {"held by two other memories", false, 2},
}};

}  // namespace ledvik::sample_planning::engagement
