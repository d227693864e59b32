#pragma once
// The small interchange packets of the packet reading tests, for the
// programs' tests.
#include "interchange_import/testing/packet_fixtures.hpp"
