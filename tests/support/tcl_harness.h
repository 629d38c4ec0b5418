// A Tcl interpreter with the object system, for script-level tests.
//
// The object system lives for the whole process, so objsys_interp() builds it
// once (data_dir pointing at tests/fixtures/objsys/data_ok) and every test
// shares it: tests create their objects under their own parent and delete them
// at the end.
#pragma once

#include <string>

#include <tcl.h>

namespace zv_test {

struct TclResult {
    bool ok = false;
    std::string text;  // the result, or the error message
};

// The shared interpreter, initialising the object system on first use.
Tcl_Interp* objsys_interp();

// Evaluates script in the shared interpreter.
TclResult eval(const std::string& script);

// "" when the name table matches the tree, else what differs.
std::string name_table_problem();

}  // namespace zv_test
