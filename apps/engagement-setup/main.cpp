/*
 * Hands control to start_application and exits with status 0 if that returns.
 */
#include "lib/application_context.hpp"

int main() { ledvik::engagement_setup::start_application(); }
