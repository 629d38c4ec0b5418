/*
 * Reads racing-line text row by row into a RacingLine, and looks up the line's x at any distance
 * down the course. The parser builds into a local and moves it into *out only after every row and
 * the whole-file checks pass, so on failure *out is left as it was and *error names the file and
 * row. x_at depends on the strictly increasing d samples that the parser enforces.
 */
#include "racing_line.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zv_tools {

float RacingLine::x_at(float dist) const
{
    if (d.empty()) return 0;
    if (dist <= d.front()) return x.front();
    if (dist >= d.back()) return x.back();
    // Here dist lies strictly between the first and last sample, so i is in 1..size-1; for
    // example, d={0,10,20} and dist=15 give i=2 and f=0.5, halfway between x[1] and x[2].
    size_t i = size_t(std::upper_bound(d.begin(), d.end(), dist) - d.begin());
    float f = (dist - d[i - 1]) / (d[i] - d[i - 1]);
    return (1 - f) * x[i - 1] + f * x[i];  // never beyond the two samples, even for huge ones
}

bool parse_racing_line(const std::string& text, const std::string& file_name, RacingLine* out, std::string* error)
{
    RacingLine line;
    bool have_start = false, have_finish = false;
    std::istringstream in(text);
    std::string row;
    // Counts every row read, comments and blanks included, so messages match the file's own row
    // numbers.
    int number = 0;
    auto fail = [&](const std::string& what) {
        *error = file_name + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    auto finite = [](float v) { return std::isfinite(v); };
    while (std::getline(in, row)) {
        ++number;
        // Only a '#' in the first column marks a comment; an indented '#' or a whitespace-only row
        // falls through to the unknown-entry error.
        if (row.empty() || row[0] == '#') continue;
        std::istringstream fields(row);
        std::string key;
        fields >> key;
        float a = 0, b = 0;
        std::string rest;
        if (key == "start" || key == "finish" || key == "jump") {
            if (!(fields >> a) || !finite(a) || a < 0) return fail("expected a distance after " + key);
            if (fields >> rest) return fail("unexpected text after the distance");
            // A repeated start or finish keeps the last value read.
            if (key == "start") line.start = a, have_start = true;
            else if (key == "finish") line.finish = a, have_finish = true;
            else line.jumps.push_back(a);
        } else if (key == "point") {
            if (!(fields >> a >> b) || !finite(a) || !finite(b)) return fail("expected a distance and an x after point");
            if (fields >> rest) return fail("unexpected text after the point");
            // Strictly increasing distances keep x_at's divisor above zero, so a duplicate
            // distance is rejected.
            if (!line.d.empty() && !(a > line.d.back())) return fail("points must go down the course");
            line.d.push_back(a);
            line.x.push_back(b);
        } else {
            return fail("unknown entry '" + key + "'");
        }
    }
    // By now number holds the last row read, so these errors name the end of the file.
    if (!have_start || !have_finish) return fail("the start or the finish is missing");
    if (line.d.size() < 2) return fail("fewer than two points");
    if (!(line.finish > line.start)) return fail("the finish is not below the start");
    // Jumps may appear in any order in the file; they come out sorted, with duplicates kept.
    std::sort(line.jumps.begin(), line.jumps.end());
    *out = std::move(line);
    return true;
}

}  // namespace zv_tools
