# The menu screens' own art: the drawn mouse pointer, the four frost corners,
# the title banner and the widgets' pictures (check box, slider, the arrow
# atlases of list boxes and text areas).

::ZV::bound_texture mouse_cursor mouse_cursor textures/ui/mouse_cursor.png 0
foreach corner {bottom_left bottom_right top_left top_right} {
    ::ZV::bound_texture menu_$corner menu_$corner textures/ui/menu_$corner.png 0
}
::ZV::bound_texture menu_title menu_title textures/ui/menu_title.png 0

# Not repeatable: clamped edges keep the atlas cells and the caps from bleeding.
foreach widget_picture {
    checkbox_box checkbox_box_sel checkbox_check
    slider_bar slider_start slider_end slider_knob slider_knob_sel
    listbox_arrows textarea_arrows
} {
    ::ZV::bound_texture $widget_picture $widget_picture textures/ui/$widget_picture.png 0
}

# Race selection: the life icon and the conditions, wind and snow buttons.
foreach name {zib_life conditions_button wind_button snow_button} {
    ::ZV::bound_texture $name $name textures/ui/$name.png 0
}
