/*
 * Starts the loan book by handing control to start_application.
 */
#include "lib/application_context.hpp"

int main() { ledvik::loan_book::start_application(); }
