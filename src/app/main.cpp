// Clivora's entry point.
#include "app/Startup.h"

int main(int argc, char* argv[]) { return clivora::RunProgram(argc, argv); }
