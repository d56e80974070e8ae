// The same checks compiled as C++.
#include "beside_toolkit.c"
