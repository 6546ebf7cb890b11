// Clivora's entry point.
#include "Startup.h"

int main(int argc, char* argv[]) { return clivora::RunProgram(argc, argv); }
