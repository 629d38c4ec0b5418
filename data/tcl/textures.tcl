# Textures bound for the whole run: the default sky (course scripts rebind
# it for their conditions) and the course previews, bound under each
# course's directory name.

namespace eval ::ZV {
    # Sky face files per sky set; conditions map to a set in courselib.tcl.
    variable SkyFaces {
        sunny {
            front textures/sky/sunny/front.png top textures/sky/sunny/top.png
            bottom textures/sky/sunny/bottom.png left textures/sky/sunny/left.png
            right textures/sky/sunny/right.png back textures/sky/sunny/back.png
        }
        overcast {
            front textures/sky/overcast/front.png top textures/sky/overcast/top.png
            bottom textures/sky/overcast/bottom.png left textures/sky/overcast/left.png
            right textures/sky/overcast/right.png back textures/sky/overcast/back.png
        }
        night {
            front textures/sky/night/front.png top textures/sky/night/top.png
            bottom textures/sky/night/bottom.png left textures/sky/night/left.png
            right textures/sky/night/right.png back textures/sky/night/back.png
        }
    }
    # The bundled course directories; each has a preview bound under its name.
    variable Courses {
        forest_run ice_ridge moonlit_hollow glacier_chute herring_bowl
        stonegate_run plunge_sprint pinewood_slalom
    }
}

# Loads a sky set and binds its faces to sky_front ... sky_back.
proc ::ZV::bind_sky {set} {
    variable SkyFaces
    foreach {face file} [dict get $SkyFaces $set] {
        ::ZV::bound_texture sky_$face sky_${set}_$face $file 0
    }
}

::ZV::progress "Loading textures"
::ZV::bind_sky sunny
foreach course $::ZV::Courses {
    ::ZV::bound_texture $course preview_$course courses/$course/preview.png 0
}
