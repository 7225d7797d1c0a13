#pragma once

namespace corvane::testing {

// ThreadSanitizer checks every byte a copy or comparison touches: a case that moves tens of
// gigabytes through the simulated bay takes minutes under it instead of seconds. Such cases skip
// in that build; the native and AddressSanitizer builds run them, and the cases that exercise
// the threads run in every build.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#else
inline constexpr bool kThreadSanitizer = false;
#endif

// AddressSanitizer (with UBSan in our preset): every access checked, at about twice the time.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

} // namespace corvane::testing
