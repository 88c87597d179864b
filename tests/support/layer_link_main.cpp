// The program of the layer link check: it only has to link.
int main() { return 0; }
