// The high-score tables (HIGH_SCORES), reached from the main menu: a list box
// of the practice courses and, for the selected one, the ten best results of
// all players with their herring, time and score. Back or Escape returns to
// the main menu. The rows are made by a plain function, tested without a window.
#pragma once

#include "config/save.h"

#include <array>
#include <string>
#include <vector>

// The most rows the table shows.
inline constexpr std::size_t k_high_score_rows = 10;

// The table's rows, best first, at most ten: player, herring "%d", time
// "mm:ss.hh", score "%d".
std::vector<std::array<std::string, 4>> high_score_rows(const std::vector<high_score_entry>& entries);

// Registers the mode and its keys.
void high_scores_register();
