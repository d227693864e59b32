/*
 * Starts the program by handing control straight to `start_application`.
 */
#include "lib/application_config.hpp"

int main() { ledvik::ledger_tidy::start_application(); }
