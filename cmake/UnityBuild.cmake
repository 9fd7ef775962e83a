# Our sources compile in batches: each source alone would load the framework's precompiled header
# (hundreds of megabytes), and that load costs more than compiling most of our files. A batch holds
# sources of one folder, about VANDRELITH_UNITY_BATCH_SIZE of them, chosen by a hash of the file name,
# so a new file joins one batch and leaves the others as they were. Names with internal linkage
# (anonymous namespaces, static) must therefore differ between the files of a folder's batch.
# Sources that must stay alone carry SKIP_UNITY_BUILD_INCLUSION; those built without the precompiled
# header or with options of their own stay alone too, so call this after setting such properties.
# VANDRELITH_UNITY_BATCH_SIZE=1 builds every source on its own.
set(VANDRELITH_UNITY_BATCH_SIZE 32 CACHE STRING "About how many sources of one folder compile together as one unit")

function(vandrelith_unity_build target)
    if(VANDRELITH_UNITY_BATCH_SIZE LESS_EQUAL 1)
        return()
    endif()

    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    set(folders "")
    set(batchable "")
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${sourceDir}")
        if(NOT path MATCHES "\\.cpp$")
            continue()
        endif()
        file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
        file(RELATIVE_PATH generated "${CMAKE_BINARY_DIR}" "${path}")
        if(relative MATCHES "^\\.\\./" OR NOT generated MATCHES "^\\.\\./")
            continue() # the framework's modules and generated sources
        endif()
        set(alone OFF)
        foreach(property SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS COMPILE_OPTIONS COMPILE_DEFINITIONS)
            get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
            if(value)
                set(alone ON)
            endif()
        endforeach()
        if(alone)
            set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            continue()
        endif()
        get_filename_component(folder "${relative}" DIRECTORY)
        string(MAKE_C_IDENTIFIER "unit_${folder}" key)
        if(NOT key IN_LIST folders)
            list(APPEND folders ${key})
            set(count_${key} 0)
        endif()
        math(EXPR count_${key} "${count_${key}} + 1")
        list(APPEND batchable "${key}|${path}")
    endforeach()

    foreach(entry IN LISTS batchable)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 key)
        list(GET entry 1 path)
        math(EXPR batches "(${count_${key}} + ${VANDRELITH_UNITY_BATCH_SIZE} - 1) / ${VANDRELITH_UNITY_BATCH_SIZE}")
        get_filename_component(name "${path}" NAME)
        string(MD5 hash "${name}")
        string(SUBSTRING "${hash}" 0 6 hash)
        math(EXPR batch "0x${hash} % ${batches}")
        set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
