#pragma once
// One benchmark step measured in a forked child, for the programs'
// benchmarks.
#include "testing/step_measure.hpp"
