/*
 * Builds the Tcl text of a step runner by putting three timing variables in front of a fixed
 * script, and reads back the words of the "note" lines that script writes to standard error; a
 * test runs the first through the game and hands the game's captured error text to the second.
 */
#include "support/step_script.h"

#include <regex>

namespace zv_test {

std::string step_runner(const step_timing& timing)
{
    // The runner polls for a step's mode every 100 ms, so patience becomes a count of polls: the
    // default 15000 ms gives 150 misses before it exits with status 3. Settle and pause go to
    // "after" in milliseconds unchanged.
    const int tick_ms = 100;
    return "set ::patience " + std::to_string(timing.patience_ms / tick_ms) + "\nset ::settle " +
           std::to_string(timing.settle_ms) + "\nset ::pause " + std::to_string(timing.pause_ms) + R"(
set ::step 0
set ::waited 0
proc note {args} { puts stderr "note: [join $args]" }
proc press {key} { zv_test key $key press; zv_test key $key release }
proc click {x y} {
    zv_test mouse motion $x $y
    zv_test mouse press 1 $x $y
    zv_test mouse release 1 $x $y
}
proc options {} {
    set f [open $::env(ZELVARO_HOME)/.zelvaro-v1/options rb]
    set text [read $f]
    close $f
    return $text
}
proc run_steps {} {
    if {$::step >= [llength $::steps]} return
    lassign [lindex $::steps $::step] mode body
    if {[zv_test mode] != $mode} {
        if {[incr ::waited] > $::patience} { note stuck at step $::step in mode [zv_test mode]; exit 3 }
        after 100 run_steps
        return
    }
    set ::waited 0
    incr ::step
    after $::settle [list apply [list {} $body]]
    after $::pause run_steps
}
after 100 run_steps
)";
}

std::vector<std::string> script_notes(const std::string& err)
{
    std::vector<std::string> out;
    // Each match takes the rest of its line; the iterator yields the matches in the order they
    // appear.
    const std::regex note("note: ([^\n]*)");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), note); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

}  // namespace zv_test
