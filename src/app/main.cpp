// The game executable: everything lives in the engine library.
#include "app/startup.h"

int main(int argc, char** argv) { return zelvaro_main(argc, argv); }
