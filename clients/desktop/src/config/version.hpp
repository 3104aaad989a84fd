#pragma once

namespace tegul {

// The version this build reports to the service and in crash reports.
inline constexpr const char* version = "0.2.6";

// The system and the processor this build runs on, in the lower-case words
// the service, the feedback line and the performance log give them.
#if defined(_WIN32)
inline constexpr const char* system_word = "windows";
#elif defined(__APPLE__)
inline constexpr const char* system_word = "macos";
#else
inline constexpr const char* system_word = "linux";
#endif

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr const char* architecture_word = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr const char* architecture_word = "aarch64";
#else
inline constexpr const char* architecture_word = "unknown";
#endif

}  // namespace tegul
