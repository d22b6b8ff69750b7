/*
 * A file-local weigh multiplies by 1000, so kilograms() turns 5 into 5000 as a long.
 */
namespace {
long weigh(long grams) { return grams * 1000; }
}

long kilograms() { return weigh(5); }
