# The soak through the real game: a test script (ZELVARO_TEST_SCRIPT) that
# plays ZV_SOAK_RACES practice races (default 50) back to back through the
# menus: main menu, practice, player selection, race selection, the race
# (paddling all the way; after ZV_SOAK_RACE_SECONDS, default 240, it is given
# up through Escape and Quit), the results, race selection again, where the
# next course of the list is chosen. Each time race selection is reached it
# prints on standard error
#   soak: race N course NAME resources {rss_kb .. fds .. textures .. lists .. channels .. objects ..}
# (N races run so far, NAME the course of the last one; N = 0 before the first) and after the last race "soak: done"; a
# screen it cannot leave for 600 s ends it with "soak: FAIL ..." and status 3.

namespace eval ::soak {
    variable races [expr {[info exists ::env(ZV_SOAK_RACES)] ? $::env(ZV_SOAK_RACES) : 50}]
    variable race_limit [expr {[info exists ::env(ZV_SOAK_RACE_SECONDS)] ? $::env(ZV_SOAK_RACE_SECONDS) : 240}]
    # ZV_SOAK_ROTATE=0 keeps to the first course instead of taking the next each time.
    variable rotate [expr {[info exists ::env(ZV_SOAK_ROTATE)] ? $::env(ZV_SOAK_ROTATE) : 1}]
    variable done 0
    variable waited 0
}

proc ::soak::press {key} { zv_test key $key press; zv_test key $key release }

# Runs body once the game is in mode, polling every 100 ms.
proc ::soak::when {mode body} {
    variable waited
    if {[zv_test mode] != $mode} {
        if {[incr waited] > 6000} {
            puts stderr "soak: FAIL: waited 600 s for mode $mode in mode [zv_test mode]"
            exit 3
        }
        after 100 [list ::soak::when $mode $body]
        return
    }
    set waited 0
    after 400 $body
}

proc ::soak::report {} {
    variable done
    puts stderr "soak: race $done course {[zv_test game race]} resources {[zv_test resources]}"
}

# Reports what the race just run left behind, then moves to the next course.
proc ::soak::after_race {} {
    variable rotate
    report
    if {$rotate} { press down }
    after 300 ::soak::next_race
}

proc ::soak::next_race {} {
    variable done
    variable races
    if {$done >= $races} {
        puts stderr "soak: done"
        exit 0
    }
    # The same opponents every race, so that what races leave behind compares.
    zv_test seed 1
    press enter
    set started [clock seconds]
    when 16 [list ::soak::racing $started]
}

proc ::soak::racing {started} {
    variable race_limit
    zv_test key w press
    watch_race $started
}

# Waits for the results; a race that runs too long is given up.
proc ::soak::watch_race {started} {
    variable race_limit
    set mode [zv_test mode]
    if {$mode == 17} {
        zv_test key w release
        after 800 ::soak::leave_results
        return
    }
    if {$mode == 16 && $started > 0 && [clock seconds] - $started > $race_limit} {
        zv_test key w release
        press escape
        when 2 { ::soak::press q; after 500 [list ::soak::watch_race 0] }
        return
    }
    if {$mode == 13} {
        # Given up: race selection comes back without the results.
        incr ::soak::done
        after_race
        return
    }
    after 250 [list ::soak::watch_race $started]
}

proc ::soak::leave_results {} {
    variable done
    incr done
    press space
    # The next course of the list, then the next race.
    when 13 ::soak::after_race
}

::soak::when 1 { ::soak::press p; ::soak::when 9 { ::soak::press enter; ::soak::when 13 { ::soak::report; ::soak::next_race } } }
