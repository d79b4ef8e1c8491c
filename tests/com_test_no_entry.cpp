// A shared library without the object-creation entry point, for the tests.
extern "C" __attribute__((visibility("default"))) int NotTheEntryPoint() { return 1; }
