// The nine object commands scripts use: objnew, objdel, objmv, objget,
// objset, objcall, objsel, objcur and objexists.
#include "core/script_command.h"
#include "objsys/s_class.h"
#include "objsys/s_cmd.h"
#include "objsys/s_internal.h"
#include "objsys/s_script.h"

#include <string>

namespace {

// Returns the text of word i; objv[0] is the command's own name, which fail puts into every
// message.
const char* arg(Tcl_Obj* const objv[], int i) { return Tcl_GetString(objv[i]); }

// Reports msg (or the error slot) as "Error (<command>): <msg>".
int fail(Tcl_Interp* interp, Tcl_Obj* const objv[], const char* msg)
{
    // Builds, for example, "Error (objdel): no such object ':x'" from the command word and msg; a
    // null msg reads "unknown error".
    Tcl_Obj* result = Tcl_NewStringObj("Error (", -1);
    // The trailing null pointer ends the variable argument list that Tcl_AppendStringsToObj reads.
    Tcl_AppendStringsToObj(result, arg(objv, 0), "): ", msg ? msg : "unknown error", static_cast<char*>(nullptr));
    Tcl_SetObjResult(interp, result);
    return TCL_ERROR;
}

int fail_slot(Tcl_Interp* interp, Tcl_Obj* const objv[]) { return fail(interp, objv, s_script_get_error_msg()); }

// Callers copy this into a std::string before calling s_script_set_error_msg, because that call
// replaces the slot this pointer reads from.
const char* slot_or_unknown()
{
    const char* msg = s_script_get_error_msg();
    return msg ? msg : "unknown error";
}

// The object named by path, or null with the error slot set (unknown, or "null").
s_object* lookup_target(const char* path)
{
    s_object* obj = nullptr;
    // A path that does not resolve fails here; "null" resolves, but to a null object, and is
    // caught on the next line with its own message.
    if (!s_script_lookup_object(path, &obj)) {
        s_script_set_error_msg("no such object '%s'", path);
        return nullptr;
    }
    if (!obj) s_script_set_error_msg("object cannot be \"null\"");
    return obj;
}

int objnew_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    const char* class_arg = arg(objv, 1);
    const char* parent_arg = arg(objv, 2);
    const char* child = arg(objv, 3);
    // The class may be given by class name or by its registered path.
    s_class* cls = s_script_lookup_class(class_arg);
    if (!cls) return s_script_set_error_msg("no such class '%s'", class_arg), fail_slot(interp, objv);
    // Both are required: a class marked script-creatable but lacking a factory is still refused
    // here.
    if (!cls->script_creatable || !cls->factory) {
        s_script_set_error_msg("objects of class '%s' cannot be created by scripts", cls->class_name.c_str());
        return fail_slot(interp, objv);
    }
    s_object* parent = nullptr;
    // "null" passes this lookup with parent left null; the rules for where a child may be created
    // are left to s_script_check_objnew_preconditions.
    if (!s_script_lookup_object(parent_arg, &parent))
        return s_script_set_error_msg("no such object '%s'", parent_arg), fail_slot(interp, objv);
    if (!s_script_check_objnew_preconditions(parent, child)) return fail_slot(interp, objv);
    s_object* obj = s_script_objnew(parent->as_container(), child, cls);
    // Reached when the full name is already taken or the class cannot be instantiated.
    if (!obj) return s_script_set_error_msg("could not create object '%s'", child), fail_slot(interp, objv);
    // The result is the new object's full path, so "objnew s_int_test : a" returns ":a".
    Tcl_SetObjResult(interp, Tcl_NewStringObj(s_object_get_name(obj), -1));
    return TCL_OK;
}

int objdel_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    s_object* obj = lookup_target(arg(objv, 1));
    if (!obj) return fail_slot(interp, objv);
    // s_script_objdel deletes obj and its descendants without any check, so this test is the only
    // thing that keeps objects that are in use alive.
    if (!s_object_can_delete(obj))
        return s_script_set_error_msg("object '%s' is in use", arg(objv, 1)), fail_slot(interp, objv);
    s_script_objdel(obj);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int objmv_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    const char* obj_arg = arg(objv, 1);
    const char* parent_arg = arg(objv, 2);
    const char* child = arg(objv, 3);
    s_object* obj = nullptr;
    s_object* parent = nullptr;
    // Both paths are resolved first, so an unknown parent is reported before a "null" object.
    if (!s_script_lookup_object(obj_arg, &obj))
        return s_script_set_error_msg("no such object '%s'", obj_arg), fail_slot(interp, objv);
    if (!s_script_lookup_object(parent_arg, &parent))
        return s_script_set_error_msg("no such object '%s'", parent_arg), fail_slot(interp, objv);
    if (!obj) return s_script_set_error_msg("object cannot be \"null\""), fail_slot(interp, objv);
    if (!s_object_is_moveable(obj))
        return s_script_set_error_msg("'%s' is not moveable", obj_arg), fail_slot(interp, objv);
    // Moving to the same parent under the same name counts as success without any call, because
    // s_script_objmv returns false when nothing would change; without this test "objmv :a : a"
    // would fail with "could not move".
    bool same_place = parent && parent == obj->parent() && s_object_get_basename(obj) == child;
    if (!same_place) {
        if (!s_script_check_objnew_preconditions(parent, child)) return fail_slot(interp, objv);
        // Refuses a move into obj's own subtree, such as "objmv :a :a:b c", which would detach the
        // subtree from the root.
        if (s_object_has_ancestor(parent, obj)) {
            s_script_set_error_msg("'%s' is a descendant of '%s'", parent_arg, obj_arg);
            return fail_slot(interp, objv);
        }
        // Still fails when the new full name is already taken.
        if (!s_script_objmv(obj, parent->as_container(), child))
            return s_script_set_error_msg("could not move '%s'", obj_arg), fail_slot(interp, objv);
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(s_object_get_name(obj), -1));
    return TCL_OK;
}

int objget_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    const char* obj_arg = arg(objv, 1);
    const char* prop_name = arg(objv, 2);
    s_object* obj = lookup_target(obj_arg);
    if (!obj) return fail_slot(interp, objv);
    s_property* prop = s_class_lookup_property(obj->my_class(), prop_name);
    if (!prop) {
        s_script_set_error_msg("no such property '%s' in object '%s'", prop_name, obj_arg);
        return fail_slot(interp, objv);
    }
    const s_property_desc& d = prop->desc;
    if (!s_property_desc_is_readable(d)) {
        s_script_set_error_msg("property '%s' in object '%s' is write-only", prop_name, obj_arg);
        return fail_slot(interp, objv);
    }
    // A getter function, when the property has one, takes precedence over direct member access.
    s_value value = d.get_fn ? d.get_fn(*obj) : d.member_get(*obj);
    Tcl_SetObjResult(interp, s_value_to_tcl(d.type, value));
    return TCL_OK;
}

// Sets one property; false with the error slot set.
bool set_one_property(s_object* obj, const char* obj_arg, const char* flag, Tcl_Obj* value_obj)
{
    // Names arrive as flags: "-intval1_w" selects property "intval1_w".
    if (flag[0] != '-') return s_script_set_error_msg("property name must start with '-' (got '%s')", flag), false;
    const char* name = flag + 1;
    s_property* prop = s_class_lookup_property(obj->my_class(), name);
    if (!prop) return s_script_set_error_msg("no such property '%s' in object '%s'", name, obj_arg), false;
    const s_property_desc& d = prop->desc;
    if (!s_property_desc_is_writable(d))
        return s_script_set_error_msg("property '%s' in object '%s' is read-only", name, obj_arg), false;
    s_value value;
    // Cleared first so that the reason quoted in the message comes from this conversion alone, or
    // reads "unknown error".
    s_script_clear_error_msg();
    if (!s_value_from_tcl(value_obj, d.type, d.length, value)) {
        std::string why = slot_or_unknown();
        s_script_set_error_msg("error setting value of property '%s' of object '%s': type mismatch: %s", name,
                               obj_arg, why.c_str());
        return false;
    }
    // Cleared again so that a failing setter's reason is not confused with text left over from the
    // conversion.
    s_script_clear_error_msg();
    bool ok = d.set_fn ? d.set_fn(*obj, value) : d.member_set(*obj, value);
    if (!ok) {
        std::string why = slot_or_unknown();
        s_script_set_error_msg("error setting value of property '%s' of object '%s': %s", name, obj_arg,
                               why.c_str());
    }
    return ok;
}

int objset_cmd(const script_command&, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const char* obj_arg = arg(objv, 1);
    s_object* obj = lookup_target(obj_arg);
    if (!obj) return fail_slot(interp, objv);
    std::string last_error;
    bool failed = false;
    // Walks the words after the object in pairs; with objc 6 it sets (2,3) and then (4,5). A
    // failing pair does not stop later pairs, so they are still applied, and only the last
    // failure's message is returned.
    for (int i = 2; i + 1 < objc; i += 2) {
        if (set_one_property(obj, obj_arg, arg(objv, i), objv[i + 1])) continue;
        failed = true;
        last_error = slot_or_unknown();
    }
    // The error is reported only after the loop, so a script cannot tell which of the earlier
    // pairs were applied.
    if (failed) return fail(interp, objv, last_error.c_str());
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int objcall_cmd(const script_command&, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const char* obj_arg = arg(objv, 1);
    const char* method_name = arg(objv, 2);
    s_object* obj = lookup_target(obj_arg);
    if (!obj) return fail_slot(interp, objv);
    s_method* method = s_class_lookup_method(obj->my_class(), method_name);
    if (!method) {
        s_script_set_error_msg("no such method '%s' in object '%s'", method_name, obj_arg);
        return fail_slot(interp, objv);
    }
    const s_method_desc& d = method->desc;
    // The method declares its argument count, and the words after the object and the method name
    // must match it exactly.
    int expected = static_cast<int>(d.args.size());
    if (objc - 3 != expected) {
        s_script_set_error_msg("wrong # args: method '%s' in object '%s' expects %d arguments", method_name, obj_arg,
                               expected);
        return fail_slot(interp, objv);
    }
    s_cmd cmd;
    // Arguments are converted in order into cmd; the first failure stops the call before d.fn runs
    // and names the argument from 1.
    for (int i = 0; i < expected; ++i) {
        s_script_clear_error_msg();
        if (!s_cmd_add_input_arg(cmd, objv[3 + i], d.args[i].type, d.args[i].length)) {
            std::string why = slot_or_unknown();
            s_script_set_error_msg("error in call to method '%s' of object '%s': type mismatch in argument %d: %s",
                                   method_name, obj_arg, i + 1, why.c_str());
            return fail_slot(interp, objv);
        }
    }
    s_script_clear_error_msg();
    // The method reads its inputs from cmd and leaves its output there; that output becomes the
    // command's result.
    if (!d.fn(*obj, cmd)) {
        std::string why = slot_or_unknown();
        s_script_set_error_msg("error in call to method '%s' of object '%s': %s", method_name, obj_arg, why.c_str());
        return fail_slot(interp, objv);
    }
    Tcl_SetObjResult(interp, s_cmd_get_output_tcl_obj(cmd));
    return TCL_OK;
}

int objsel_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    s_object* obj = lookup_target(arg(objv, 1));
    if (!obj) return fail_slot(interp, objv);
    // Only a real object can become current, since lookup_target rejects "null".
    s_script_set_current_object(obj);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int objcur_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const[])
{
    // Returns the full path of the object that relative paths currently resolve against.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(s_object_get_name(s_script_get_current_object()), -1));
    return TCL_OK;
}

int objexists_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    // No out pointer is needed for a yes/no check; "null" counts as existing because the lookup
    // succeeds for it.
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(s_script_lookup_object(arg(objv, 1), nullptr)));
    return TCL_OK;
}

// Long loads run through these commands; servicing one event first keeps
// the splash and loading screens redrawing.
const script_command k_commands[] = {
    {"objnew", 4, 4, word_parity::any, "<class> <parent name> <child name>", objnew_cmd, true, false, true},
    {"objdel", 2, 2, word_parity::any, "<object>", objdel_cmd, true, false, true},
    {"objmv", 4, 4, word_parity::any, "<object> <new parent> <child name>", objmv_cmd, true, false, true},
    {"objget", 3, 3, word_parity::any, "<object> <property>", objget_cmd, true, false, true},
    {"objset", 4, -1, word_parity::even, "<object> [-<property> <value> ...]", objset_cmd, true, false, true},
    {"objcall", 3, -1, word_parity::any, "<object> <method> [<arg> ...]", objcall_cmd, true, false, true},
    {"objsel", 2, 2, word_parity::any, "<object>", objsel_cmd, true, false, true},
    {"objcur", 1, 1, word_parity::any, nullptr, objcur_cmd, true, false, true},
    {"objexists", 2, 2, word_parity::any, "<object>", objexists_cmd, true, false, true},
};

} // namespace

// Registers every entry of k_commands in interp.
void s_script_create_commands(Tcl_Interp* interp) { create_script_commands(interp, k_commands); }
