// The object system: the named object tree, object creation, deletion and
// moves, path names, the class table and the error message slot.
//
// s_script_init builds it once per process; it is never torn down. Every named
// object is filed under its full path (":course", ":servers:render") in one
// name table, so lookups cost one hash probe whatever the tree's size. Paths
// from scripts may be relative to the current object (see objsel) and may hold
// "." and ".." components; s_script_name_to_fqname turns them into full paths.
//
// Operations that can fail for a script reason return false (or null) and
// leave a message in the error slot (s_script_get_error_msg); the script
// commands turn it into a Tcl error. Messages are formatted from string
// literals; outside text goes in only as an argument.
#pragma once

#include "core/error_util.h"

#include <optional>
#include <string>

#include <tcl.h>

#include <functional>
#include <string>

class s_object;
class s_container;
class s_class;

// Builds the object system in interp: runs register_classes (the program's
// class table), creates ":" and ":classes", creates the object commands and
// evaluates "quorl_init.tcl" in data_dir. A failing start-up script is fatal (status 1).
void s_script_init(Tcl_Interp* interp, const std::function<void()>& register_classes, const std::string& data_dir);
// True once s_script_init has run.
bool s_script_is_initialised();
// The interpreter the object commands live in.
Tcl_Interp* s_script_get_interp();
// The root container ":".
s_container* s_script_get_root();
// The object relative paths resolve against.
s_object* s_script_get_current_object();
// Makes obj the current object (moving the reference the current object holds).
void s_script_set_current_object(s_object* obj);

// Creates an object of cls under parent named parent's name + ":" + name
// (unnamed when name is null or the parent is unnamed; ":" for a named object
// without parent). Null, creating nothing, when the full name is taken or the
// class cannot be instantiated. Child-name rules are not checked here.
s_object* s_script_objnew(s_container* parent, const char* name, s_class* cls);
// As s_script_objnew, returning the object as T (null when it is no T).
template <class T>
T* s_script_objnew_as(s_container* parent, const char* name, s_class* cls);
// 1 when a script may create child_name under parent, else 0 with the error message set.
bool s_script_check_objnew_preconditions(s_object* parent, const char* child_name);
// Deletes obj and all its descendants unconditionally; callers ask
// s_object_can_delete first.
void s_script_objdel(s_object* obj);
// Moves and/or renames obj; false, doing nothing, when nothing would change or
// the new full name is taken.
bool s_script_objmv(s_object* obj, s_container* new_parent, const char* child_name);
// The full path of a child named child_name of parent (":x" for the root's).
std::string s_script_create_child_name(const s_object* parent, const std::string& child_name);
// The normalised full path of path ("null" stays "null").
std::string s_script_name_to_fqname(const char* path);
// True when path names an object (out gets it; "null" gives null); false for
// null, "" or unknown paths.
bool s_script_lookup_object(const char* path, s_object** out);
// The class named name, else the registered class at path name, else null.
s_class* s_script_lookup_class(const char* name);
// Enters cls into the class table. After initialisation it also becomes
// ":classes:<name>" at once.
void s_script_register_class(s_class* cls);

// Replaces the error message by the formatted text.
void s_script_set_error_msg(const char* format, ...) ZV_PRINTF(1, 2);
// Clears the error message.
void s_script_clear_error_msg();
// The last error message, or null.
const char* s_script_get_error_msg();

// Checks that the name table equals the named objects reachable from the
// root plus "null"; returns "" when it does, else what differs.
std::string s_script_verify_name_table();

template <class T>
T* s_script_objnew_as(s_container* parent, const char* name, s_class* cls)
{
    s_object* obj = s_script_objnew(parent, name, cls);
    return dynamic_cast<T*>(obj);
}
