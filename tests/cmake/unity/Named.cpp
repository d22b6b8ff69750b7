// Names cq::Home without its header: it compiles only after Homely.cpp.
int named() { return sizeof(cq::Home); }
