# Sounds and music: every file here is made by the sound generator.
#
# Music contexts are named by the screens that play them; sound contexts by
# what plays them (the intro's start beep, the menus' click, the racer's
# sounds, the terrains' sliding loops). The racer's and the terrains' sounds
# are 3D: each is an s_action_sound3d of s_sound3d samples, pinned so that
# the per-course flushes keep it.

# A 2D sound loaded as :sounds:<name>.
proc ::ZV::sound {name relative} {
    zib_load_sound $name [::ZV::data_file $relative]
}

# A 3D sound :sounds:<name>; reused when it exists already.
proc ::ZV::sound3d {name relative} {
    set path [::ZV::ensure s_sound3d :sounds $name]
    objset $path -filename [::ZV::data_file $relative]
    return $path
}

# A 3D sound context :actions:sounds:<name> playing one of the named 3D
# sounds; loops -1 for ever, 0 once.
proc ::ZV::sound3d_context {name loops volume sounds} {
    set path :actions:sounds:$name
    if {![objexists $path]} {
        objnew s_action_sound3d :actions:sounds $name
        ::ZV::pin $path
    }
    objset $path -loop_count $loops -volume $volume
    zib_bind_sounds $name {*}$sounds
    return $path
}

::ZV::progress "Loading sounds"

# The eight music contexts; each piece loops for as long as its screen shows.
foreach {context name file} {
    splash_screen  splash_music   music/splash.ogg
    start_screen   menu_music     music/start_screen.ogg
    loading        loading_music  music/loading.ogg
    racing         race_music     music/racing.ogg
    paused         paused_music   music/paused.ogg
    game_over      game_over_music music/game_over.ogg
    cup_won        cup_won_music  music/cup_won.ogg
    credits_screen credits_music  music/credits.ogg
} {
    zib_load_music $name [::ZV::data_file $file]
    zib_bind_music $context $name -1
}
unset context name file

# Plain sounds; the start beep sounds where the racers stand.
::ZV::sound3d start_beep sounds/start_beep.wav
::ZV::sound3d_context start_beep 0 128 {start_beep}
::ZV::sound menu_click sounds/menu_click.wav
zib_bind_sounds menu_click menu_click

# The racer's sounds; where there are two takes, a context never plays the
# same one twice in a row.
foreach {context loops volume files} {
    flap_sound        0 100 {flap1 flap2}
    paddle_sound      0 100 {paddle1 paddle2}
    jump_charge_sound 0 90  {jump_charge}
    jump_sound        0 110 {jump1 jump2}
    crash_sound       0 128 {crash1 crash2}
    trick_sound       0 100 {trick1 trick2}
    trick_land_sound  0 110 {trick_land1 trick_land2}
    flying_sound     -1 90  {airborne}
    herring_sound     0 110 {herring}
} {
    set names {}
    foreach f $files {
        set ext [expr {$f eq "airborne" ? "ogg" : "wav"}]
        ::ZV::sound3d $f sounds/$f.$ext
        lappend names $f
    }
    ::ZV::sound3d_context $context $loops $volume $names
}

# The terrains' sliding loops (bound to the terrains by the course library).
foreach {context file} {
    snow_sound        snow_sliding
    packed_snow_sound packed_snow_sliding
    ice_sound         ice_sliding
    rock_sound        rock_sliding
} {
    ::ZV::sound3d $file sounds/$file.ogg
    ::ZV::sound3d_context $context -1 100 [list $file]
}
unset context loops volume files names f ext file
