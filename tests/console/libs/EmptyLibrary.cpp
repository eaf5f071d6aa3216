// A shared library that exports none of the scanner library's names.
extern "C" {
__attribute__((visibility("default"))) int NotAScannerLibrary() { return 1; }
}
