# Object-system start-up script: runs before the window opens, with the
# working directory set to the data directory. Only plain Tcl and the obj*
# commands exist here, so this file defines the ZV utility namespace that
# every later script builds on and nothing else.

namespace eval ::ZV {
    # Absolute data directory: course scripts run in their own directories
    # and reach shared files through it.
    variable DataDir [pwd]
}

# Name of a file given relative to the data directory, as seen from the
# current directory. Inside the data tree it stays relative ("../../x" from a
# course directory), since the game reloads textures by joining the directory
# it was loaded from with the stored name.
proc ::ZV::data_file {relative} {
    variable DataDir
    set here [file split [pwd]]
    set root [file split $DataDir]
    set depth [llength $root]
    if {[lrange $here 0 [expr {$depth - 1}]] ne $root} {
        return [file join $DataDir $relative]
    }
    set up [expr {[llength $here] - $depth}]
    if {$up == 0} {
        return $relative
    }
    return [file join {*}[lrepeat $up ..] $relative]
}

# Creates parent:name of the given class unless it exists; returns its path.
proc ::ZV::ensure {class parent name} {
    set path "$parent:$name"
    if {![objexists $path]} {
        objnew $class $parent $name
    }
    return $path
}

# First free child name of the form base-N under parent (N from 1), the rule
# the object system itself uses for generated names.
proc ::ZV::unique_child {parent base} {
    set n 1
    while {[objexists "$parent:$base-$n"]} {
        incr n
    }
    return "$base-$n"
}

# Sets several properties from a flat list of -name value pairs.
proc ::ZV::set_props {path props} {
    if {[llength $props] > 0} {
        objset $path {*}$props
    }
    return $path
}

# Keeps an object alive across the per-course flushes.
proc ::ZV::pin {path} {
    objcall $path incr_ref_count
    return $path
}

# Formats items as "( a , b , c )", the spacing list properties need.
proc ::ZV::paren_list {items} {
    return "( [join $items { , }] )"
}

# Fails early with a clear message when the object system lacks a class the
# data scripts rely on.
foreach class {s_sgnode s_object3d s_terrain s_texture s_model_obj s_course} {
    if {![objexists ":classes:$class"]} {
        error "the object system has no class $class; data and program do not match"
    }
}
unset class
