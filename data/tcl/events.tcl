# The course catalogue: three events (beginner, intermediate, expert) of
# cups of races, and every bundled course open for practice. The first cup
# of the three events together races all eight courses under their own
# names, so every course is open for practice from the first start.
#
# Requirements come from the facts the course generator writes next to each
# course (herring placed), the run time of the computer opponents' normal
# racing line (recorded by the build in run_times.txt; the generator's
# estimate when there is none) and a demand per race:
# easy, normal and hard ask for a growing share of the herring and a
# shrinking margin on the time; the score asked for is what meeting both
# gives, less a tenth, so the three requirements never contradict each other.

namespace eval ::ZV::events {
    # Per difficulty (easy normal hard): share of the herring, time allowed
    # as a multiple of the estimated run.
    variable HerringShare {0.30 0.45 0.60}
    variable TimeFactor {1.60 1.35 1.15}
}

# The generator's facts of a course as a dict (read, never evaluated).
proc ::ZV::events::facts {course} {
    set f [open [::ZV::data_file courses/$course/facts.txt]]
    set facts [read $f]
    close $f
    return $facts
}

# The time of a good run down the course in seconds: the recorded normal
# racing line when the build made one, else the generator's estimate.
proc ::ZV::events::run_time {course} {
    set path [::ZV::data_file courses/$course/run_times.txt]
    if {[file readable $path]} {
        set f [open $path]
        set times [read $f]
        close $f
        if {[dict exists $times normal] && [string is double -strict [dict get $times normal]]} {
            return [dict get $times normal]
        }
    }
    return [dict get [facts $course] run_time]
}

# One race: course directory, name, description, demand (about 0.8 for
# a gentle race to 1.25 for a hard one) and further race options.
proc ::ZV::events::race {course name description demand args} {
    variable HerringShare
    variable TimeFactor
    set facts [facts $course]
    set herring_total [dict get $facts herring]
    set run [run_time $course]
    set par [expr {round($run * 1.6)}]
    set herring {}
    set time {}
    set score {}
    foreach share $HerringShare factor $TimeFactor {
        set h [expr {int($herring_total * $share * $demand)}]
        if {$h > $herring_total} {
            set h $herring_total
        }
        # Demand narrows the margin over the estimated run, never below it.
        set t [expr {round($run * (1 + ($factor - 1) / $demand))}]
        set s [expr {int(0.9 * (($par - $t) * 100 + 200 * $h)) / 50 * 50}]
        if {$s < 0} {
            set s 0
        }
        lappend herring $h
        lappend time $t
        lappend score $s
    }
    return [list -course $course -name $name -description $description \
                -herring $herring -time $time -score $score -par_time $par {*}$args]
}

proc ::ZV::events::cup {name icon races} {
    return [list -name $name -icon $icon -races $races]
}

::ZV::progress "Loading events"
foreach icon {event_beginner event_intermediate event_expert cup_snowflake cup_fircone
              cup_icicle cup_boulder cup_avalanche cup_glacier cup_summit} {
    ::ZV::texture $icon textures/ui/icons/$icon.png 0
}
::ZV::bound_texture no_preview no_preview textures/ui/no_preview.png 0

namespace eval ::ZV::events {
    zib_events [list \
        [list -name "Snowplough Tour" -icon event_beginner -cups [list \
            [cup "Snowflake Cup" cup_snowflake [list \
                [race forest_run "Forest Run" "A friendly run between the firs. Stay on the groomed line and pick up the herring." 0.8] \
                [race moonlit_hollow "Moonlit Hollow" "A gentle valley under the moon. Follow the flag gates." 0.8 -conditions night] \
                [race herring_bowl "Herring Bowl" "A wide bowl full of bumps and herring. Take your time and collect." 0.8]]] \
            [cup "Fir Cone Cup" cup_fircone [list \
                [race forest_run "Forest Run by Night" "The forest after dark: the firs come up fast." 0.9 -conditions night] \
                [race moonlit_hollow "Hollow in the Fog" "Low cloud in the hollow. Keep to the line." 0.9 -conditions cloudy] \
                [race herring_bowl "Bowl of Plenty" "Race a rival through the bowl: be first at the bottom." 0.9 -opponents {1 1 2}]]]]] \
        [list -name "Ridge Runner Tour" -icon event_intermediate -cups [list \
            [cup "Icicle Cup" cup_icicle [list \
                [race pinewood_slalom "Pinewood Slalom" "Tight gates between the pines. Turn early." 1.0] \
                [race glacier_chute "Glacier Chute" "A narrow chute of ice between steep banks." 1.0 -conditions cloudy] \
                [race ice_ridge "Ice Ridge" "Long icy pitches and four kickers along the ridge." 1.0 -conditions cloudy]]] \
            [cup "Boulder Cup" cup_boulder [list \
                [race pinewood_slalom "Slalom the Other Way" "The slalom, mirrored: every turn comes the other way." 1.05 -mirrored yes] \
                [race glacier_chute "Chute at Night" "The ice chute by moonlight." 1.05 -conditions night] \
                [race ice_ridge "Snow on the Ridge" "Falling snow and a stiff wind on the ridge." 1.05 -conditions cloudy -snowing yes -windy yes] \
                [race forest_run "Forest Duel" "Three rivals in the forest: only first place counts." 1.05 -opponents {1 2 3}]]]]] \
        [list -name "Summit Challenge" -icon event_expert -cups [list \
            [cup "Avalanche Cup" cup_avalanche [list \
                [race plunge_sprint "Plunge Sprint" "Short, steep and five big kickers. Land straight." 1.1] \
                [race stonegate_run "Stonegate Run" "A long fenced run through rock gates and icy pitches." 1.1 -conditions cloudy] \
                [race ice_ridge "Mirror Ridge" "The ridge mirrored, in sunshine." 1.1 -mirrored yes]]] \
            [cup "Glacier Cup" cup_glacier [list \
                [race plunge_sprint "Night Plunge" "The sprint in the dark." 1.15 -conditions night] \
                [race glacier_chute "Windy Chute" "Wind in the chute pushes you towards the banks." 1.15 -windy yes] \
                [race herring_bowl "Bowl Brawl" "Three rivals in the bumps." 1.15 -opponents {2 3 3}]]] \
            [cup "Summit Cup" cup_summit [list \
                [race stonegate_run "Stonegate by Night" "The long technical run by moonlight." 1.2 -conditions night] \
                [race pinewood_slalom "Slalom Showdown" "Three rivals through the gates." 1.2 -opponents {2 3 3}] \
                [race plunge_sprint "Last Plunge" "Mirrored, snowing, three rivals. Win it all." 1.25 -mirrored yes -snowing yes -opponents {2 3 3}]]]]]]
}

# Practice: every course under the name of its first-cup race, with that race's par time.
proc ::ZV::events::open_courses {courses} {
    set open {}
    foreach {course name description} $courses {
        lappend open [list -course $course -name $name -description $description \
                          -par_time [expr {round([run_time $course] * 1.6)}]]
    }
    zib_open_courses $open
}

::ZV::events::open_courses {
    forest_run "Forest Run" "A friendly run between the firs."
    moonlit_hollow "Moonlit Hollow" "A gentle valley with flag gates."
    herring_bowl "Herring Bowl" "A wide bumpy bowl full of herring."
    pinewood_slalom "Pinewood Slalom" "Tight gates between the pines."
    glacier_chute "Glacier Chute" "A narrow chute of ice between steep banks."
    ice_ridge "Ice Ridge" "Long icy pitches and four kickers."
    plunge_sprint "Plunge Sprint" "Short, steep and five big kickers."
    stonegate_run "Stonegate Run" "A long fenced run through rock gates."
}
