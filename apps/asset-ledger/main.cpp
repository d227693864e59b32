/*
 * Starts the asset ledger by handing control straight to start_application.
 */
#include "lib/application.hpp"

int main() { ledvik::asset_ledger::start_application(); }
