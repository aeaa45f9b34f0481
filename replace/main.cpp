/*
 * Starts the program by passing the Klangtauscher routine and the command line to run_in_window.
 */
#include "replace/klangtauscher.hpp"
#include "common/platform/window.hpp"

int main(int argc, char** argv) { return duver::run_in_window(argc, argv, duver::klangtauscher); }
