# Tuva: a small brown penguin with a yellow crest; light, quick to paddle.
namespace eval ::ZVCharacter_tuva {}

proc ::ZVCharacter_tuva::Load {racer number course difficulty is_ai is_display} {
    ::ZV::character::build tuva $racer $difficulty $is_ai $is_display \
        {-mass 18 -max_paddling_force 130 -character_width 0.42}
}
