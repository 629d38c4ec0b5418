// Configuration parameters and the options file.
//
// Placeholder accessors until the full parameter table lands; the names and
// signatures are final.
#pragma once

// The data directory the game reads its scripts and content from.
const char* getparam_data_dir();
// Replaces the data directory.
void setparam_data_dir(const char* value);
// Warnings above this level are not printed.
int getparam_warning_level();
