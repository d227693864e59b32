/*
 * Enters the tax program through start_application; main does nothing else itself.
 */
#include "lib/application.hpp"

int main() { ledvik::tax_return_builder::start_application(); }
