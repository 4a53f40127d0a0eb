// Whether the test program was built with AddressSanitizer or ThreadSanitizer (the CI's asan and
// tsan variants), for the few cases whose conditions the sanitizers' own runtime changes;
// threadSanitizedBuild and addressSanitizedBuild for each alone.
#pragma once

#if defined(__has_feature)
#define TESTSUPPORT_HAS_FEATURE(feature) __has_feature(feature)
#else
#define TESTSUPPORT_HAS_FEATURE(feature) 0
#endif

namespace testsupport {

#if defined(__SANITIZE_THREAD__) || TESTSUPPORT_HAS_FEATURE(thread_sanitizer)
inline constexpr bool threadSanitizedBuild = true;
#else
inline constexpr bool threadSanitizedBuild = false;
#endif

#if defined(__SANITIZE_ADDRESS__) || TESTSUPPORT_HAS_FEATURE(address_sanitizer)
inline constexpr bool addressSanitizedBuild = true;
#else
inline constexpr bool addressSanitizedBuild = false;
#endif

inline constexpr bool sanitizedBuild = addressSanitizedBuild || threadSanitizedBuild;

} // namespace testsupport

#undef TESTSUPPORT_HAS_FEATURE
