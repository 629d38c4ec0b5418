// Command records and value conversion between Tcl and objects.
//
// A method receives its inputs and returns its outputs through one s_cmd:
// inputs are converted from Tcl to their declared types before the call, the
// method reads them by index (s_cmd_get_*) and appends outputs (s_cmd_put_*),
// and s_cmd_get_output_tcl_obj turns the outputs into the command's result.
// The record owns every value it holds; outputs may grow without limit.
//
// Values are held in s_value: int for integers and booleans (0 or 1), float
// for scalars, std::string for strings and filenames, s_object* (null allowed)
// for objects, and a std::vector of those for the list types.
#pragma once

#include "objsys/s_object.h"

#include <string>
#include <variant>
#include <vector>

#include <tcl.h>

using s_value = std::variant<int, float, std::string, s_object*, std::vector<int>, std::vector<float>,
                             std::vector<std::string>, std::vector<s_object*>>;

// The zero value of a type (0, 0.0, "", null, empty list).
s_value s_value_default(s_type type);

// Converts a Tcl value to the type; length is the fixed list length or -1 for
// any. Returns false with the error message set (e.g. "expected an integer (got '%s')").
bool s_value_from_tcl(Tcl_Obj* obj, s_type type, int length, s_value& out);

// Converts a value of the type to a new Tcl value (objects as full names, "null" for none).
Tcl_Obj* s_value_to_tcl(s_type type, const s_value& value);

struct s_cmd_value {
    s_type type = s_type::integer;
    s_value value;
};

class s_cmd {
public:
    std::vector<s_cmd_value> inputs;
    std::vector<s_cmd_value> outputs;
};

// Converts and appends one input; false with the error message set on a mismatch.
bool s_cmd_add_input_arg(s_cmd& cmd, Tcl_Obj* obj, s_type type, int length);

// Inputs by index (0-based). Asking for the wrong type is a programming error
// and throws std::bad_variant_access, which the script command reports.
int s_cmd_get_int(const s_cmd& cmd, int index);
const std::string& s_cmd_get_string(const s_cmd& cmd, int index);
float s_cmd_get_scalar(const s_cmd& cmd, int index);
bool s_cmd_get_bool(const s_cmd& cmd, int index);
s_object* s_cmd_get_object(const s_cmd& cmd, int index);
const std::string& s_cmd_get_filename(const s_cmd& cmd, int index);
const std::vector<int>& s_cmd_get_int_list(const s_cmd& cmd, int index);
const std::vector<float>& s_cmd_get_scalar_list(const s_cmd& cmd, int index);
const std::vector<int>& s_cmd_get_bool_list(const s_cmd& cmd, int index);
const std::vector<s_object*>& s_cmd_get_object_list(const s_cmd& cmd, int index);

// Output setters: each appends one output (values are copied).
void s_cmd_put_int(s_cmd& cmd, int value);
void s_cmd_put_scalar(s_cmd& cmd, float value);
void s_cmd_put_bool(s_cmd& cmd, bool value);
void s_cmd_put_object(s_cmd& cmd, s_object* value);
void s_cmd_put_bool_list(s_cmd& cmd, std::vector<int> values);
void s_cmd_put_object_list(s_cmd& cmd, std::vector<s_object*> values);

// The Tcl result: "" for no outputs, the value for one, a list for several.
Tcl_Obj* s_cmd_get_output_tcl_obj(const s_cmd& cmd);
