// The program that the Windows spawn floor starts: does nothing, so that the
// floor times the start of a process and nothing else.
int main() { return 0; }
