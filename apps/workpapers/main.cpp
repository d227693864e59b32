/*
 * Starts the workpapers application; the exit status is zero once `start_application` returns.
 */
#include "lib/application_config.hpp"

int main() { ledvik::workpapers::start_application(); }
