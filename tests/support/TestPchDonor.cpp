// Builds the precompiled headers the test binaries share (kestrel_test_pch); runs nothing.
int main() {
    return 0;
}
