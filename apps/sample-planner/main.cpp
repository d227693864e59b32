#include "lib/start_application.hpp"

int main() { ledvik::sample_planner::start_application(); }
