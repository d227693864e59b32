/*
 * Hands the whole run of the sample planner to start_application.
 */
#include "lib/application_config.hpp"

int main() { ledvik::sample_planner::start_application(); }
