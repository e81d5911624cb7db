# mercator_layer(name [deps...]): a static library mercator_<name> from every source of src/<name>/
# (sub-folders included), linking the named lower layers. New units need no CMake edit.
set(MERCATOR_ALL_LAYERS "" CACHE INTERNAL "")
function(mercator_layer name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/*.h)
  add_library(mercator_${name} STATIC ${_srcs})
  target_include_directories(mercator_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src/${name}
    ${CMAKE_SOURCE_DIR}/src)
  foreach(dep IN LISTS ARGN)
    target_link_libraries(mercator_${name} PUBLIC mercator_${dep})
  endforeach()
  target_compile_definitions(mercator_${name} PUBLIC QT_NO_KEYWORDS)
  set(_all ${MERCATOR_ALL_LAYERS})
  list(PREPEND _all mercator_${name})
  set(MERCATOR_ALL_LAYERS "${_all}" CACHE INTERNAL "")
endfunction()
