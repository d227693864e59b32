#pragma once
// The generated ledger and the project worked through its lifecycle, for
// the programs' tests.
#include "project/lifecycle/lifecycle_fixture.hpp"
