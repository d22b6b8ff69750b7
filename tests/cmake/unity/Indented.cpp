/*
 * shade sits in two nested unnamed namespaces, and shade(0.7) compares 0.7 > 0.5, so indented()
 * returns 1.
 */
namespace {
    namespace {
        int shade(double light) { return light > 0.5; }
    }
}

int indented() { return shade(0.7); }
