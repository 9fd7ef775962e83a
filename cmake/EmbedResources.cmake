# Generated sources and include folder for embedded resources.
set(VANDRELITH_GENERATED_INCLUDE_DIR "${CMAKE_BINARY_DIR}/generated")
set(VANDRELITH_GENERATED_SOURCES "")

# Pitch-model weights: never part of the repository; taken from a configured file and compiled in.
set(VANDRELITH_CREPE_WEIGHTS "${CMAKE_SOURCE_DIR}/../shared/models/crepe-tiny.bin"
    CACHE FILEPATH "Pitch-model weights file (crepe-tiny.bin) to embed into the plug-in")
get_filename_component(VANDRELITH_CREPE_WEIGHTS_PATH "${VANDRELITH_CREPE_WEIGHTS}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
if(NOT EXISTS "${VANDRELITH_CREPE_WEIGHTS_PATH}" OR IS_DIRECTORY "${VANDRELITH_CREPE_WEIGHTS_PATH}")
    message(FATAL_ERROR
        "Pitch-model weights not found at '${VANDRELITH_CREPE_WEIGHTS_PATH}'.\n"
        "The plug-in embeds crepe-tiny.bin (1970672 bytes); configure with "
        "-DVANDRELITH_CREPE_WEIGHTS=/path/to/crepe-tiny.bin.")
endif()

set(VANDRELITH_CREPE_WEIGHTS_SOURCE "${VANDRELITH_GENERATED_INCLUDE_DIR}/CrepeBlasModelDataBytes.cpp")
add_custom_command(
    OUTPUT "${VANDRELITH_CREPE_WEIGHTS_SOURCE}"
    COMMAND "${CMAKE_COMMAND}"
        "-DINPUT=${VANDRELITH_CREPE_WEIGHTS_PATH}"
        "-DOUTPUT=${VANDRELITH_CREPE_WEIGHTS_SOURCE}"
        -DNAMESPACE=CrepeBlasModelData
        -DSYMBOL=crepetiny_bin
        -P "${CMAKE_CURRENT_LIST_DIR}/EmbedBinary.cmake"
    DEPENDS "${VANDRELITH_CREPE_WEIGHTS_PATH}" "${CMAKE_CURRENT_LIST_DIR}/EmbedBinary.cmake"
    COMMENT "Embedding pitch-model weights"
    VERBATIM)
list(APPEND VANDRELITH_GENERATED_SOURCES "${VANDRELITH_CREPE_WEIGHTS_SOURCE}")

# The preset browser's drawings (our own SVG files): one byte array each, named after the file
# ("Icon_Load.svg" becomes Icon_Load_svg in plain_preset_manager::gui::presets::assets).
file(GLOB VANDRELITH_BROWSER_ASSETS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/presets/browser/assets/*.svg")
foreach(asset IN LISTS VANDRELITH_BROWSER_ASSETS)
    get_filename_component(assetFileName "${asset}" NAME)
    string(MAKE_C_IDENTIFIER "${assetFileName}" assetSymbol)
    set(assetSource "${VANDRELITH_GENERATED_INCLUDE_DIR}/browser_assets/${assetSymbol}.cpp")
    add_custom_command(
        OUTPUT "${assetSource}"
        COMMAND "${CMAKE_COMMAND}"
            "-DINPUT=${asset}"
            "-DOUTPUT=${assetSource}"
            -DNAMESPACE=plain_preset_manager::gui::presets::assets
            "-DSYMBOL=${assetSymbol}"
            -P "${CMAKE_CURRENT_LIST_DIR}/EmbedBinary.cmake"
        DEPENDS "${asset}" "${CMAKE_CURRENT_LIST_DIR}/EmbedBinary.cmake"
        COMMENT "Embedding ${assetFileName}"
        VERBATIM)
    list(APPEND VANDRELITH_GENERATED_SOURCES "${assetSource}")
endforeach()
