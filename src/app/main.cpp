#include "program.h"
#include "windowcatalog.h"

int main(int argc, char **argv) { return runProgram(argc, argv, registerProgramWindows); }
