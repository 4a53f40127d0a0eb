// The defaults every program built with AddressSanitizer starts with; ASAN_OPTIONS in the
// environment still adds to them and overrides them.
//
// intercept_tls_get_addr=0: this compiler's runtime takes a dynamic thread-local block that
// happens to begin 16 bytes into a page for an old glibc's block and reads the two words before
// it as the block's place and size. Mesa's driver, loaded at run time, has such blocks on its
// threads, so about one exit in a few hundred sent the leak checker's scan to a bogus range: it
// died ("Tracer caught signal 11") and failed a test that had passed. Without the interception
// those blocks are still scanned, reached from each thread's block table.
extern "C" const char *__asan_default_options() { // NOLINT: the runtime's own name
    return "intercept_tls_get_addr=0";
}
