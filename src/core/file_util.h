// File-system helpers: existence checks, directory listings and changing the
// working directory so that the Tcl interpreter's idea of it follows.
#pragma once

#include <optional>
#include <string>
#include <vector>

// True when path can be examined; false when it does not exist or a component
// is no directory; any other failure warns (level 10) and answers false.
bool file_exists(const char* path);
// True when path is a directory that can be opened, or exists but cannot be
// opened (no permission); false when missing or no directory.
bool dir_exists(const char* path);
// The names of all entries (including "." and "..") in the system's order, or
// nothing when the directory cannot be opened.
std::optional<std::vector<std::string>> get_dir_file_list(const char* path);
// The whole content of the file, or nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(const char* path);
// Changes the working directory through Tcl's file system (so Tcl's cached cwd
// follows); stores the previous one first when asked. Failure is fatal.
void change_dir(const char* dir, std::string* previous);
