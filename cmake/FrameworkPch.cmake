# Precompiled framework headers for our own sources. The framework's module sources in the plug-in's
# target set up macros before their includes, so they compile without it.
set(VANDRELITH_FRAMEWORK_PCH "${CMAKE_CURRENT_LIST_DIR}/FrameworkPch.h")

function(vandrelith_pch_launcher target)
    if(CCACHE_PROGRAM)
        # ccache caches objects built with a precompiled header only with these relaxations.
        set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
            "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
    endif()
endfunction()

function(vandrelith_precompile_framework target)
    target_precompile_headers(${target} PRIVATE "${VANDRELITH_FRAMEWORK_PCH}" ${ARGN})
    vandrelith_pch_launcher(${target})
endfunction()

# Programs built with the same options share one precompiled header (a minute of compiling each);
# the compiler refuses one that does not fit (-Winvalid-pch says so) and reads the headers instead.
function(vandrelith_reuse_framework_pch target donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
    vandrelith_pch_launcher(${target})
endfunction()

function(vandrelith_framework_sources_skip_pch target)
    file(GLOB framework_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.c"
        "${VANDRELITH_FRAMEWORK_COPIES}/*/*.cpp")
    set_source_files_properties(${framework_sources} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

    # Sanitizer builds look for faults in our code: the framework's modules (a third of such a build,
    # one of them six minutes alone under the address sanitizer) are built lightly there. The thread
    # sanitizer must still see every atomic and lock, so it keeps them instrumented.
    if(VANDRELITH_SANITIZE)
        set(light_options -O1 -g0)
        if(NOT VANDRELITH_SANITIZE MATCHES "thread")
            list(APPEND light_options -fno-sanitize=all)
        endif()
        set_source_files_properties(${framework_sources} TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_OPTIONS "${light_options}")
    endif()
endfunction()
