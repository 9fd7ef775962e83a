# Generated sources and include folder for embedded resources.
set(VANDRELITH_GENERATED_INCLUDE_DIR "${CMAKE_BINARY_DIR}/generated")
set(VANDRELITH_GENERATED_SOURCES "")
set(_vandrelithEmbedScript "${CMAKE_CURRENT_LIST_DIR}/EmbedBinary.cmake")

# vandrelith_embed_file(<namespace> <file> [SYMBOL <symbol>]): compiles <file> into the plug-in as the
# byte array <namespace>::<symbol> with its byte count <symbol>Size. Without SYMBOL, <symbol> is the file
# name without hyphens and with "." written "_" ("signal-flow-dark.svg" becomes signalflowdark_svg).
# The array is regenerated at build time whenever the file changes.
function(vandrelith_embed_file namespace input)
    cmake_parse_arguments(PARSE_ARGV 2 EMBED "" "SYMBOL" "")
    get_filename_component(fileName "${input}" NAME)
    if(EMBED_SYMBOL)
        set(symbol "${EMBED_SYMBOL}")
    else()
        string(REPLACE "-" "" symbol "${fileName}")
        string(REPLACE "." "_" symbol "${symbol}")
    endif()
    string(REPLACE "::" "_" folder "${namespace}")
    set(output "${VANDRELITH_GENERATED_INCLUDE_DIR}/embedded/${folder}/${symbol}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}"
                "-DNAMESPACE=${namespace}" "-DSYMBOL=${symbol}" -P "${_vandrelithEmbedScript}"
        DEPENDS "${input}" "${_vandrelithEmbedScript}"
        COMMENT "Embedding ${fileName}"
        VERBATIM)
    set(VANDRELITH_GENERATED_SOURCES ${VANDRELITH_GENERATED_SOURCES} "${output}" PARENT_SCOPE)
endfunction()

# --- pitch-model weights: never part of the repository; taken from a configured file ---------------
set(VANDRELITH_CREPE_WEIGHTS "${CMAKE_SOURCE_DIR}/../shared/models/crepe-tiny.bin"
    CACHE FILEPATH "Pitch-model weights file (crepe-tiny.bin) to embed into the plug-in")
get_filename_component(VANDRELITH_CREPE_WEIGHTS_PATH "${VANDRELITH_CREPE_WEIGHTS}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
if(NOT EXISTS "${VANDRELITH_CREPE_WEIGHTS_PATH}" OR IS_DIRECTORY "${VANDRELITH_CREPE_WEIGHTS_PATH}")
    message(FATAL_ERROR
        "Pitch-model weights not found at '${VANDRELITH_CREPE_WEIGHTS_PATH}'.\n"
        "The plug-in embeds crepe-tiny.bin (1970672 bytes); configure with "
        "-DVANDRELITH_CREPE_WEIGHTS=/path/to/crepe-tiny.bin.")
endif()
vandrelith_embed_file(CrepeBlasModelData "${VANDRELITH_CREPE_WEIGHTS_PATH}" SYMBOL crepetiny_bin)

# --- the editor's fonts: never part of the repository; fetch-fonts.sh fills a cache outside it -----
if(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
    set(_vandrelithDefaultFontDir "$ENV{XDG_CACHE_HOME}/vandrelith-fonts")
else()
    set(_vandrelithDefaultFontDir "$ENV{HOME}/.cache/vandrelith-fonts")
endif()
set(VANDRELITH_FONT_DIR "${_vandrelithDefaultFontDir}"
    CACHE PATH "Folder holding the 13 font files the editor embeds (fetch-fonts.sh fills it)")
get_filename_component(_vandrelithFontDir "${VANDRELITH_FONT_DIR}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")

# In the look-and-feel's slot order.
set(VANDRELITH_FONT_FILES
    Inter-Regular.otf Inter_18pt-Medium.ttf Inter-SemiBold.otf Inter-Bold.otf Inter-ExtraBold.otf
    JetBrainsMono-Regular.ttf JetBrainsMono-Medium.ttf JetBrainsMono-SemiBold.ttf JetBrainsMono-Bold.ttf
    JetBrainsMono-ExtraBold.ttf Cousine-Regular.ttf Cousine-Bold.ttf BricolageGrotesque-SemiBold.ttf)

set(_missingFonts "")
foreach(font IN LISTS VANDRELITH_FONT_FILES)
    if(NOT EXISTS "${_vandrelithFontDir}/${font}" OR IS_DIRECTORY "${_vandrelithFontDir}/${font}")
        list(APPEND _missingFonts "${font}")
    endif()
endforeach()
if(_missingFonts)
    list(JOIN _missingFonts ", " _missingText)
    if(_vandrelithFontDir STREQUAL _vandrelithDefaultFontDir)
        set(_fetchCommand "${CMAKE_SOURCE_DIR}/fetch-fonts.sh")
    else()
        set(_fetchCommand "${CMAKE_SOURCE_DIR}/fetch-fonts.sh '${_vandrelithFontDir}'")
    endif()
    message(FATAL_ERROR
        "Fonts missing from '${_vandrelithFontDir}': ${_missingText}.\n"
        "The editor embeds them at build time and they are never part of the repository. Fetch them with\n"
        "    ${_fetchCommand}\n"
        "(it installs fonts-inter, fonts-jetbrains-mono, fonts-croscore and woff2 when missing, and takes "
        "Bricolage Grotesque from the npm package @fontsource/bricolage-grotesque), or point "
        "-DVANDRELITH_FONT_DIR=<folder> at a folder that holds all 13 files.")
endif()

foreach(font IN LISTS VANDRELITH_FONT_FILES)
    vandrelith_embed_file(vandrelith::FontData "${_vandrelithFontDir}/${font}")
endforeach()

# --- icons, logos and charts: our own SVG drawings in resources/ -------------------------------------
file(GLOB VANDRELITH_ICON_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/icons/*.svg")
foreach(icon IN LISTS VANDRELITH_ICON_FILES)
    vandrelith_embed_file(vandrelith::IconData "${icon}")
endforeach()

file(GLOB VANDRELITH_IMAGE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/images/*.svg")
foreach(image IN LISTS VANDRELITH_IMAGE_FILES)
    vandrelith_embed_file(vandrelith::ImageData "${image}")
endforeach()

# --- the preset browser's own resources: our SVG drawings in presets/browser/assets, and its typeface ---
# One array each in plain_preset_manager::gui::presets::assets ("Icon_Load.svg" becomes Icon_Load_svg).
# The browser draws with its own face, whatever the product's theme: Inter Medium, under its resource name.
file(GLOB VANDRELITH_BROWSER_ASSETS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/presets/browser/assets/*.svg")
foreach(asset IN LISTS VANDRELITH_BROWSER_ASSETS)
    vandrelith_embed_file(plain_preset_manager::gui::presets::assets "${asset}")
endforeach()
vandrelith_embed_file(plain_preset_manager::gui::presets::assets "${_vandrelithFontDir}/Inter_18pt-Medium.ttf" SYMBOL Gal_medium_otf)
