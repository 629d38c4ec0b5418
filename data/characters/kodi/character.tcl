# Kodi: a polar bear cub, heavy and sturdy.
namespace eval ::ZVCharacter_kodi {}

proc ::ZVCharacter_kodi::Load {racer number course difficulty is_ai is_display} {
    ::ZV::character::build kodi $racer $difficulty $is_ai $is_display \
        {-mass 24 -character_width 0.5 -minimum_crash_gravities 16}
}
