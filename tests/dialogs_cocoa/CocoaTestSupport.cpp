// Process-wide settings of the Qt platform layer's test program.

// fontconfig, which Qt uses to find fonts, keeps caches that it never frees;
// those are not leaks of this system.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
