// Shared set-up of the animation tests: the object system with the fixed
// hierarchy (and so the three event queues), and a hand-driven real-time clock.
#pragma once

#include "anim/hooks.h"
#include "anim/s_event.h"
#include "app/startup.h"
#include "config/game_state.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace anim_test {

// The real-time clock of the tests: set by hand, never read from the system.
inline double g_now = 1000.0;
inline double fake_real_time() { return g_now; }

// Builds the object system and the fixed hierarchy once; installs the fake clock.
inline void ensure_world()
{
    static bool built = false;
    zv_test::objsys_interp();
    if (!built) {
        g_game.tcl_interp = zv_test::objsys_interp();
        initialize_object_hierarchy();
        // "new <class> <full path>": objnew with the path split into parent and name.
        Tcl_Eval(zv_test::objsys_interp(),
                 "proc new {cls path} {set i [string last : $path]; set parent [string range $path 0 [expr {$i-1}]];"
                 " if {$parent eq {}} {set parent :}; objnew $cls $parent [string range $path [expr {$i+1}] end]}");
        built = true;
    }
    anim_set_hooks({.real_time = fake_real_time});
}

// The result text of a script that must succeed.
inline std::string ok(const std::string& script)
{
    zv_test::TclResult r = zv_test::eval(script);
    if (!r.ok) ADD_FAILURE() << script << " → " << r.text;
    if (!r.ok) return "ERROR: " + r.text;
    return r.text;
}

}  // namespace anim_test
