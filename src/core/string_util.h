// Formatting into std::string. Formats are compiler-checked printf literals;
// outside text only ever goes in as an argument.
#pragma once

#include "core/error_util.h"

#include <cstdarg>
#include <string>

// Formats into a new string of any length.
std::string zv_asprintf(const char* format, ...) ZV_PRINTF(1, 2);
std::string zv_vasprintf(const char* format, va_list args);
