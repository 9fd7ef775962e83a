#pragma once

/** The editor's icons and logos: SVG text from resources/icons, compiled in at build time (each array ends
    in a zero byte that its Size leaves out). Icons are white single-colour drawings that vandrelith::Icons
    recolours; the logos carry accent colours that the header recolours. */
namespace vandrelith::IconData
{
extern const char* const arrow_left_svg;
extern const int arrow_left_svgSize;
extern const char* const arrow_right_svg;
extern const int arrow_right_svgSize;
extern const char* const arrow_rounded_svg;
extern const int arrow_rounded_svgSize;
extern const char* const zorvaudio_svg;
extern const int zorvaudio_svgSize;
extern const char* const close_svg;
extern const int close_svgSize;
extern const char* const gear_svg;
extern const int gear_svgSize;
extern const char* const gear_ring_svg;
extern const int gear_ring_svgSize;
extern const char* const info_svg;
extern const int info_svgSize;
extern const char* const keyboard_svg;
extern const int keyboard_svgSize;
extern const char* const menu_svg;
extern const int menu_svgSize;
extern const char* const pitch_detect_svg;
extern const int pitch_detect_svgSize;
extern const char* const power_bypass_svg;
extern const int power_bypass_svgSize;
extern const char* const redo_svg;
extern const int redo_svgSize;
extern const char* const save_svg;
extern const int save_svgSize;
extern const char* const solo_button_svg;
extern const int solo_button_svgSize;
extern const char* const vandrelith_svg;
extern const int vandrelith_svgSize;
extern const char* const vandrelith_lighttheme_svg;
extern const int vandrelith_lighttheme_svgSize;
extern const char* const undo_svg;
extern const int undo_svgSize;
extern const char* const warning_svg;
extern const int warning_svgSize;
extern const char* const zoom_svg;
extern const int zoom_svgSize;
extern const char* const zoom_minus_svg;
extern const int zoom_minus_svgSize;
} // namespace vandrelith::IconData
