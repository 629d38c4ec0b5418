# Called by the game before every course load: keeps the loading screen
# redrawing while the course script runs.

proc ::ZV::loading_redraw {} {
    if {[objget :course loading]} {
        objcall :servers:render redraw
        after 50 ::ZV::loading_redraw
    }
}

proc begin_loading_course {} {
    ::ZV::loading_redraw
}
