# The monkey: a test script (ZELVARO_TEST_SCRIPT) that plays the game like a
# cat on the keyboard. From a seed it sends key presses and releases, pointer
# moves, clicks and drags, now and then a window resize, and rarely the
# desktop's close request, through the game's own event paths, for
# ZV_MONKEY_SECONDS seconds (then it exits). It reports on standard error:
#   monkey: seed S            at the start
#   monkey: mode N            each time the game enters mode N
#   monkey: act ...           every action (the tail of the log replays a failure)
#   monkey: slowest frame MS  at the end, the longest gap between two of its timers
#   monkey: FAIL ...          a hang (a gap over ZV_MONKEY_HANG_MS) or a mode
#                             held longer than ZV_MONKEY_STUCK_SECONDS; exit status 3
# scripts/monkey.sh runs it again and again and judges the runs.

namespace eval ::monkey {
    variable seed [expr {[info exists ::env(ZV_MONKEY_SEED)] ? $::env(ZV_MONKEY_SEED) : 1}]
    variable state [expr {($seed * 2654435761 + 12345) % 2147483648}]
    variable seconds [expr {[info exists ::env(ZV_MONKEY_SECONDS)] ? $::env(ZV_MONKEY_SECONDS) : 60}]
    variable hang_ms [expr {[info exists ::env(ZV_MONKEY_HANG_MS)] ? $::env(ZV_MONKEY_HANG_MS) : 30000}]
    variable stuck_s [expr {[info exists ::env(ZV_MONKEY_STUCK_SECONDS)] ? $::env(ZV_MONKEY_STUCK_SECONDS) : 180}]
    variable start [clock milliseconds]
    variable last_tick $start
    variable slowest 0
    variable mode -1
    variable mode_since $start
    variable held {}
    # Keys a player reaches for, weighted by repetition: menus (Return,
    # arrows, Tab, the underlined letters), the race (paddle, steer, brake,
    # jump, tricks, view, pause, reset) and whatever else a cat steps on.
    # Escape and q leave menus and can end the game; the monkey then starts
    # it again, so they come less often.
    variable keys {
        enter enter enter enter enter enter enter enter enter enter
        tab tab up up down down down left left right right
        space space w w w w a a d d s s left_shift 1 p tab
        e e p h o c 9 0 backspace b x y z m n 5 7 KP0 KP1 KP+ KP- KP.
        escape escape q
    }
}

proc ::monkey::rand {n} {
    variable state
    set state [expr {($state * 1103515245 + 12345) % 2147483648}]
    return [expr {($state >> 8) % $n}]
}

proc ::monkey::say {text} { puts stderr "monkey: $text" }

proc ::monkey::act {args} {
    say "act [join $args]"
    if {[catch {zv_test {*}$args} err]} { say "refused: $err" }
}

proc ::monkey::size {} {
    if {[catch {list [zib_get_param x_resolution] [zib_get_param y_resolution]} wh]} { return {640 480} }
    return $wh
}

proc ::monkey::release_later {key ms} {
    variable held
    lappend held $key
    after $ms [list ::monkey::release $key]
}

proc ::monkey::release {key} {
    variable held
    set i [lsearch -exact $held $key]
    if {$i >= 0} { set held [lreplace $held $i $i] }
    act key $key release
}

proc ::monkey::point {} {
    lassign [size] w h
    return [list [rand $w] [rand $h]]
}

proc ::monkey::step {} {
    variable keys
    set r [rand 10000]
    if {$r < 5600} {
        set key [lindex $keys [rand [llength $keys]]]
        act key $key press
        if {[rand 4] == 0} {
            release_later $key [expr {50 + [rand 2500]}]
        } else {
            act key $key release
        }
    } elseif {$r < 7600} {
        act mouse motion {*}[point]
    } elseif {$r < 9000} {
        lassign [point] x y
        set b [expr {[rand 6] == 0 ? 3 : 1}]
        act mouse motion $x $y
        act mouse press $b $x $y
        act mouse release $b $x $y
    } elseif {$r < 9900} {
        lassign [point] x y
        act mouse press 1 $x $y
        for {set i [rand 6]} {$i >= 0} {incr i -1} {
            lassign [point] x y
            act mouse motion $x $y
        }
        act mouse release 1 $x $y
    } elseif {$r < 9985} {
        act resize [expr {320 + [rand 700]}] [expr {240 + [rand 520]}]
    } else {
        act close
    }
}

proc ::monkey::watch {now} {
    variable mode
    variable mode_since
    variable stuck_s
    set m [zv_test mode]
    if {$m != $mode} {
        set mode $m
        set mode_since $now
        say "mode $m"
    } elseif {$now - $mode_since > $stuck_s * 1000} {
        say "FAIL: stuck in mode $m for [expr {($now - $mode_since) / 1000}] s"
        exit 3
    }
}

proc ::monkey::tick {} {
    variable last_tick
    variable slowest
    variable hang_ms
    variable start
    variable seconds
    set now [clock milliseconds]
    set gap [expr {$now - $last_tick}]
    set last_tick $now
    if {$gap > $slowest} {
        set slowest $gap
        if {$gap > 1000} { say "slowest frame $gap" }
    }
    if {$gap > $hang_ms} {
        say "FAIL: hang: nothing ran for $gap ms in mode [zv_test mode]"
        exit 3
    }
    watch $now
    if {$now - $start > $seconds * 1000} {
        say "slowest frame $slowest"
        say "time is up"
        exit 0
    }
    step
    after [expr {20 + [rand 120]}] ::monkey::tick
}

::monkey::say "seed $::monkey::seed"
after 10 ::monkey::tick
