/*
 * Hands the whole run to start_application; when that returns, main ends with status 0.
 */
#include "lib/application_config.hpp"

int main() { ledvik::journal_picker::start_application(); }
