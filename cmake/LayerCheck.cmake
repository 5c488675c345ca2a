# Writes what each layer may include (its own folder and every layer it links, directly or through
# another) and checks every build that the sources' includes keep to it, so an include that runs back
# up fails the build of the whole tree before anything compiles.

# The layers reachable from `folder` through the links, itself included.
function(sonoquill_reachable_layers folder result)
  set(reached ${folder})
  set(pending ${SONOQUILL_LAYER_LINKS_${folder}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST reached)
      list(APPEND reached ${next})
      list(APPEND pending ${SONOQUILL_LAYER_LINKS_${next}})
    endif()
  endwhile()
  set(${result} ${reached} PARENT_SCOPE)
endfunction()

set(manifest "")
set(layer_sources "")
foreach(folder ${SONOQUILL_LAYERS})
  sonoquill_reachable_layers(${folder} allowed)
  string(JOIN " " allowed_text ${allowed})
  string(APPEND manifest "${folder}: ${allowed_text}\n")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND layer_sources ${sources})
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${manifest}")

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DMANIFEST=${CMAKE_BINARY_DIR}/layers.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
  DEPENDS ${layer_sources} ${CMAKE_BINARY_DIR}/layers.txt ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking that every include points down the layers"
  VERBATIM)
add_custom_target(sonoquill_layer_check ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
foreach(folder ${SONOQUILL_LAYERS})
  if(TARGET sonoquill_${folder})
    add_dependencies(sonoquill_${folder} sonoquill_layer_check)
  endif()
endforeach()
add_dependencies(sonoquill-render sonoquill_layer_check)
