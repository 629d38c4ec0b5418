/*
 * Formats each error or warning into one string and writes it to standard error behind its prefix.
 * Fatal reports then leave through the fatal_exit hook, and warnings are filtered by the
 * warning_level hook.
 */
#include "core/error_util.h"
#include "core/hooks.h"

#include <cstdlib>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
int current_warning_level()
{
    const auto& level = core_get_hooks().warning_level;
    // An empty slot means a threshold of 100.
    return level ? level() : 100;
}

[[noreturn]] void exit_through_handler(int status)
{
    if (const auto& exit_action = core_get_hooks().fatal_exit) exit_action(status);
    // Reached when the slot is empty, and keeps the function from returning if the hook does
    // return.
    std::exit(status);
}

std::string vformat(const char* format, va_list args)
{
    // The measuring vsnprintf uses up the va_list it gets, so it works on a copy and the original
    // stays for the real write.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return {};
    // One extra byte holds vsnprintf's terminator; the resize then drops it from the string.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}
}

void handle_error(int status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string msg = vformat(format, args);
    va_end(args);
    std::fprintf(stderr, "*** zelvaro error: %s\n", msg.c_str());
    std::fflush(stderr);
    exit_through_handler(status);
}

void handle_system_error(int status, const char* format, ...)
{
    // Read before formatting and printing, either of which may change errno.
    int saved_errno = errno;
    va_list args;
    va_start(args, format);
    std::string msg = vformat(format, args);
    va_end(args);
    std::fprintf(stderr, "*** zelvaro error: %s (%s)\n", msg.c_str(), std::strerror(saved_errno));
    std::fflush(stderr);
    exit_through_handler(status);
}

void print_warning(int level, const char* format, ...)
{
    // With the default threshold 100 a level-50 warning prints; with a threshold of 20 it does
    // not.
    if (level > current_warning_level()) return;
    va_list args;
    va_start(args, format);
    std::string msg = vformat(format, args);
    va_end(args);
    std::fputs("%%% zelvaro warning: ", stderr);
    std::fputs(msg.c_str(), stderr);
    std::fputc('\n', stderr);
}

int message_box(const char*, const char*)
{
    print_warning(1, "\"message_box\" not yet implemented");
    return 0;
}
