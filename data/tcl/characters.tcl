# Racer characters: the builder every character's Load procedure calls and
# the list of characters the game offers.
#
# The game calls ::ZVCharacter_<name>::Load racer number course difficulty
# is_ai is_display for every racer (and display racer) that takes a
# character. The builder makes the character in a container of its own:
# a root node (the racer's drawable, placed by the game every frame), one
# animation joint per body joint with the part meshes hung on it, a curve
# container, an action and the joints' bindings per animation type, the
# racer's sounds and, for racers on a course, a collider. Joints, pivots and
# parts come from characters/<dir>/skeleton.tcl (made by the generator); the
# curves are shared by all characters (anim/characters/<type>.anim).

namespace eval ::ZV::character {
    variable Joints
    variable Parts
    # Animation types; 1 for those that run on the animation clock. "idle"
    # is no racer type: display racers start it themselves and loop it.
    variable Types {
        left_turn 0 right_turn 0 flap 0 flap_trans 0 paddle 0 brake 0 velocity 0
        force 0 jump 0 crashing 0 trick_left 0 trick_right 0 trick_front 0 trick_back 0
        racing 0 intro 1 end_win 1 end_lose 1 idle 1
    }
    # Curve attribute -> the joint channel it drives (angles arrive in radians).
    variable Channels {
        rotateX x_radians rotateY y_radians rotateZ z_radians
        translateX x_translation translateY y_translation translateZ z_translation
    }
    # Racer sound property -> sound context made by tcl/sounds.tcl.
    variable Sounds {
        flap_sound flap_sound paddle_sound paddle_sound jump_charge_sound jump_charge_sound
        jump_sound jump_sound crash_sound crash_sound trick_sound trick_sound
        trick_land_sound trick_land_sound airborne_sound flying_sound
    }
}

# Builds character dir for the racer; tuning is a list of -property value
# pairs for the racer (mass, paddling force, ...).
proc ::ZV::character::build {dir racer difficulty is_ai is_display tuning} {
    variable Joints
    variable Parts
    variable Types
    variable Channels
    variable Sounds
    # Display racers keep their characters apart: a course reset flushes :characters.
    set parent [expr {$is_display ? ":display_characters" : ":characters"}]
    set c [objnew s_container $parent [::ZV::unique_child $parent $dir]]
    objset $racer -character_container $c
    set root [objnew s_sgnode $c root]

    foreach joint $Joints($dir) {
        lassign $joint name up pivot
        set at [expr {$up eq "" ? $root : $node($up)}]
        set node($name) [objnew s_sganim $at $name]
        objset $node($name) -position $pivot
        set bindings($name) {}
    }
    foreach part $Parts($dir) {
        lassign $part name joint model texture specular
        set t [objnew s_object3d $c part_$name]
        objset $t -drawable_model [::ZV::model char_${dir}_$name $model] -cast_shadow 1 \
            -diffuse_colour {1 1 1 1} -specular_colour $specular -specular_exp 24
        # Without a window (tools, tests) textures cannot load; the part is drawn plain.
        if {![catch {::ZV::texture char_${dir}_$name $texture 0} tex]} {
            objset $t -texture $tex
        }
        objcall $t create_instance $node($joint) $name
    }

    set tuples {}
    foreach {type clock} $Types {
        set file anim/characters/$type.anim
        if {![file exists [file join $::ZV::DataDir $file]] || ($type eq "idle" && !$is_display)} {
            continue
        }
        set curves [objnew s_alias_container $c anim_$type]
        objset $curves -filename [::ZV::data_file $file]
        foreach curve [objget $curves children] {
            set tail [lindex [split $curve :] end]
            set cut [string last - $tail]
            set joint [string range $tail 0 [expr {$cut - 1}]]
            set attr [string range $tail [expr {$cut + 1}] end]
            if {[info exists bindings($joint)] && [dict exists $Channels $attr]} {
                lappend bindings($joint) [::ZV::paren_list [list $curve [dict get $Channels $attr] $clock]]
            }
        }
        set action [objnew s_action_anim $c act_$type]
        objset $action -root_anim $curves -root_object $root
        if {$type ne "idle"} {
            lappend tuples [::ZV::paren_list [list $type $root $curves $action]]
        }
    }
    foreach name [array names bindings] {
        objset $node($name) -bound_animations $bindings($name)
    }
    objset $racer -drawable $root -animations $tuples
    # The character box's camera: near enough that a racer of about a metre
    # fills most of the box (a character's tuning may place it otherwise).
    objset $racer -preview_camera_pos {0 0.05 2.2}
    if {[llength $tuning] > 0} {
        objset $racer {*}$tuning
    }
    if {$is_display} {
        if {[objexists $c:act_idle]} {
            objcall $c:act_idle start
        }
        return
    }

    foreach {property context} $Sounds {
        if {[objexists :actions:sounds:$context]} {
            objset $racer -$property :actions:sounds:$context
        }
    }
    # The collider other racers bump into; it pushes back on this racer.
    set shape [objnew s_collidable_sphere $c collider_shape]
    objset $shape -radius 0.5
    set t [objnew s_object3d $c part_collider]
    objset $t -collidable_object $shape
    set collider [objcall $t create_instance $root collider]
    set rebound [objnew s_collision_response_player_rebound $c rebound]
    objset $rebound -player $racer
    objset $collider -collision_response_list [list $rebound]
    objset $racer -collidable_node $collider
    if {$is_ai && [objexists :ai_targets:$difficulty]} {
        catch {objset $racer -ai_target_container :ai_targets:$difficulty}
    }
}

::ZV::progress "Loading characters"
foreach dir {zib tuva selka kodi} {
    source [::ZV::data_file characters/$dir/skeleton.tcl]
    source [::ZV::data_file characters/$dir/character.tcl]
}
unset dir
objset :servers:character -characters {Zib Tuva Selka Kodi}
