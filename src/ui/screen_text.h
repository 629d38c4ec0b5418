// Texts drawn through font bindings in interface units: centred lines and their metrics, for the
// screens and the race overlay alike.
#pragma once

#include <string>

struct font_binding;

// The binding's metrics of text (width and descent), or false when the binding does not exist.
bool screen_text_metrics(const char* binding_name, const std::string& text, int* width, int* descent);
// Draws text horizontally centred in the interface area with its baseline at y;
// false (nothing drawn) when the binding does not exist.
bool draw_centred_text_at(const char* binding_name, const std::string& text, int y);
