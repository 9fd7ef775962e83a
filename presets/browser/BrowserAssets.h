#pragma once

#include <vector>

/** The preset browser's own resources, compiled in: from presets/browser/assets its icons in pure
    white (and black where a part must cut through), which the buttons recolour, and the default pack
    picture, each named after its file with the dot made an underscore; and its typeface. */
namespace plain_preset_manager::gui::presets::assets
{
extern const char* const Icon_Load_svg;
extern const int Icon_Load_svgSize;
extern const char* const Icon_CreateNew_svg;
extern const int Icon_CreateNew_svgSize;
extern const char* const Icon_Shop_svg;
extern const int Icon_Shop_svgSize;
extern const char* const Icon_Left_svg;
extern const int Icon_Left_svgSize;
extern const char* const Icon_Right_svg;
extern const int Icon_Right_svgSize;
extern const char* const Icon_Delete_svg;
extern const int Icon_Delete_svgSize;
extern const char* const Icon_Save_svg;
extern const int Icon_Save_svgSize;
extern const char* const Icon_Random_svg;
extern const int Icon_Random_svgSize;
extern const char* const Icon_Close_svg;
extern const int Icon_Close_svgSize;
extern const char* const Icon_Search_svg;
extern const int Icon_Search_svgSize;
extern const char* const Icon_Edit_svg;
extern const int Icon_Edit_svgSize;
extern const char* const Pelloran_Pack_Show_svg;
extern const int Pelloran_Pack_Show_svgSize;
extern const char* const Pelloran_Pack_Hide_svg;
extern const int Pelloran_Pack_Hide_svgSize;
extern const char* const Default_Pack_svg;
extern const int Default_Pack_svgSize;

/** The browser's typeface (Inter Medium, an OpenType file). */
extern const char* const Gal_medium_otf;
extern const int Gal_medium_otfSize;

struct Asset
{
    const char* name;
    const char* data;
    int size;
};

/** The icons, for tests and tools; the default pack picture is not among them. */
const std::vector<Asset>& allIcons();
} // namespace plain_preset_manager::gui::presets::assets
