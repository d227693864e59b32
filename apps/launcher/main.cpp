/*
 * Passes control straight to the launcher's start_application, reading no command-line arguments.
 */
#include "lib/application_config.hpp"

int main() { ledvik::launcher::start_application(); }
