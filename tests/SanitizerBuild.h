#pragma once

// Whether this test program runs on a sanitizer's heap (which takes no malloc settings).
// gcc names the sanitizers with macros, clang through __has_feature.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORVA_TEST_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TORVA_TEST_SANITIZER_HEAP 1
#endif
#endif

#ifndef TORVA_TEST_SANITIZER_HEAP
#define TORVA_TEST_SANITIZER_HEAP 0
#endif
