#include "app/program.h"
#include "app/windowcatalog.h"

int main(int argc, char **argv) { return runProgram(argc, argv, registerProgramWindows); }
