// The suppressions every program built with ThreadSanitizer starts with; a suppressions file
// named in TSAN_OPTIONS adds to them.
//
// race:tzset_internal: glibc keeps the time zone it read (the TZ value, a copy made with
// strdup) in static state that every caller reaches under a lock of glibc's own, which the
// sanitizer does not see. syslog() reads the time zone on the thread that logs first; mktime()
// on the main thread reads it again and frees that copy (with TZ unset it always does). Where
// a thread other than the main one logs first (the display's watch saying a window was
// destroyed, at start-up) the sanitizer took the free for a race and ended the program with
// its status.
extern "C" const char *__tsan_default_suppressions() { // NOLINT: the runtime's own name
    return "race:tzset_internal\n";
}
