// Where the game's data directory is: the bundled scripts, images, models,
// fonts, sounds and courses that "quorl_init.tcl" and "zelvaro_init.tcl" start.
//
// One build runs from two kinds of places. From its build tree the executable
// sits beside "data/"; installed, it sits in the games binary directory and
// its data in the games data directory, a fixed relative path away (so an
// unpacked package runs wherever it was unpacked). The environment variable
// ZELVARO_DATA names another directory and wins over everything, the options
// file's `data_dir` included; a `data_dir` that holds no data (a build tree
// that is gone) gives way to the directory found beside the executable.
//
// choose_data_dir is pure (its existence test is given), so the rules are
// tested as a table; find_data_dir applies them to this process.
#pragma once

#include <functional>
#include <string>

struct data_dir_inputs {
    std::string env_override;   // ZELVARO_DATA, empty when unset
    std::string configured;     // the options file's data_dir, empty when it set none
    std::string exe_dir;        // the running executable's directory, empty when unknown
    std::string installed_rel;  // installed data relative to the installed executable's directory
    std::string build_data;     // the build tree's data directory, compiled in
    std::string installed_abs;  // the installed data directory, compiled in
};

struct data_dir_choice {
    std::string dir;       // where to read data from; empty when nothing holds data
    bool overridden = false;  // chosen by ZELVARO_DATA
    bool configured_ignored = false;  // the options named a directory without data
};

// True when dir holds the game's first start-up script ("quorl_init.tcl").
bool is_data_dir(const std::string& dir);
// Applies the rules above with holds_data as the existence test.
data_dir_choice choose_data_dir(const data_dir_inputs& in, const std::function<bool(const std::string&)>& holds_data);
// The inputs of this process, configured taken as given.
data_dir_inputs data_dir_inputs_of_process(const std::string& configured);
// The data directory this process finds without an options file ("." when none holds data).
std::string default_data_dir();
