#pragma once
// The benchmarks' forked step measure, for the planner's command benchmarks.
#include "testing/step_measure.hpp"
