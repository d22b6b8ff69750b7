// Defines CQ_EXAMPLE as 1, and defined() returns that macro's value, so it yields 1.
#define CQ_EXAMPLE 1

int defined() { return CQ_EXAMPLE; }
