# Procedures the course editor (":modes:editor", `zelvaro --edit COURSE`)
# calls. Every argument arrives as one word: names are never evaluated.

namespace eval ::ZVMainWin {}
namespace eval ::ZVCourseEditor {}
namespace eval ::ZVSaveHeights {
    # node path -> its height above the terrain when the stroke began
    variable Heights [dict create]
}
namespace eval ::ZVProfiler {
    # The editor's console text (the editor draws it itself).
    variable profilerData ""
}

# On entering the editor: the help overlay tells the keys.
proc ::ZVMainWin::ActivateCourseEditor {} {
    objset :modes:editor -help_display 1
}

# Control + right-click on an object: its properties go to the console.
proc ::ZVMainWin::ViewObjectInBrowser {name} {
    if {![objexists $name]} {
        return
    }
    puts stderr "editor: [objget $name class] $name at [objget $name position]"
}

# Before racing: the positions, turns and sizes of the course's placed objects,
# written to "objects.tcl" in the course directory (one `place` line each), so
# the arrangement made in the editor is kept beside the course's bitmaps.
proc ::ZVCourseEditor::SaveObjectFile {} {
    set course [objget :modes:editor current_course]
    if {$course eq ""} {
        return
    }
    set lines {}
    foreach node [objget :scene children] {
        if {[catch {objget $node object3d} template] || $template eq "null"} {
            continue
        }
        lappend lines [list place [namespace tail [string map {: ::} $template]] \
            [objget $node position] [objget $node rotation] [objget $node scale]]
    }
    set dir [file join [zib_get_param data_dir] courses $course]
    set tmp [file join $dir objects.tcl.tmp]
    set f [open $tmp w]
    puts $f "# Objects of the course as the editor left them: template, position, rotation, scale."
    puts $f [join $lines \n]
    close $f
    file rename -force $tmp [file join $dir objects.tcl]
}

# A new instance of the template at the origin (the editor places it); its path.
proc ::ZVCourseEditor::CreateObjectInstance {template} {
    set name [::ZV::unique_child :scene [namespace tail [string map {: ::} $template]]]
    objcall $template create_instance :scene $name
    return :scene:$name
}

# Around a height stroke: objects keep their height above the changed ground.
proc ::ZVSaveHeights::Save {root} {
    variable Heights
    set Heights [dict create]
    foreach node [objget $root children] {
        if {![catch {objget $node height_above_terrain} h]} {
            dict set Heights $node $h
        }
    }
}

proc ::ZVSaveHeights::Restore {} {
    variable Heights
    dict for {node h} $Heights {
        if {[objexists $node]} {
            objcall $node set_height_above_terrain $h
        }
    }
    set Heights [dict create]
}
