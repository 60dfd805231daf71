/*
 * Hands the command line to run_tarvelo() and returns its exit status.
 */
#include "app/run_tarvelo.h"

int main(int argc, char **argv) { return run_tarvelo(argc, argv); }
