/*
 * A file-local pear triples its tree count, so orchard() returns pear(2), which is 6.
 */
namespace {
int pear(int trees) { return trees * 3; }
}

int orchard() { return pear(2); }
