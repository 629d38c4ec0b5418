// Configuration parameters and the options file.
//
// Every user setting is a named parameter (string, integer or boolean) whose
// value lives as the Tcl variable ::ZelvaroConfig::<name> in the game's
// interpreter (g_game.tcl_interp). Native code goes through one generated
// accessor pair per parameter, getparam_<name>() and setparam_<name>(value),
// which cache the value: the first read after start-up (or after the options
// file was read) fetches the Tcl variable, later reads return the cache, so a
// script that assigns the variable directly is seen only by parameters not yet
// read; zib_set_param always updates both.
//
// Before the interpreter exists (g_game.tcl_interp is null) getters answer the
// default and setters only update the cache; read_config_file later marks
// every parameter unloaded so the options file wins.
//
// The options file is <home>/.zelvaro-v1/options, a Tcl script rewritten
// completely (through a temporary file renamed over the old one) on every
// write_config_file. The home directory is $ZELVARO_HOME when that is set and
// not empty, otherwise the password-database entry of the real user.
//
// A string returned by a getter stays valid until the next set of the same
// parameter or the next read of the options file; copy it to keep it longer.
#pragma once

#include "config/game_config_params.h"

#include <string>
#include <string_view>

#include <tcl.h>

#define ZV_DECLARE_STRING_PARAM(name, def, comment) \
    const char* getparam_##name();                  \
    void setparam_##name(const char* value);
#define ZV_DECLARE_INT_PARAM(name, def, comment) \
    int getparam_##name();                       \
    void setparam_##name(int value);
#define ZV_DECLARE_BOOL_PARAM(name, def, comment) \
    bool getparam_##name();                       \
    void setparam_##name(bool value);

// For every parameter of the table: getparam_<name>() returns its value
// (fetching it from Tcl on first use); setparam_<name>(value) sets the Tcl
// variable and the cache (a refused Tcl write leaves the default cached).
ZV_CONFIG_PARAMS(ZV_DECLARE_STRING_PARAM, ZV_DECLARE_INT_PARAM, ZV_DECLARE_BOOL_PARAM)

#undef ZV_DECLARE_STRING_PARAM
#undef ZV_DECLARE_INT_PARAM
#undef ZV_DECLARE_BOOL_PARAM

// Restores every parameter to its default and marks it unloaded; call first at start-up.
void init_game_configuration();

// Evaluates the options file in the game's interpreter, creating it with the defaults if missing.
void read_config_file();

// Evaluates the text of an options file (path only names it in messages) in
// the game's interpreter, every parameter marked unloaded first; false after
// the warning "error evaluating <path>: <result>" when the script fails.
bool read_config_text(std::string_view text, const std::string& path);

// The options file as write_config_file writes it: every parameter with its comment and current value.
std::string config_file_text();

// Rewrites the options file with every parameter; on failure warns (level 1) and keeps the old file.
void write_config_file();

// Creates the script commands zib_get_param and zib_set_param (and the ZelvaroConfig namespace).
void register_game_config_callbacks(Tcl_Interp* interp);

// Sets dir to the per-user directory "<home>/.zelvaro-v1"; false (with a warning) when unknown or too long.
bool get_config_dir_name(std::string& dir);

// Sets file to "<per-user directory>/options"; false when the directory is unknown or the path too long.
bool get_config_file_name(std::string& file);
