// Bookkeeping access for the object system's own modules only: names,
// classes, parents and counts are written here and nowhere else.
#pragma once

#include "objsys/s_object.h"

#include <optional>
#include <string>

struct s_object_internals {
    static void set_name(s_object* obj, std::optional<std::string> name) { obj->name_ = std::move(name); }
    static void set_class(s_object* obj, s_class* cls) { obj->class_ = cls; }
    static void set_parent(s_object* obj, s_container* parent) { obj->parent_ = parent; }
    static int& ref_count(s_object* obj) { return obj->ref_count_; }
    static int& script_ref_count(s_object* obj) { return obj->script_ref_count_; }
};

// The object commands (s_script_cmds.cpp), created by s_script_init.
void s_script_create_commands(Tcl_Interp* interp);
// The object filed under exactly this full name, or null.
s_object* s_script_find_full_name(const std::string& full_name);
