/*
 * Hands control to start_application; main returns 0 once that returns.
 */
#include "lib/application.hpp"

int main() { ledvik::data_scrubber::start_application(); }
