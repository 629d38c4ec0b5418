# Course library: the procedures every courses/<dir>/course.tcl calls, so a
# course script only declares its own data (bitmaps, colours, positions).
# Course scripts run with the course directory as working directory; shared
# files are named relative to the data directory and resolved by
# ::ZV::data_file. Everything a course uses is (re)loaded here on every
# load, because the game drops unreferenced textures and models after it.

namespace eval ::ZV::course {
    variable Default sunny
    # Length (m) of one section of the boundary walls along the course edges.
    variable WallSection 40

    # Terrain looks: base texture, transition mask prefix, friction,
    # compression depth and whether it throws spray and leaves tracks.
    variable Terrains {
        snow        {texture textures/terrain/snow.png friction 0.35 comp_depth 0.12 spray 1}
        packed_snow {texture textures/terrain/packed_snow.png friction 0.22 comp_depth 0.05 spray 1}
        ice         {texture textures/terrain/ice.png friction 0.1 comp_depth 0 spray 0}
        rock        {texture textures/terrain/rock.png friction 0.6 comp_depth 0 spray 0}
    }
    variable Masks {
        snow {textures/terrain/snow_trans0.png textures/terrain/snow_trans1.png
              textures/terrain/snow_trans2.png textures/terrain/snow_trans3.png}
        packed_snow {textures/terrain/packed_snow_trans0.png textures/terrain/packed_snow_trans1.png
                     textures/terrain/packed_snow_trans2.png textures/terrain/packed_snow_trans3.png}
        ice {textures/terrain/ice_trans0.png textures/terrain/ice_trans1.png
             textures/terrain/ice_trans2.png textures/terrain/ice_trans3.png}
        rock {textures/terrain/rock_trans0.png textures/terrain/rock_trans1.png
              textures/terrain/rock_trans2.png textures/terrain/rock_trans3.png}
    }

    # Lights, fog, sky set and particle colour per race condition. Light 0's
    # direction matches the sun drawn in the sunny sky.
    variable Looks {
        sunny {
            sky sunny ambient {0.45 0.45 0.5 1} diffuse {0.85 0.83 0.78 1}
            specular {0.6 0.6 0.6 1} position {0.55 0.6 -0.58 0}
            fog {0.80 0.87 0.95 1} fog_start 20 fog_end 130 particles {0.95 0.97 1 1}
        }
        cloudy {
            sky overcast ambient {0.5 0.5 0.52 1} diffuse {0.55 0.55 0.58 1}
            specular {0.2 0.2 0.2 1} position {0.2 1 -0.3 0}
            fog {0.80 0.81 0.84 1} fog_start 10 fog_end 100 particles {0.85 0.86 0.9 1}
        }
        night {
            sky night ambient {0.2 0.22 0.35 1} diffuse {0.3 0.32 0.5 1}
            specular {0.1 0.1 0.2 1} position {-0.3 1 -0.4 0}
            fog {0.25 0.27 0.38 1} fog_start 5 fog_end 80 particles {0.5 0.52 0.65 1}
        }
    }
}

proc ::ZV::course::say {text} {
    objcall :servers:render set_loading_text $text
    objcall :servers:render redraw
}

# Names the course; `conditions` is the look used when the race gives none.
proc ::ZV::course::begin {name author conditions} {
    variable Default $conditions
    objset :course -course_name $name -author $author
}

# Sizes the heightmap, then reads the elevation bitmap.
proc ::ZV::course::heightmap {file args} {
    say "Loading terrain"
    objset :course:heightmap {*}$args
    objcall :course:heightmap load_elevation $file
}

# Creates the terrains named in pairs ({name {r g b}} pairs, in order) and
# reads the terrain bitmap.
proc ::ZV::course::terrains {file pairs} {
    variable Terrains
    variable Masks
    ::ZV::texture snow_spray textures/particles/snow_spray.png 0
    ::ZV::texture track_head textures/terrain/track_head.png 0
    ::ZV::texture track_mark textures/terrain/track_mark.png
    ::ZV::texture track_tail textures/terrain/track_tail.png 0
    ::ZV::texture ice_envmap textures/terrain/ice_envmap.png 0
    foreach {name colour} $pairs {
        set look [dict get $Terrains $name]
        ::ZV::texture terrain_$name [dict get $look texture]
        set masks {}
        set k 0
        foreach mask [dict get $Masks $name] {
            ::ZV::texture ${name}_trans$k $mask
            lappend masks :textures:${name}_trans$k
            incr k
        }
        objnew s_terrain :terrains $name
        objset :terrains:$name -colour $colour -terrain :textures:terrain_$name \
            -friction [dict get $look friction] -comp_depth [dict get $look comp_depth] \
            -transition_textures $masks
        if {[dict get $look spray]} {
            objset :terrains:$name -particle_texture :textures:snow_spray \
                -track_head_texture :textures:track_head \
                -track_mark_texture :textures:track_mark \
                -track_tail_texture :textures:track_tail
        }
        if {$name eq "ice"} {
            objset :terrains:$name -envmap_texture :textures:ice_envmap -envmap_alpha 80
        }
        # The sliding loop made at start-up (tcl/sounds.tcl).
        if {[objexists :actions:sounds:${name}_sound]} {
            objset :terrains:$name -sound_action :actions:sounds:${name}_sound
        }
    }
    objcall :course:heightmap load_terrain $file
}

# Lights, fog, sky and particle colour for the race's conditions.
proc ::ZV::course::conditions {} {
    variable Looks
    variable Default
    if {[catch {zib_get_race_conditions} cond] || ![dict exists $Looks $cond]} {
        set cond $Default
    }
    set look [dict get $Looks $cond]
    objset :course -light0_on 1 -light0_ambient [dict get $look ambient] \
        -light0_diffuse [dict get $look diffuse] -light0_specular [dict get $look specular] \
        -light0_position [dict get $look position]
    zib_fog -on -mode linear -start [dict get $look fog_start] -end [dict get $look fog_end] \
        -colour [dict get $look fog]
    # Particles (spray and falling snow) may not be part of the engine yet.
    if {[llength [info commands zib_particle_colour]] > 0} {
        zib_particle_colour [dict get $look particles]
    }
    ::ZV::bind_sky [dict get $look sky]
}

# Start point {x d} and the start nodes (positions computed by the generator).
proc ::ZV::course::start {point nodes} {
    objset :course -start_pt $point
    set n 0
    foreach pos $nodes {
        objnew s_sgnode :start_points start$n
        objset :start_points:start$n -position $pos
        incr n
    }
}

# A template in :objects with its model, texture and properties.
proc ::ZV::course::template {name props} {
    objnew s_object3d :objects $name
    ::ZV::set_props :objects:$name $props
}

# A mesh collidable for solid objects, with the model the camera cannot see
# through when it differs; "null" while the engine has no collidable
# classes, so courses load (without collisions) before they exist.
proc ::ZV::course::solid {name model {camera_model ""}} {
    if {![objexists :classes:s_collidable_obj]} {
        return null
    }
    objnew s_collidable_obj :collidables $name
    objset :collidables:$name -model $model
    if {$camera_model ne ""} {
        objset :collidables:$name -camera_model $camera_model
    }
    return :collidables:$name
}

# The -collidable_object and -collision_response_list settings of a
# template, empty while the engine has no collision classes.
proc ::ZV::course::collision {collidable response} {
    if {$collidable eq "null" || ![objexists :classes:s_collision_response]} {
        return {}
    }
    return [list -collidable_object $collidable -collision_response_list $response]
}

# The course object templates; fence_scale stretches a 4 m fence section to
# four rows of the object bitmap.
proc ::ZV::course::templates {fence_scale} {
    say "Loading objects"
    ::ZV::texture tree textures/models/tree.png 0
    ::ZV::texture fir textures/models/fir.png
    ::ZV::texture herring textures/models/herring.png 0
    ::ZV::texture flag textures/models/flag.png
    ::ZV::texture wood textures/models/wood.png
    ::ZV::texture finish textures/models/finish.png
    ::ZV::texture rock textures/terrain/rock.png
    foreach {model file} {
        fir models/fir.obj.strip fir_far models/fir_far.obj.strip
        fir_trunk models/fir_trunk.obj.strip tree_trunk models/tree_trunk.obj.strip
        tree_crown models/tree_crown.obj.strip
        flag models/flag.obj.strip boulder models/boulder.obj.strip
        boulder_far models/boulder_far.obj.strip fence models/fence.obj.strip
        finish models/finish.obj.strip trophy models/trophy.obj.strip
    } {
        ::ZV::model $model $file
    }
    # Models outlive the course reset (unused ones are dropped only after the
    # next course has loaded), so these may still exist from the last course.
    ::ZV::ensure s_model_tree :models quad_tree
    ::ZV::ensure s_model_billboard :models billboard
    set physics :collision_responses:physics
    set herring :collision_responses:herring
    # Racers hit only the trunks; the camera is also kept out of the crowns, so
    # foliage never stands between it and the racer.
    set trunk [solid tree_trunk :models:tree_trunk :models:tree_crown]
    set herring_shape null
    set wall_shape null
    if {[objexists :classes:s_collision_response_physics]} {
        objnew s_collision_response_physics :collision_responses physics
        objnew s_collision_response_herring :collision_responses herring
        objset $herring -herring_value 1
        objnew s_collidable_herring :collidables herring
        set herring_shape :collidables:herring
        variable WallSection
        objnew s_collidable_boundary :collidables boundary
        objset :collidables:boundary -width $WallSection
        set wall_shape :collidables:boundary
    }

    # Beyond half the view's reach firs and boulders draw (and cast) with
    # fewer faces.
    template fir [list -drawable_model :models:fir -texture :textures:fir -cast_shadow 1 \
        -lowres_model :models:fir_far -lowres_distance 25 -size_variance 0.2 \
        {*}[collision [solid fir_trunk :models:fir_trunk :models:fir_far] $physics]]
    # Tree and billboard models draw with an alpha test, not as sorted
    # transparent geometry, so these templates are not marked transparent.
    template pine [list -drawable_model :models:quad_tree -texture :textures:tree \
        -lowres_model :models:billboard -lowres_billboard 1 -scale {3 6 3} -size_variance 0.2 \
        {*}[collision $trunk $physics]]
    template spruce [list -drawable_model :models:billboard -texture :textures:tree \
        -billboard 1 -lowres_billboard 1 -scale {2.5 7 2.5} -size_variance 0.25 \
        {*}[collision $trunk $physics]]
    template boulder [list -drawable_model :models:boulder -texture :textures:rock -cast_shadow 1 \
        -lowres_model :models:boulder_far -lowres_distance 25 -size_variance 0.3 \
        {*}[collision [solid boulder :models:boulder] $physics]]
    template flag [list -drawable_model :models:flag -texture :textures:flag -cast_shadow 1 \
        {*}[collision [solid flag :models:flag] $physics]]
    template fence [list -drawable_model :models:fence -texture :textures:wood -cast_shadow 1 \
        -scale [list 1 1 $fence_scale] {*}[collision [solid fence :models:fence] $physics]]
    template herring [list -drawable_model :models:billboard -texture :textures:herring \
        -billboard 1 -height 0.2 -scale {0.4 0.4 0.4} {*}[collision $herring_shape $herring]]
    # Invisible walls along the play edges (placed by ::ZV::course::edges).
    template boundary [collision $wall_shape $physics]
    template reset_point {-reset_point 1}
    template finish [list -drawable_model :models:finish -texture :textures:finish -cast_shadow 1]
}

# Maps the object bitmap's colours ({template {r g b}} pairs) and places the
# objects.
proc ::ZV::course::place {file pairs} {
    foreach {name colour} $pairs {
        objcall :palette set_mapping $colour :objects:$name
    }
    objcall :palette create_instances $file
    edges
}

# Boundary walls along both play edges, one section per WallSection metres
# down the whole course, pushing racers back towards the middle.
proc ::ZV::course::edges {} {
    variable WallSection
    if {[llength [objget :objects:boundary collision_response_list]] == 0} {
        return
    }
    set width [objget :course:heightmap width]
    set length [objget :course:heightmap length]
    set margin [expr {($width - [objget :course:heightmap play_width]) / 2.0}]
    set n 0
    for {set d [expr {$WallSection / 2.0}]} {$d < $length + $WallSection / 2.0} {set d [expr {$d + $WallSection}]} {
        foreach {x turn} [list $margin 0 [expr {$width - $margin}] 180] {
            set wall [instance boundary :scene [list $x 0 [expr {-$d}]]]
            objset $wall -rotation [list 0 $turn 0]
            objcall $wall set_height_above_terrain 0
        }
    }
}

# One instance of a template at an explicit position; returns its path.
proc ::ZV::course::instance {template parent pos} {
    set name [::ZV::unique_child $parent $template]
    objcall :objects:$template create_instance $parent $name
    objset $parent:$name -position $pos
    return $parent:$name
}

proc ::ZV::course::reset_points {positions} {
    foreach pos $positions {
        instance reset_point :reset_points $pos
    }
}

proc ::ZV::course::herring_line {positions} {
    foreach pos $positions {
        instance herring :scene $pos
    }
}

# The finish banner across the racing line, widened by scale_x.
proc ::ZV::course::finish {pos scale_x} {
    set banner [instance finish :scene $pos]
    objset $banner -scale [list $scale_x 1 1]
}

# The cup shown on the cup-won screen (its camera looks down -z from the origin).
proc ::ZV::course::trophy {} {
    objnew s_object3d :objects trophy
    objset :objects:trophy -drawable_model :models:trophy -diffuse_colour {0.85 0.65 0.15 1} \
        -specular_colour {1 0.9 0.6} -specular_exp 40 -specular_pass 1
    objcall :objects:trophy create_instance :trophy cup
    objset :trophy:cup -position {0 -0.7 -3}
}

# Racing lines of the computer opponents (":ai_targets:easy|normal|hard"),
# from the course's ai_targets.tcl (recorded by the build). A course without
# one has none: the lines of the last course never stay.
proc ::ZV::course::ai_targets {} {
    objcall :ai_targets flush
    if {[file exists ai_targets.tcl]} {
        uplevel #0 [list source ai_targets.tcl]
    }
}

# One racing line: `targets` are {position velocity time jump brake} records
# in the order they are passed.
proc ::ZV::course::ai_line {difficulty targets} {
    set line [objnew s_sgnode :ai_targets $difficulty]
    set n 0
    foreach target $targets {
        lassign $target position velocity time jump brake
        set t [objnew s_aitarget $line t$n]
        objset $t -position $position -time $time -jump $jump -brake $brake
        objcall $t set_velocity $velocity
        incr n
    }
}

proc ::ZV::course::end {} {
    ai_targets
    say "Starting race"
}
