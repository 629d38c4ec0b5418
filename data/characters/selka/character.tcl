# Selka: a grey spotted seal, long and slippery.
namespace eval ::ZVCharacter_selka {}

proc ::ZVCharacter_selka::Load {racer number course difficulty is_ai is_display} {
    ::ZV::character::build selka $racer $difficulty $is_ai $is_display \
        {-mass 22 -character_width 0.5 -character_wind_width 0.42}
}
