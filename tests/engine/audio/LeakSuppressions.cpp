// Opening SDL's audio (or failing to) makes D-Bus keep a buffer until the process ends; the leak
// checker of the sanitizer build is told about it, for this test binary only.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
