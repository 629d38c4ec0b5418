/*
 * Implements colour_palette over an ordered map from hex colour key to entry, plus a small
 * hand-written parser for mapping strings. Every lookup searches or walks that map, and set is
 * where entries are added or replaced. set_from_strings validates a whole list before it touches
 * the table. colour_arg checks a method's colour argument before the palette template's methods
 * use it.
 */
#include "course/colour_palette.h"

#include "objsys/s_script.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// Example: (1, 2, 3) packs to 1 + 512 + 196608 = 197121, so blue outweighs green and red in
// nearest_packed's distance.
long packed(int r, int g, int b) { return long(r) + 256L * g + 65536L * b; }

// Skips white space from pos.
void skip_space(const std::string& s, size_t& pos)
{
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
}

// Matches literal after optional white space.
bool expect(const std::string& s, size_t& pos, const char* literal)
{
    skip_space(s, pos);
    // The literal must appear character for character, so "=>" with a space inside does not match.
    for (const char* c = literal; *c; ++c, ++pos)
        if (pos >= s.size() || s[pos] != *c) return false;
    return true;
}

// An unsigned number as "%u" reads it (white space and a sign allowed); its low 8 bits.
bool component(const std::string& s, size_t& pos, int& out)
{
    skip_space(s, pos);
    size_t digits = pos;
    // A sign may come before the digits; strtoul then parses from pos itself, skipping the same
    // white space.
    if (digits < s.size() && (s[digits] == '+' || s[digits] == '-')) ++digits;
    if (digits >= s.size() || !std::isdigit(static_cast<unsigned char>(s[digits]))) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str() + pos, &end, 10);
    pos = static_cast<size_t>(end - s.c_str());
    // Example: "300" becomes 44, and "-1" wraps to the largest unsigned long, whose low bits give
    // 255.
    out = static_cast<int>(v & 0xFFu);
    return true;
}

} // namespace

std::string colour_palette_key(int r, int g, int b)
{
    char key[8];
    // Components are masked first, so every key has six characters; (255, 0, 16) gives "FF0010",
    // and the buffer holds those six plus the terminator.
    std::snprintf(key, sizeof key, "%02X%02X%02X", r & 0xFF, g & 0xFF, b & 0xFF);
    return key;
}

bool colour_palette_parse_mapping(const std::string& text, int rgb[3], std::string& path)
{
    size_t pos = 0;
    if (!expect(text, pos, "(") || !component(text, pos, rgb[0]) || !expect(text, pos, ",") ||
        !component(text, pos, rgb[1]) || !expect(text, pos, ",") || !component(text, pos, rgb[2]) ||
        !expect(text, pos, ")") || !expect(text, pos, "=>"))
        return false;
    skip_space(text, pos);
    // The path runs to the next white space, and anything after it is ignored. Example: "( 10, 20
    // ,30 ) => /terrain/grass" gives 10, 20, 30 and "/terrain/grass".
    size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    // Object paths are at most 512 characters; a longer one is no valid mapping.
    if (pos == start || pos - start > 512) return false;
    path = text.substr(start, pos - start);
    return true;
}

s_object* colour_palette::set(int r, int g, int b, s_object* obj)
{
    std::string key = colour_palette_key(r, g, b);
    s_object* previous = nullptr;
    if (auto it = map_.find(key); it != map_.end()) {
        // The pointer is taken before erase drops the entry's reference.
        previous = it->second.obj.get();
        map_.erase(it);
    }
    // The key and the stored components come from the same masked colour, so each entry matches
    // its key.
    if (obj) map_.emplace(key, entry{r & 0xFF, g & 0xFF, b & 0xFF, s_ref<s_object>(obj)});
    return previous;
}

s_object* colour_palette::get(int r, int g, int b) const
{
    auto it = map_.find(colour_palette_key(r, g, b));
    return it == map_.end() ? nullptr : it->second.obj.get();
}

s_object* colour_palette::nearest_packed(int r, int g, int b) const
{
    long want = packed(r, g, b);
    long best = LONG_MAX;
    s_object* found = nullptr;
    for (const auto& [key, e] : map_) {
        long d = std::labs(packed(e.r, e.g, e.b) - want);
        // Strict less-than keeps the earlier entry in key order on ties.
        if (d < best) {
            best = d;
            found = e.obj.get();
        }
    }
    return found;
}

s_object* colour_palette::lookup(int r, int g, int b) const
{
    // Starting from the distance to black means black, and anything nearer to
    // black than to every mapped colour, places nothing.
    int best = std::abs(r) + std::abs(g) + std::abs(b);
    s_object* found = nullptr;
    for (const auto& [key, e] : map_) {
        int d = std::abs(e.r - r) + std::abs(e.g - g) + std::abs(e.b - b);
        // Example: with one mapping at (12, 10, 10), colour (10, 10, 10) starts at 30, finds 2 and
        // returns that object; with only (200, 0, 0) mapped, 210 never beats 30 and the result is
        // null.
        if (d < best) {
            best = d;
            found = e.obj.get();
        }
    }
    return found;
}

void colour_palette::clear() { map_.clear(); }

std::vector<std::string> colour_palette::mapping_strings() const
{
    std::vector<std::string> out;
    out.reserve(map_.size());
    for (const auto& [key, e] : map_) {
        char head[32];
        // "%3u" pads each component to three places, e.g. "(  5,  40, 255) => ".
        std::snprintf(head, sizeof head, "(%3u, %3u, %3u) => ", unsigned(e.r), unsigned(e.g), unsigned(e.b));
        out.push_back(head + std::string(s_object_get_name(e.obj.get())));
    }
    return out;
}

bool colour_palette::set_from_strings(const std::vector<std::string>& strings, const s_class* cls,
                                      const char* class_name)
{
    struct parsed {
        int rgb[3];
        s_object* obj;
    };
    std::vector<parsed> items;
    for (const std::string& s : strings) {
        parsed p{};
        std::string path;
        // On a bad string the comma expression records the error and yields false; the table has
        // not been touched yet.
        if (!colour_palette_parse_mapping(s, p.rgb, path))
            return s_script_set_error_msg("bad mapping string '%s'", s.c_str()), false;
        if (!s_script_lookup_object(path.c_str(), &p.obj) || !p.obj)
            return s_script_set_error_msg("no such object '%s'", path.c_str()), false;
        if (!cls || !s_object_is_a(p.obj, cls))
            return s_script_set_error_msg("'%s' is not an instance of %s", s_object_get_name(p.obj), class_name),
                   false;
        items.push_back(p);
    }
    if (items.empty()) return true;
    // Reached only after every string parsed and passed its checks, so an earlier failure leaves
    // the table as it was; a colour named twice ends up with its later object, since set replaces.
    clear();
    for (const parsed& p : items) set(p.rgb[0], p.rgb[1], p.rgb[2], p.obj);
    return true;
}

namespace colour_palette_detail {

bool colour_arg(const s_cmd& cmd, int index, int rgb[3])
{
    const std::vector<int>& c = s_cmd_get_int_list(cmd, index);
    for (int i = 0; i < 3; ++i) {
        // Fewer than three values fail here; any values after the third are never examined.
        if (i >= int(c.size()) || c[i] < 0 || c[i] > 255) {
            s_script_set_error_msg("colour values must be between 0 and 255");
            return false;
        }
        rgb[i] = c[i];
    }
    return true;
}

} // namespace colour_palette_detail
