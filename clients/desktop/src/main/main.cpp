/*
 * Passes the arguments to the start-up sequence and returns its status.
 */
#include "main/boot.hpp"

int main(int argc, char** argv) { return tegul::startup::run(argc, argv); }
