// The course generator's racing line (racing_line.txt in a course directory).
//
// Lines of the file, in any order after an optional "#" comment line each:
//   start <d>        distance of the start line down the course (m)
//   finish <d>       distance of the finish line (m)
//   jump <d>         distance of a jump lip (m), any number of them
//   point <d> <x>    the line's x (m) at distance d; at least two, d increasing
// Distances are along -z: d = -z.
#pragma once

#include <string>
#include <vector>

namespace zv_tools {

struct RacingLine {
    float start = 0;
    float finish = 0;
    std::vector<float> jumps;
    std::vector<float> d, x;  // the samples, d increasing

    // x of the line at distance d, interpolated (held beyond the ends).
    float x_at(float dist) const;
};

// Parses the text of a racing-line file; false with a message naming the file and the line.
bool parse_racing_line(const std::string& text, const std::string& file_name, RacingLine* out, std::string* error);

}  // namespace zv_tools
