/*
 * A file-local shade halves by integer division, so paint() returns 1 / 2, which is 0.
 */
namespace {
int shade(int colour) { return colour / 2; }
}

int paint() { return shade(1); }
