# Our own sources build without warnings: a new one fails the build. The framework is not ours: its
# headers are system headers here, so their warnings never show in our compiles, and its module
# sources, which the plug-in's targets compile, keep their warnings as warnings.
add_compile_options(-Werror)
include_directories(SYSTEM "${JUCE_MODULES_DIR}")

function(vandrelith_framework_sources_keep_warnings target)
    file(GLOB framework_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.c"
        "${VANDRELITH_FRAMEWORK_COPIES}/*/*.cpp")
    set_property(SOURCE ${framework_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Wno-error)
endfunction()
