/*
 * Small string helpers and printf-style formatting, either into a caller's buffer with truncation
 * reported as -1 or into a std::string sized by a measuring pass.
 */
#include "core/string_util.h"

#include <cctype>
#include <cstdio>

std::optional<std::string> string_copy(const char* text)
{
    // A null pointer gives an empty optional, which keeps it apart from "".
    if (!text) return std::nullopt;
    return std::string(text);
}

int string_cmp_no_case(const std::string& a, const std::string& b)
{
    std::string la = a, lb = b;
    string_to_lower(la);
    string_to_lower(lb);
    return la.compare(lb);
}

void string_to_lower(std::string& text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void string_capitalize_first_letters(std::string& text)
{
    bool in_run = false;
    for (char& c : text) {
        bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
        // Each run of letters gets its first letter raised, so "o'neil 2nd" becomes "O'Neil 2Nd".
        if (letter && !in_run) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        in_run = letter;
    }
}

int zv_vsnprintf(char* buf, size_t size, const char* format, va_list args)
{
    int n = std::vsnprintf(buf, size, format, args);
    // Truncation counts as failure: "hello" into 4 bytes gives n = 5 >= 4 and so -1; size 0 always
    // gives -1.
    return n < 0 || static_cast<size_t>(n) >= size ? -1 : n;
}

int zv_snprintf(char* buf, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = zv_vsnprintf(buf, size, format, args);
    va_end(args);
    return n;
}

std::string zv_vasprintf(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A zero length and a formatting error both give an empty string.
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    // The size passed is one more than the length, covering the terminator slot std::string keeps
    // past its end.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

std::string zv_asprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = zv_vasprintf(format, args);
    va_end(args);
    return out;
}
