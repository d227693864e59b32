#include "lib/start_application.hpp"

int main() { ledvik::ledger_tidy::start_application(); }
