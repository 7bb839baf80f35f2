cmake_minimum_required(VERSION 3.16)

# Configures and builds a small tree of its own from nothing, with the given generator and
# compiler: the fixtures of the checks that read what the compiler read.
#   cmake -DKD_TREE=<source> -DKD_TREE_BUILD=<build> -DKD_GENERATOR=<generator> -DKD_CXX=<compiler>
#         -P buildtree.cmake
file(REMOVE_RECURSE "${KD_TREE_BUILD}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${KD_TREE}" -B "${KD_TREE_BUILD}" -G "${KD_GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${KD_CXX}"
                RESULT_VARIABLE _rc)
if(_rc EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${KD_TREE_BUILD}" RESULT_VARIABLE _rc)
endif()
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${KD_TREE} did not build")
endif()
