// A one-line template: before Weights.cpp in a batch, its weigh(5) would call this.
namespace {
template<class T> int weigh(T) { return 1; }
}

int scale() { return weigh(2.5); }
