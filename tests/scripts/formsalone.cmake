cmake_minimum_required(VERSION 3.16)

# A one-file change to a page rebuilds that file and links: no form header of the build may be an
# output of a target's automatic moc and uic step, which runs on any change to the target's
# sources and would rebuild every object that includes one of its form headers (kd_forms makes
# them one command each instead).
#   cmake -DKD_BUILD_DIR=<build> -P formsalone.cmake
if(NOT EXISTS "${KD_BUILD_DIR}/build.ninja")
  message(FATAL_ERROR "${KD_BUILD_DIR} is not a Ninja build folder")
endif()
file(STRINGS "${KD_BUILD_DIR}/build.ninja" _lines REGEX "^build [^:]*_autogen/include/ui_[^ :]*\\.h")
set(_found "")
foreach(_line IN LISTS _lines)
  string(REGEX MATCHALL "[^ ]*_autogen/include/ui_[^ :]*\\.h" _headers "${_line}")
  list(APPEND _found ${_headers})
endforeach()
list(REMOVE_DUPLICATES _found)
if(_found)
  list(JOIN _found "\n  " _text)
  message(FATAL_ERROR "Form headers made by a target's automatic step:\n  ${_text}")
endif()
file(STRINGS "${KD_BUILD_DIR}/build.ninja" _forms REGEX "^build [^:]*/ui_[^ :]*\\.h")
list(LENGTH _forms _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "No form header is made in ${KD_BUILD_DIR}")
endif()
message(STATUS "${_count} form headers, each made from its own form")
