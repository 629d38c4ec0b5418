// Colour palettes: the table shared by the terrain palette and the 3D-object
// palette, mapping bitmap colours to objects.
//
// A colour_palette keys its entries by the colour written "%02X%02X%02X"
// (R, G, B) and keeps them in key order, so enumeration, tie-breaking and the
// "mappings" strings are reproducible. Every entry holds a counted reference on
// its object; clear() gives them all back. colour_palette_define adds the two
// properties and six methods both palette classes share to a class definition
// whose instances have a `table` member.
#pragma once

#include "objsys/s_class.h"
#include "objsys/s_object.h"

#include <map>
#include <string>
#include <vector>

class colour_palette {
public:
    // Maps the colour to obj (null deletes); returns the previous object (its reference given back).
    s_object* set(int r, int g, int b, s_object* obj);
    // The exact mapping, or null.
    s_object* get(int r, int g, int b) const;
    // The mapping nearest in packed value R + 256 G + 65536 B; first in key order on ties; null when empty.
    s_object* nearest_packed(int r, int g, int b) const;
    // The mapping with the smallest |dR|+|dG|+|dB| strictly below the colour's distance from black, or null.
    s_object* lookup(int r, int g, int b) const;
    // Deletes every mapping.
    void clear();
    int size() const { return static_cast<int>(map_.size()); }
    // One "(%3u, %3u, %3u) => <path>" string per mapping, in key order.
    std::vector<std::string> mapping_strings() const;
    // Replaces all mappings by the parsed strings (an empty list changes nothing).
    // Every object must be of cls (named class_name in the message); false with
    // the script error set and nothing changed otherwise.
    bool set_from_strings(const std::vector<std::string>& strings, const s_class* cls, const char* class_name);

private:
    struct entry {
        int r = 0, g = 0, b = 0;
        s_ref<s_object> obj;
    };
    std::map<std::string, entry> map_;
};

// "%02X%02X%02X" of the colour.
std::string colour_palette_key(int r, int g, int b);

// Parses one mapping string " ( r , g , b ) => path "; components keep their
// low 8 bits. False when the string does not have that form.
bool colour_palette_parse_mapping(const std::string& text, int rgb[3], std::string& path);

namespace colour_palette_detail {

// The colour argument of a method: three components 0..255, else the script error.
bool colour_arg(const s_cmd& cmd, int index, int rgb[3]);

} // namespace colour_palette_detail

// Adds num_mappings, mappings and the six mapping methods to def. element is
// the class name of mapped objects ("s_terrain"); element_class returns its record.
template <class T>
void colour_palette_define(s_class_def<T>& def, const std::string& element, s_class* (*element_class)())
{
    using colour_palette_detail::colour_arg;
    const s_input_arg_desc colour{s_type::integer_list, 3, "RGB Triplet (0-255)"};
    def.template property<s_type::integer>("num_mappings", "number of mappings", s_access::r,
                                           [](T& p) { return p.table.size(); }, nullptr);
    def.template property<s_type::string_list>(
        "mappings", "(r, g, b) => s_object mappings", s_access::rw,
        [](T& p) { return p.table.mapping_strings(); },
        [element, element_class](T& p, const std::vector<std::string>& v) {
            return p.table.set_from_strings(v, element_class(), element.c_str());
        });
    def.method("set_mapping", "sets a mapping between a colour and an " + element, "",
               {colour, {s_type::object, 1, element}}, [element, element_class](T& p, s_cmd& cmd) {
                   int rgb[3];
                   if (!colour_arg(cmd, 0, rgb)) return false;
                   s_object* obj = s_cmd_get_object(cmd, 1);
                   if (obj && !s_object_is_a(obj, element_class())) {
                       s_script_set_error_msg("'%s' is not an instance of %s", s_object_get_name(obj),
                                              element.c_str());
                       return false;
                   }
                   p.table.set(rgb[0], rgb[1], rgb[2], obj);
                   return true;
               });
    def.method("get_mapping", "", "the " + element + " instance associated with the specified colour", {colour},
               [](T& p, s_cmd& cmd) {
                   int rgb[3];
                   if (!colour_arg(cmd, 0, rgb)) return false;
                   s_cmd_put_object(cmd, p.table.get(rgb[0], rgb[1], rgb[2]));
                   return true;
               });
    def.method("delete_mapping", "deletes the mapping associated with the specified colour", "", {colour},
               [](T& p, s_cmd& cmd) {
                   int rgb[3];
                   if (!colour_arg(cmd, 0, rgb)) return false;
                   p.table.set(rgb[0], rgb[1], rgb[2], nullptr);
                   return true;
               });
    def.method("delete_all_mapping", "deletes all mappings", "", {}, [](T& p, s_cmd&) {
        p.table.clear();
        return true;
    });
    def.method("mapping_exists", "", "true iff a mapping exists for the specified colour", {colour},
               [](T& p, s_cmd& cmd) {
                   int rgb[3];
                   if (!colour_arg(cmd, 0, rgb)) return false;
                   s_cmd_put_bool(cmd, p.table.get(rgb[0], rgb[1], rgb[2]) != nullptr);
                   return true;
               });
    def.method("lookup", "",
               element + " instance associated with colour most closely matching\nspecified colour, or null if "
                         "closest match is black",
               {colour}, [](T& p, s_cmd& cmd) {
                   int rgb[3];
                   if (!colour_arg(cmd, 0, rgb)) return false;
                   s_cmd_put_object(cmd, p.table.lookup(rgb[0], rgb[1], rgb[2]));
                   return true;
               });
}
