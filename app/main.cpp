// The program's entry: the window, or batch mode with --batch.
#include "app/batch.h"

int main(int argc, char** argv) { return RunBatch(argc, argv); }
