# The framework stops its timer thread when the last user of the framework in the process goes (a
# host unloading the last instance, the application quitting, a test program ending): it waits four
# seconds, then kills the thread. Killed inside one of its waits, the thread aborts the process, and
# on a busy machine it may not get to run within those four seconds. Its loop never waits longer
# than 300 ms at a time and then looks whether it should stop, so the events module is built from a
# copy whose stop waits until the thread has ended.
get_target_property(_frameworkEvents juce::juce_events ALIASED_TARGET)
get_target_property(_frameworkModules ${_frameworkEvents} INTERFACE_JUCE_MODULE_PATH)
# Framework modules built from a copy of ours are built as the framework's own are.
set(VANDRELITH_FRAMEWORK_COPIES "${CMAKE_BINARY_DIR}/framework")
set(_eventsCopy "${VANDRELITH_FRAMEWORK_COPIES}/juce_events")
set(_timerSource "${_frameworkModules}/juce_events/timers/juce_Timer.cpp")

# Files are written only where they differ, so a new configuration rebuilds nothing.
file(COPY "${_frameworkModules}/juce_events" DESTINATION "${VANDRELITH_FRAMEWORK_COPIES}" PATTERN "juce_Timer.cpp" EXCLUDE)
file(READ "${_timerSource}" _timer)
set(_killingStop "        stopThread (4000);\n")
string(FIND "${_timer}" "${_killingStop}" _at)
if(_at EQUAL -1)
    message(FATAL_ERROR "${_timerSource} no longer stops its thread as cmake/FrameworkTimerStop.cmake expects")
endif()
string(REPLACE "${_killingStop}" "        stopThread (-1); // waits for the thread to end, never kills it\n" _timer "${_timer}")
file(WRITE "${_eventsCopy}/timers/juce_Timer.cpp.new" "${_timer}")
configure_file("${_eventsCopy}/timers/juce_Timer.cpp.new" "${_eventsCopy}/timers/juce_Timer.cpp" COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_timerSource}")

get_target_property(_eventsSources ${_frameworkEvents} INTERFACE_SOURCES)
list(TRANSFORM _eventsSources REPLACE "^${_frameworkModules}/juce_events/" "${_eventsCopy}/")
set_target_properties(${_frameworkEvents} PROPERTIES INTERFACE_SOURCES "${_eventsSources}")
