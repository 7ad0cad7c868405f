#include "app/batch.h"

int RunBatch(int, char**) { return 0; }
