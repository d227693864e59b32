/*
 * Starts the VAT desk by handing control to its start_application.
 */
#include "lib/application.hpp"

int main() { ledvik::vat_desk::start_application(); }
