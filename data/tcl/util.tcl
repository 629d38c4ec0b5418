# Game-level helpers shared by the start-up scripts and the course library.

namespace eval ::ZV {}

# Loads a texture (file relative to the data directory) as :textures:<name>.
proc ::ZV::texture {name relative {repeatable 1}} {
    zib_load_texture $name [::ZV::data_file $relative] $repeatable
    return ":textures:$name"
}

# Loads a texture and binds it under the binding name.
proc ::ZV::bound_texture {binding name relative {repeatable 1}} {
    ::ZV::texture $name $relative $repeatable
    zib_bind_texture $binding $name
}

# Loads a mesh model (file relative to the data directory) as
# :models:<name>. Made as a plain s_model_obj so that courses need no model
# command beyond the object system; reusing a model left from the last course
# just points it at the file again.
proc ::ZV::model {name relative} {
    set path [::ZV::ensure s_model_obj :models $name]
    objset $path -filename [::ZV::data_file $relative]
    return $path
}

# Shows a progress text on the splash screen between loading phases.
proc ::ZV::progress {text} {
    if {[objexists :modes:splash_screen]} {
        objset :modes:splash_screen -loading_text $text
    }
}
