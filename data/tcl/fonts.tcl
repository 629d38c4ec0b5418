# Fonts and the font bindings every screen draws its texts with. The atlases
# are made by the build from the DejaVu fonts (licence in fonts/); the option
# use_hires_fonts picks the 64- or the 32-texel set. Sizes are the height in
# interface units (640 x 480) that a font's tallest letter is scaled to.

namespace eval ::ZV {
    # The interface's text colours: plain, highlighted (the focused widget)
    # and disabled.
    variable FontColours {
        white     {1 1 1 1}
        highlight {1 0.89 0.01 1}
        disabled  {1 1 1 0.6}
    }
}

# Loads fonts/<family>_<hi|lo>.png and .tfm as the font <family>.
proc ::ZV::font {family} {
    set res [expr {[zib_get_param use_hires_fonts] ? "hi" : "lo"}]
    # Not repeatable: clamped edges keep neighbouring glyphs out of the borders.
    ::ZV::texture font_$family fonts/${family}_$res.png 0
    zib_load_font -name $family -file [::ZV::data_file fonts/${family}_$res.tfm] -texture font_$family
}

foreach family {sans sans_bold sans_mono} {
    ::ZV::font $family
}

# binding font size colour
foreach {binding family size colour} {
    splash_subtext          sans       20 white
    demo_text2              sans_bold  30 white
    speed_mode_text         sans_bold  20 highlight

    button_label            sans_bold  21 white
    button_label_hilit      sans_bold  21 highlight
    button_label_disabled   sans_bold  21 disabled
    small_button_label          sans_bold 16 white
    small_button_label_hilit    sans_bold 16 highlight
    small_button_label_disabled sans_bold 16 disabled

    version                 sans       12 white
    ui_title                sans_bold  32 white
    menu_label              sans_bold  30 white
    configure_menu_label    sans       20 white
    configure_listbox_item  sans       18 white
    listbox_item            sans       24 white
    event_and_cup_label     sans_bold  20 white
    cup_status              sans       18 white
    race_description        sans       14 white
    race_requirements_label sans_bold  16 white
    race_requirements       sans       16 white

    race_over               sans_bold  40 white
    race_over_h2h           sans_bold  24 white
    race_stats_label        sans_bold  20 white
    race_stats_label_h2h    sans_bold  14 white
    race_stats              sans       20 white
    race_stats_h2h          sans       14 white
    race_result_msg         sans_bold  22 highlight
    cup_won                 sans_bold  32 highlight
    high_score_title        sans_bold  18 white
    high_score_item         sans       16 white

    loading                 sans_bold  30 white
    loading_subtext         sans       18 white
    paused                  sans_bold  48 white
    replay                  sans_bold  20 white

    credits_h1              sans_bold  34 highlight
    credits_h2              sans_bold  24 white
    credits_text            sans       18 white
    credits_text_small      sans       12 white

    time_label              sans_bold  16 white
    time_value              sans_mono  30 white
    time_hundredths         sans_mono  18 white
    place_label             sans_bold  16 white
    place_value             sans_bold  30 white
    diff_time_value         sans_mono  16 white
    herring_count           sans_mono  24 white
    player_name             sans_bold  18 white
    trick_bonus             sans_bold  30 highlight
    speed_digits            sans_mono  22 white
    speed_units             sans       12 white
    fps                     sans_mono  14 white
    course_map_text         sans       12 white

    flythru_help_text       sans_mono  12 white
    console_text            sans_mono  12 white
    console_stext           sans_mono  10 white
} {
    zib_bind_font -binding $binding -font $family -size $size \
        -colour [dict get $::ZV::FontColours $colour]
}
