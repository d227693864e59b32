/*
 * Hands control straight to the program's start, which does not return.
 */
#include "lib/application_config.hpp"

int main() { ledvik::example_program::start_application(); }
