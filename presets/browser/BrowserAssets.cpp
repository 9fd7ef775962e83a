/*
 * Lists the compiled-in icons as a table of name, data pointer and size, so that callers can walk
 * them in a loop. The table copies no image data, and an icon added to the header has to be
 * entered here too before it is listed.
 */
#include "presets/browser/BrowserAssets.h"

namespace plain_preset_manager::gui::presets::assets
{
const std::vector<Asset>& allIcons()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good.
    static const std::vector<Asset> icons {
        { "Icon_Load_svg", Icon_Load_svg, Icon_Load_svgSize },
        { "Icon_CreateNew_svg", Icon_CreateNew_svg, Icon_CreateNew_svgSize },
        { "Icon_Shop_svg", Icon_Shop_svg, Icon_Shop_svgSize },
        { "Icon_Left_svg", Icon_Left_svg, Icon_Left_svgSize },
        { "Icon_Right_svg", Icon_Right_svg, Icon_Right_svgSize },
        { "Icon_Delete_svg", Icon_Delete_svg, Icon_Delete_svgSize },
        { "Icon_Save_svg", Icon_Save_svg, Icon_Save_svgSize },
        { "Icon_Random_svg", Icon_Random_svg, Icon_Random_svgSize },
        { "Icon_Close_svg", Icon_Close_svg, Icon_Close_svgSize },
        { "Icon_Search_svg", Icon_Search_svg, Icon_Search_svgSize },
        { "Icon_Edit_svg", Icon_Edit_svg, Icon_Edit_svgSize },
        { "Pelloran_Pack_Show_svg", Pelloran_Pack_Show_svg, Pelloran_Pack_Show_svgSize },
        { "Pelloran_Pack_Hide_svg", Pelloran_Pack_Hide_svg, Pelloran_Pack_Hide_svgSize },
    };
    return icons;
}
} // namespace plain_preset_manager::gui::presets::assets
