#include "assets/art/Art.h"
int main() { return 0; }
