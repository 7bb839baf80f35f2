# kd_forms(<target>): the target's .ui forms made into headers by a command of their own each.
# Under Ninja, AUTOUIC names every form header of a target as an output of the target's one
# automatic step, which runs again whenever any source of the target changes; every object that
# includes a form header was then rebuilt with it (touching one page rebuilt every form of its
# library). A header made from its own form alone changes only with that form.
function(kd_forms target)
  get_target_property(_sources ${target} SOURCES)
  set(_forms "")
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "\\.ui$")
      list(APPEND _forms ${_source})
    endif()
  endforeach()
  qt5_wrap_ui(_headers ${_forms})
  target_sources(${target} PRIVATE ${_headers})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  set_target_properties(${target} PROPERTIES AUTOUIC OFF)
endfunction()
