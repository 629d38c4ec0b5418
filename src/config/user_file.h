// Whole-file access to the files in the per-user directory.
//
// The saved games and the high scores are replaced in one step:
// the new bytes go to "<file>.tmp" in the same directory, are flushed and
// synced, and the temporary is renamed over the old file, so a crash, a kill
// or a full disk leaves either the old or the new file, never a truncated
// one. Readers take a size limit so that a huge foreign file cannot exhaust
// memory. A file that could not be read whole is copied aside ("<file>.bad")
// before anything replaces it; an earlier copy with other bytes is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Where replace_file stopped: "open", "write", "sync", "close" or "rename", and errno.
struct file_write_failure {
    const char* step = "";
    int error = 0;
    std::string path;  // the file the step failed on (the temporary or the target)
};

// Replaces path by bytes through "<path>.tmp"; on failure the old file is
// untouched, the temporary removed and *failure describes the step.
bool replace_file(const std::string& path, std::string_view bytes, file_write_failure* failure);

// Warns (level 1) that a replace_file failed, naming the file and the reason.
void warn_write_failure(const file_write_failure& failure);

enum class file_read_status { ok, missing, failed };

// Reads the whole file, but at most limit + 1 bytes (so a caller sees that it
// is too large); *error is errno when the status is failed.
file_read_status read_file_bytes(const std::string& path, std::size_t limit, std::string& bytes, int* error);

// Keeps the current content of path (a damaged file about to be replaced or
// removed) as "<path>.bad", or "<path>.bad2" up to "<path>.bad9" when earlier
// copies exist; returns the copy's name, or "" (with a warning) when no copy
// could be made, in which case path must be left alone.
std::string keep_damaged_copy(const std::string& path);

// Names the per-user directory and creates it when missing, with any missing
// parent (ZELVARO_HOME may name a directory that does not exist yet); false,
// with a warning (level 1) naming the directory and the system's reason, when
// it cannot be had.
bool make_config_dir(std::string& dir);
