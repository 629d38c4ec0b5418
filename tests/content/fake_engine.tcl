# Stand-in for the game's script commands, for evaluating the data scripts
# before the engine has them. It keeps a table of object paths and classes,
# enforces the rules the real commands enforce (parents exist, names are
# free, properties come in -name value pairs, referenced objects exist) and
# records every file a script hands to a loading command, resolved against
# the working directory at that moment.

namespace eval ::fake {
    variable objs [dict create : s_container]
    variable files {}
    foreach path {
        :classes :textures :models :objects :terrains :scene :reset_points :start_points
        :trophy :collidables :collision_responses :palette :terrain_palette :course
        :course:heightmap :servers :servers:render :modes :modes:splash_screen :sounds
    } {
        dict set objs $path s_container
    }
    foreach class {s_sgnode s_object3d s_terrain s_texture s_model_obj s_course} {
        dict set objs :classes:$class s_class
    }
}

proc ::fake::need {path} {
    if {![dict exists $::fake::objs $path]} {
        error "no such object '$path'"
    }
}

proc ::fake::file {name} {
    lappend ::fake::files [::file join [pwd] $name]
}

proc ::fake::children {parent} {
    set n 0
    foreach path [dict keys $::fake::objs "$parent:*"] {
        if {[string first : [string range $path [string length $parent:] end]] < 0} {
            incr n
        }
    }
    return $n
}

proc objexists {path} { dict exists $::fake::objs $path }

proc objnew {class parent name} {
    ::fake::need $parent
    if {$name eq "" || [string first : $name] >= 0 || $name eq "null"} {
        error "bad object name '$name'"
    }
    if {[dict exists $::fake::objs $parent:$name]} {
        error "object '$parent:$name' already exists"
    }
    dict set ::fake::objs $parent:$name $class
    return $parent:$name
}

proc objset {path args} {
    ::fake::need $path
    if {[llength $args] % 2} {
        error "objset $path: property without a value"
    }
    foreach {prop value} $args {
        if {[string index $prop 0] ne "-"} {
            error "objset $path: '$prop' is not a property option"
        }
        if {$prop eq "-filename"} {
            ::fake::file $value
        }
        # Object-valued properties must name existing objects.
        foreach word $value {
            if {[string index $word 0] eq ":"} {
                ::fake::need $word
            }
        }
    }
}

proc objget {path prop} {
    ::fake::need $path
    return 0
}

proc objcall {path method args} {
    ::fake::need $path
    switch -- $method {
        load_elevation - load_terrain - create_instances {
            ::fake::file [lindex $args 0]
        }
        create_instance {
            lassign $args parent name
            return [objnew s_object3dinst $parent $name]
        }
        set_mapping {
            ::fake::need [lindex $args 1]
        }
    }
    return 1
}

proc zib_load_texture {name image {repeatable 1}} {
    ::fake::file $image
    if {![objexists :textures:$name]} {
        objnew s_texture :textures $name
    }
}

proc zib_bind_texture {binding name} { ::fake::need :textures:$name }

proc zib_fog {args} {}
proc zib_particle_colour {colour} {
    if {[llength $colour] != 4} {
        error "zib_particle_colour needs {r g b a}"
    }
}
proc zib_get_race_conditions {} { return $::fake::conditions }
set ::fake::conditions sunny

# The catalogue commands: checked for their argument count only; the real
# parser is tested with the engine.
proc zib_events {events} { set ::fake::events $events }
proc zib_open_courses {courses} { lappend ::fake::open_courses {*}$courses }
set ::fake::events {}
set ::fake::open_courses {}
