/*
 * Thin wrappers over POSIX calls, std::filesystem and Tcl's file system. They turn each failure
 * into false, an empty optional, a warning or a fatal error, as the declarations state.
 */
#include "core/file_util.h"

#include "core/error_util.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <sys/stat.h>
#include <tcl.h>

bool file_exists(const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0) return true;
    // ENOENT and ENOTDIR mean the path is simply absent, so they stay silent.
    if (errno != ENOENT && errno != ENOTDIR)
        print_warning(10, "couldn't stat %s: %s", path, std::strerror(errno));
    return false;
}

bool dir_exists(const char* path)
{
    DIR* dir = opendir(path);
    // Any other failure, such as missing permission, means something is there, so the answer is
    // true; a plain file gives ENOTDIR and false.
    if (!dir) return errno != ENOENT && errno != ENOTDIR;
    if (closedir(dir) != 0) handle_system_error(1, "Couldn't close directory %s", path);
    return true;
}

std::optional<std::vector<std::string>> get_dir_file_list(const char* path)
{
    DIR* dir = opendir(path);
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    if (closedir(dir) != 0) handle_system_error(1, "Couldn't close directory %s", path);
    return names;
}

void change_dir(const char* dir, std::string* previous)
{
    // The current directory is recorded before the change, so previous names the directory being
    // left.
    if (previous) {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        if (ec) handle_error(1, "getcwd failed");
        *previous = cwd.string();
    }
    Tcl_Obj* path = Tcl_NewStringObj(dir, -1);
    // The reference keeps the path object alive through the call, and the decrement after it frees
    // the object.
    Tcl_IncrRefCount(path);
    int rc = Tcl_FSChdir(path);
    Tcl_DecrRefCount(path);
    if (rc != 0) handle_error(1, "couldn't chdir to %s", dir);
}

std::optional<std::string> read_whole_file(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // bad() reports a read error during the copy, which turns into an empty optional rather than a
    // partial text.
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}
