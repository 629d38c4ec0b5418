// String helpers. Everything returns std::string; formatting goes through
// compiler-checked printf formats that are string literals, with outside text
// only ever passed as an argument.
#pragma once

#include "core/error_util.h"

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>

// A copy of text, or nothing for null.
std::optional<std::string> string_copy(const char* text);
// Case-insensitive comparison (<0, 0, >0), ASCII letters only.
int string_cmp_no_case(const std::string& a, const std::string& b);
// Lower-cases ASCII letters in place.
void string_to_lower(std::string& text);
// Upper-cases the first letter of every run of ASCII letters, in place ("3d" → "3D").
void string_capitalize_first_letters(std::string& text);
// Formats into buf; the length written, or -1 when it did not fit (buf then holds a truncated text).
int zv_snprintf(char* buf, size_t size, const char* format, ...) ZV_PRINTF(3, 4);
int zv_vsnprintf(char* buf, size_t size, const char* format, va_list args);
// Formats into a new string of any length.
std::string zv_asprintf(const char* format, ...) ZV_PRINTF(1, 2);
std::string zv_vasprintf(const char* format, va_list args);
