# Generated sources and include folder for embedded resources.
set(VANDRELITH_GENERATED_INCLUDE_DIR "${CMAKE_BINARY_DIR}/generated")
set(VANDRELITH_GENERATED_SOURCES "")
