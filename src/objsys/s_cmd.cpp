/*
 * Converts script values between Tcl objects and the typed s_value variant, and fills and reads
 * the s_cmd records that carry a method's inputs and outputs. s_value_from_tcl sends list types to
 * convert_list and single values to convert_scalar_value, and reports any mismatch through
 * s_script_set_error_msg. s_cmd_add_input_arg appends each converted argument, which a method
 * reads back by index with the s_cmd_get_* functions. Methods append results with s_cmd_put_*, and
 * s_cmd_get_output_tcl_obj turns them into one Tcl result.
 */
#include "objsys/s_cmd.h"

#include "objsys/s_script.h"

namespace {

// Converts one element (or single value); false with a message for single values.
bool convert_scalar_value(Tcl_Obj* obj, s_type type, s_value& out)
{
    // Each Tcl parse gets a null interpreter, so Tcl records no message of its own; the caller
    // writes the message that fits a single value or a list element.
    switch (type) {
    case s_type::integer: {
        int v = 0;
        if (Tcl_GetIntFromObj(nullptr, obj, &v) != TCL_OK) return false;
        out = v;
        return true;
    }
    case s_type::scalar: {
        double v = 0;
        if (Tcl_GetDoubleFromObj(nullptr, obj, &v) != TCL_OK) return false;
        // Tcl parses a double, which is narrowed to float here, so the stored value is the nearest
        // float (for example "0.1" is not kept exactly).
        out = static_cast<float>(v);
        return true;
    }
    case s_type::boolean: {
        int v = 0;
        if (Tcl_GetBooleanFromObj(nullptr, obj, &v) != TCL_OK) return false;
        // Tcl accepts its boolean words (such as "yes" or "off") and numbers; the result is stored
        // as the int 1 or 0, the same form boolean properties use.
        out = v ? 1 : 0;
        return true;
    }
    case s_type::object: {
        s_object* o = nullptr;
        // A name that s_script_lookup_object does not resolve makes the conversion fail.
        if (!s_script_lookup_object(Tcl_GetString(obj), &o)) return false;
        out = o;
        return true;
    }
    // Strings, filenames and any other type keep the raw text, so this case never fails.
    default:
        out = std::string(Tcl_GetString(obj));
        return true;
    }
}

s_type element_type(s_type list_type)
{
    // Any type not listed here, object_list included, maps to object.
    switch (list_type) {
    case s_type::integer_list: return s_type::integer;
    case s_type::string_list: return s_type::string;
    case s_type::scalar_list: return s_type::scalar;
    case s_type::boolean_list: return s_type::boolean;
    default: return s_type::object;
    }
}

template <class E>
void append_element(s_value& list, const s_value& elem)
{
    // The list must already hold vector<E> and the element must hold E; otherwise std::get throws
    // bad_variant_access.
    std::get<std::vector<E>>(list).push_back(std::get<E>(elem));
}

void report_single_mismatch(Tcl_Obj* obj, s_type type)
{
    const char* text = Tcl_GetString(obj);
    switch (type) {
    case s_type::integer: s_script_set_error_msg("expected an integer (got '%s')", text); break;
    case s_type::scalar: s_script_set_error_msg("expected a scalar (got '%s')", text); break;
    case s_type::boolean: s_script_set_error_msg("expected a boolean (got '%s')", text); break;
    default: s_script_set_error_msg("expected an object (got '%s')", text); break;
    }
}

void report_element_mismatch(Tcl_Obj* list, Tcl_Obj* elem, s_type type)
{
    const char* all = Tcl_GetString(list);
    const char* bad = Tcl_GetString(elem);
    switch (type) {
    case s_type::integer_list:
        s_script_set_error_msg("expected a list of integers (got '%s', of which '%s' is of the wrong type)", all, bad);
        break;
    case s_type::scalar_list:
        s_script_set_error_msg("expected a list of scalars (got '%s', of which '%s' is of the wrong type)", all, bad);
        break;
    case s_type::boolean_list:
        s_script_set_error_msg("expected a list of booleans (got '%s', of which '%s' is of the wrong type)", all, bad);
        break;
    default:
        s_script_set_error_msg("expected a list of objects (got '%s', of which '%s' is of the wrong type)", all, bad);
        break;
    }
}

// A length of -1 accepts any count; any other length must match exactly. For example, length 3
// with "1 2" fails with "expected list of length 3 but received list of length 2".
bool convert_list(Tcl_Obj* obj, s_type type, int length, s_value& out)
{
    int count = 0;
    Tcl_Obj** elems = nullptr;
    if (Tcl_ListObjGetElements(nullptr, obj, &count, &elems) != TCL_OK) {
        s_script_set_error_msg("expected a list (got '%s')", Tcl_GetString(obj));
        return false;
    }
    if (length != -1 && count != length) {
        s_script_set_error_msg("expected list of length %d but received list of length %d", length,
                               static_cast<int>(count));
        return false;
    }
    s_type elem_type = element_type(type);
    // Starts from the empty vector of the right alternative so that append_element's std::get
    // succeeds.
    s_value list = s_value_default(type);
    for (int i = 0; i < count; ++i) {
        s_value elem;
        // The first bad element stops the conversion and leaves out unchanged.
        if (!convert_scalar_value(elems[i], elem_type, elem)) {
            report_element_mismatch(obj, elems[i], type);
            return false;
        }
        switch (elem_type) {
        case s_type::integer:
        // Boolean elements are stored as ints, matching the vector<int> that s_value_default gives
        // boolean_list.
        case s_type::boolean: append_element<int>(list, elem); break;
        case s_type::scalar: append_element<float>(list, elem); break;
        case s_type::string: append_element<std::string>(list, elem); break;
        default: append_element<s_object*>(list, elem); break;
        }
    }
    out = std::move(list);
    return true;
}

Tcl_Obj* element_to_tcl(s_type type, const s_value& v)
{
    switch (type) {
    case s_type::integer: return Tcl_NewIntObj(std::get<int>(v));
    case s_type::boolean: return Tcl_NewBooleanObj(std::get<int>(v) != 0);
    case s_type::scalar: return Tcl_NewDoubleObj(static_cast<double>(std::get<float>(v)));
    // Objects go out by name, so a script can pass the text back in and resolve it through lookup.
    case s_type::object: return Tcl_NewStringObj(s_object_get_name(std::get<s_object*>(v)), -1);
    default: {
        const std::string& s = std::get<std::string>(v);
        return Tcl_NewStringObj(s.data(), static_cast<int>(s.size()));
    }
    }
}

template <class E>
Tcl_Obj* list_to_tcl(s_type elem_type, const s_value& v)
{
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    // Each element is wrapped in an s_value so that the single-value converter can be reused for
    // it.
    for (const E& e : std::get<std::vector<E>>(v))
        Tcl_ListObjAppendElement(nullptr, list, element_to_tcl(elem_type, s_value(e)));
    return list;
}

template <class T>
const T& input(const s_cmd& cmd, int index)
{
    // at() throws std::out_of_range for an index past the inputs, and std::get throws if the
    // stored alternative differs from T.
    return std::get<T>(cmd.inputs.at(static_cast<size_t>(index)).value);
}

void put(s_cmd& cmd, s_type type, s_value value) { cmd.outputs.push_back({type, std::move(value)}); }

} // namespace

s_value s_value_default(s_type type)
{
    // Integer and boolean share the int alternative, as do integer and boolean lists.
    switch (type) {
    case s_type::integer:
    case s_type::boolean: return 0;
    case s_type::scalar: return 0.0f;
    case s_type::string:
    case s_type::filename: return std::string();
    case s_type::object: return static_cast<s_object*>(nullptr);
    case s_type::integer_list:
    case s_type::boolean_list: return std::vector<int>();
    case s_type::scalar_list: return std::vector<float>();
    case s_type::string_list: return std::vector<std::string>();
    case s_type::object_list: return std::vector<s_object*>();
    }
    // Reached only for an enum value outside the listed cases.
    return 0;
}

bool s_value_from_tcl(Tcl_Obj* obj, s_type type, int length, s_value& out)
{
    // List errors are reported inside convert_list; only single values need the report here.
    if (s_type_is_list(type)) return convert_list(obj, type, length, out);
    if (convert_scalar_value(obj, type, out)) return true;
    report_single_mismatch(obj, type);
    return false;
}

Tcl_Obj* s_value_to_tcl(s_type type, const s_value& value)
{
    switch (type) {
    case s_type::integer_list: return list_to_tcl<int>(s_type::integer, value);
    case s_type::boolean_list: return list_to_tcl<int>(s_type::boolean, value);
    case s_type::scalar_list: return list_to_tcl<float>(s_type::scalar, value);
    case s_type::string_list: return list_to_tcl<std::string>(s_type::string, value);
    case s_type::object_list: return list_to_tcl<s_object*>(s_type::object, value);
    default: return element_to_tcl(type, value);
    }
}

bool s_cmd_add_input_arg(s_cmd& cmd, Tcl_Obj* obj, s_type type, int length)
{
    s_value v;
    // On failure nothing is appended, so cmd.inputs keeps only the arguments converted so far.
    if (!s_value_from_tcl(obj, type, length, v)) return false;
    cmd.inputs.push_back({type, std::move(v)});
    return true;
}

int s_cmd_get_int(const s_cmd& cmd, int index) { return input<int>(cmd, index); }
const std::string& s_cmd_get_string(const s_cmd& cmd, int index) { return input<std::string>(cmd, index); }
float s_cmd_get_scalar(const s_cmd& cmd, int index) { return input<float>(cmd, index); }
// Booleans and boolean lists are read from the int alternative; filenames are read from the string
// alternative.
bool s_cmd_get_bool(const s_cmd& cmd, int index) { return input<int>(cmd, index) != 0; }
s_object* s_cmd_get_object(const s_cmd& cmd, int index) { return input<s_object*>(cmd, index); }
const std::string& s_cmd_get_filename(const s_cmd& cmd, int index) { return input<std::string>(cmd, index); }
const std::vector<int>& s_cmd_get_int_list(const s_cmd& cmd, int index) { return input<std::vector<int>>(cmd, index); }
const std::vector<float>& s_cmd_get_scalar_list(const s_cmd& cmd, int index)
{
    return input<std::vector<float>>(cmd, index);
}
const std::vector<int>& s_cmd_get_bool_list(const s_cmd& cmd, int index) { return input<std::vector<int>>(cmd, index); }
const std::vector<s_object*>& s_cmd_get_object_list(const s_cmd& cmd, int index)
{
    return input<std::vector<s_object*>>(cmd, index);
}

void s_cmd_put_int(s_cmd& cmd, int value) { put(cmd, s_type::integer, value); }
void s_cmd_put_scalar(s_cmd& cmd, float value) { put(cmd, s_type::scalar, value); }
void s_cmd_put_bool(s_cmd& cmd, bool value) { put(cmd, s_type::boolean, value ? 1 : 0); }
void s_cmd_put_object(s_cmd& cmd, s_object* value) { put(cmd, s_type::object, value); }
void s_cmd_put_bool_list(s_cmd& cmd, std::vector<int> values) { put(cmd, s_type::boolean_list, std::move(values)); }
void s_cmd_put_object_list(s_cmd& cmd, std::vector<s_object*> values)
{
    put(cmd, s_type::object_list, std::move(values));
}

Tcl_Obj* s_cmd_get_output_tcl_obj(const s_cmd& cmd)
{
    // With no outputs the result is an empty object. With one output it is that value itself, so a
    // single list is not nested. With several outputs each one becomes an element, so two ints 3
    // and 4 give "3 4", the same text as one integer list {3 4}.
    if (cmd.outputs.empty()) return Tcl_NewObj();
    if (cmd.outputs.size() == 1) return s_value_to_tcl(cmd.outputs[0].type, cmd.outputs[0].value);
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (const s_cmd_value& out : cmd.outputs)
        Tcl_ListObjAppendElement(nullptr, list, s_value_to_tcl(out.type, out.value));
    return list;
}
