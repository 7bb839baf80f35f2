cmake_minimum_required(VERSION 3.16)

# Builds each probe of one library in turn: with KD_BUILDS each must build, otherwise each must
# fail because the link's header is not found (any other failure says nothing about the wall).
#   cmake -DKD_BUILD_DIR=<build> -DKD_PROBES=<target;...> -DKD_BUILDS=ON|OFF -P linkwall.cmake
foreach(_probe IN LISTS KD_PROBES)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${KD_BUILD_DIR} --target ${_probe}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(KD_BUILDS)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "${_probe} should build and did not:\n${_out}")
    endif()
  elseif(_rc EQUAL 0)
    message(FATAL_ERROR "${_probe} reached a link's header and built")
  elseif(NOT _out MATCHES "rs232thread\\.h'?:? (No such file|file not found)")
    message(FATAL_ERROR "${_probe} failed for another reason than the wall:\n${_out}")
  else()
    message(STATUS "${_probe}: the link's header is out of reach")
  endif()
endforeach()
