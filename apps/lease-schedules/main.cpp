/*
 * Starts the lease schedules program by handing control to start_application.
 */
#include "lib/lib.hpp"

int main() { ledvik::lease::start_application(); }
