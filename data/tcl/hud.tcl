# The race display's art: the herring icon and the speed gauge's three
# layers (the masks take the gauge's fill colours, the outline goes over
# them). None of them repeats.

foreach name {herring_icon gauge_outline gauge_speed_mask gauge_energy_mask} {
    ::ZV::bound_texture $name $name textures/hud/$name.png 0
}
