/*
 * Converts text between UTF-16 and UTF-8 with two Windows calls in each direction: the first call,
 * given no buffer, measures the result, and the second fills a string of exactly that size.
 */
#include <windows.h>

#include "support/TestText.h"

namespace sv::test {

std::string Narrow(const std::wstring& text) {
    // The explicit length means no terminating null is counted and embedded nulls pass through; a
    // size of zero gives an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Widen(const std::string& text) {
    // As in Narrow, the size from the measuring call becomes the length of the string and is also
    // what the filling call may write.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

}  // namespace sv::test
