/*
 * Starts the fuel register; main yields zero once start_application returns.
 */
#include "lib/application.hpp"

int main() { ledvik::fuel_register::start_application(); }
