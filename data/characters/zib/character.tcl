# Zib, the default racer: a black-and-white penguin with an orange beak.
namespace eval ::ZVCharacter_zib {}

proc ::ZVCharacter_zib::Load {racer number course difficulty is_ai is_display} {
    ::ZV::character::build zib $racer $difficulty $is_ai $is_display {}
}
