/*
 * An unnamed-namespace enum gives apple 0 and pear 1, so fruits() returns 0 + 1, which is 1.
 */
namespace {
enum Fruit { apple, pear };
}

int fruits() { return apple + pear; }
