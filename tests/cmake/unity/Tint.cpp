/*
 * A file-local tint function adds one, so tintOne() returns tint(1), which is 2.
 */
namespace {
int tint(int x) { return x + 1; }
}

int tintOne() { return tint(1); }
