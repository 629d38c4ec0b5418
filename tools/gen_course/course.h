// Course generator: a believable downhill run from a seed and a few
// parameters. It shapes a deviation from the course's inclined plane (slope
// profile, a meandering valley with banks, bumps and jump kickers), paints
// terrain (snow, a groomed racing line, ice and rock patches), scatters
// objects, and writes the bitmaps, a preview and the declarative course.tcl
// that the course library in tcl/courselib.tcl turns into game objects, and
// the racing line (racing_line.txt) the opponents' runs are recorded along.
#pragma once

#include <cstdint>
#include <string>

namespace zv_tools {

struct CourseParams {
    std::string dir;  // directory name under courses/
    std::string name;  // shown in menus
    std::string author = "Zelvaro team";
    std::uint32_t seed = 1;
    int nx = 65, nz = 513;  // grid (bitmap) size
    float width = 64.0f, length = 500.0f;
    float play_width = 56.0f, play_length = 480.0f;
    float angle = 20.0f;  // course plane slope, degrees
    float slope_variation = 0.3f;  // 0 = even slope, 0.6 = strong steps
    float meander = 6.0f;  // racing line sway, metres
    float bank = 6.0f;  // height of the valley sides, metres
    float bumps = 0.4f;  // small-scale roughness, metres
    float track_half = 7.0f;  // half width of the groomed line, metres
    float sway_period = 230.0f;  // metres per full sway of the racing line
    int jumps = 0;
    float jump_height = 1.5f;  // average lip height, metres (each within +-20 %)
    int ice_patches = 1;
    float ice_stretch = 1.0f;  // >1 draws ice as long streaks down the slope
    bool ice_on_line = false;  // ice patches centred on the racing line
    int rock_patches = 2;
    int rock_gates = 0;  // boulder pairs either side of the line
    float tree_density = 0.5f;
    float flag_spacing = 32.0f;  // metres between slalom flags
    bool flag_gates = false;  // flags in pairs (a gate) instead of alternating sides
    bool fenced = false;  // fences along both play edges the whole way down
    int herring_lines = 10;
    int herring_per_line = 7;
    std::string conditions = "sunny";  // default look when the race gives none
};

// Writes courses/<dir>/ below the data directory; false on error.
bool generate_course(const std::string& data_dir, const CourseParams& p);

}  // namespace zv_tools
