#include "ledvik/sample_planning/plan/sampling_plan.hpp"

// The plan's readers and writers, compiled once for every record that holds a plan.

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::plan::SamplingPlan);
