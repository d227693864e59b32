#pragma once
// The small interchange packets of the packet reading tests, for the
// planner's command tests and benchmarks.
#include "interchange_import/testing/packet_fixtures.hpp"
