#include "app/entry.h"

int runMain(int, char**) { return 0; }
