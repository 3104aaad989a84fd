/*
 * Reads the Windows build number from the registry as UTF-8 text, and gives nothing on other
 * systems. The size is queried before the text, and the result passes through a converter that
 * refuses invalid UTF-16.
 */
#include "desktop/system_version.hpp"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace plat::desktop {

#ifdef _WIN32

namespace {

std::optional<std::string> utf8_from(const wchar_t *text) {
    // With -1 as the length the NUL is converted and counted too, so pop_back has one to remove.
    int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), size, nullptr, nullptr) != size) {
        return std::nullopt;
    }
    out.pop_back(); // the terminating NUL
    return out;
}

} // namespace

std::optional<std::string> windows_build_text() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Only a text value is read; the size is asked first and asked again if
    // the value grew in between.
    std::optional<std::string> text;
    std::vector<wchar_t> buffer;
    DWORD bytes = 0;
    LSTATUS status = RegGetValueW(key, nullptr, L"CurrentBuildNumber", RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        // One unit more than reported: 12 bytes give 7 units. bytes goes in as the capacity and
        // comes out as the size needed, so it is set again before each call.
        buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegGetValueW(key, nullptr, L"CurrentBuildNumber", RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes);
        if (status == ERROR_SUCCESS) {
            text = utf8_from(buffer.data());
            break;
        }
    }
    // Reached on each path once the key is open, as the loop leaves by break and not by return.
    RegCloseKey(key);
    return text;
}

#else

// Only Windows has a Windows build.
std::optional<std::string> windows_build_text() { return std::nullopt; }

#endif

} // namespace plat::desktop
