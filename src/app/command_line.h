// The game's command line.
//
//   zelvaro [--language NAME] [--race COURSE [--mirrored] [--snowing] [--opponents N] [--two-players] [--ghost]
//            | --benchmark COURSE | --edit COURSE | --replay FILE]
//   zelvaro --help | --version
//
// "--language NAME" with one of the language names, spelt exactly as listed,
// selects it, also for later runs. An unknown language, a missing value and
// any other argument are refused: the caller prints the usage and ends with
// status 2 before anything is opened.
#pragma once

#include <string>

struct command_line {
    enum class action { play, help, version, error };
    action what = action::play;
    std::string error;        // what is wrong, for action::error
    std::string language;     // one of language_names, or empty
    std::string race_course;  // --race, --benchmark or --edit: the course directory; empty for the menus
    bool benchmark = false;
    bool edit = false;  // --edit: the course editor instead of a race
    bool mirrored = false;
    bool snowing = false;  // falling snow whatever the catalogue's race on the course says
    bool two_players = false;  // head-to-head on a split screen
    int opponents = 0;
    bool ghost = false;        // --race against the player's best run on the course
    std::string replay_file;   // --replay: the recording to watch; empty otherwise
};

// Reads the arguments after the program name.
command_line parse_command_line(int argc, char** argv);
// The usage, one line per option.
const char* command_line_usage();
