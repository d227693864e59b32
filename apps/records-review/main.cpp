/*
 * Runs the application through one call and exits with 0 once it returns.
 */
#include "lib/application_config.hpp"

int main() { ledvik::records_review::start_application(); }
