# Content loading script, evaluated by the splash screen with the data
# directory as working directory. The content scripts hook in here; this
# minimal version only loads the splash logo when its pictures are present.

# Loads and binds a texture that the game can do without: a missing or broken
# picture is reported as a warning, never as a failure of the whole load.
proc zv_optional_texture {name file {repeatable 1}} {
    if {![file exists $file]} {
        return
    }
    if {[catch {zib_load_texture $name $file $repeatable} message]} {
        zib_warning $message
        return
    }
    zib_bind_texture $name $name
}

foreach quarter {tl bl tr br} {
    zv_optional_texture splash_screen_$quarter textures/splash_screen_$quarter.png 0
}
