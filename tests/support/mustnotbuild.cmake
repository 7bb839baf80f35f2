cmake_minimum_required(VERSION 3.16)

# Builds one target of the build folder that must not build, and passes only when the build
# fails and its output matches every expression given: the compiler refused it for the reason
# the test is about, not for any other.
#   cmake -DKD_BUILD_DIR=<build> -DKD_TARGET=<target> "-DKD_EXPECT=<regex;...>" -P mustnotbuild.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${KD_BUILD_DIR} --target ${KD_TARGET}
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(_rc EQUAL 0)
  message(FATAL_ERROR "${KD_TARGET} built")
endif()
foreach(_expected IN LISTS KD_EXPECT)
  if(NOT _out MATCHES "${_expected}")
    message(FATAL_ERROR "${KD_TARGET} failed, but its output lacks \"${_expected}\":\n${_out}")
  endif()
endforeach()
message(STATUS "${KD_TARGET} was refused as it should be")
