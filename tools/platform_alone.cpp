// Linked with every object of the platform library and the Velmira mask engine, and nothing of
// the program: it exists so that a call from either of them up into the program fails to link.
int main() { return 0; }
