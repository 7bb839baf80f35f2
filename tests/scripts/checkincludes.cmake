cmake_minimum_required(VERSION 3.16)

# Includes run one way: a folder includes headers of its own and of folders on a lower floor,
# never of a folder on its own floor or above. Run as
#   cmake -DKD_SOURCE_DIR=<top> -P tests/scripts/checkincludes.cmake
# and it fails naming every include that runs back up. A folder nested in a listed one is a floor
# of its own; its files are not the outer folder's. The wall between the pages and the links is
# proven from what the compiler read instead (linkwallread.py): no spelling of a path gets past it.

# The floors, lowest first: "folder:floor". A product folder missing here fails the check too, so a
# new folder is placed on purpose.
set(KD_FLOORS
  dfuservice:0 hostlookup:0 launchers:0 hotplug:0 signatures:0 resources:0 tools/regsim:0
  device:1 tools/dfuwriter:1 tools/kdsettings:1
  links:2 mail:2 widgets:2
  pagekit:3
  receipts:4 reports:4 service:4 fnpagekit:4
  registration:5
  fnpages:6
  shell:7 fnwizard:7
)
# Not product code: tests and benchmarks may reach any floor; the rest holds no sources.
set(KD_NOT_PRODUCT tests bench cmake scripts build)

if(NOT KD_SOURCE_DIR)
  message(FATAL_ERROR "KD_SOURCE_DIR is not set")
endif()

set(_folders "")
foreach(_entry IN LISTS KD_FLOORS)
  string(REPLACE ":" ";" _pair "${_entry}")
  list(GET _pair 0 _folder)
  list(GET _pair 1 _floor)
  list(APPEND _folders "${_folder}")
  set(_floor_of_${_folder} ${_floor})
endforeach()
# Longest first, so that a file is given to the innermost listed folder.
list(SORT _folders COMPARE STRING ORDER DESCENDING)

# Every source and header of the tree, given to its folder.
file(GLOB_RECURSE _files RELATIVE "${KD_SOURCE_DIR}" LIST_DIRECTORIES false
     "${KD_SOURCE_DIR}/*.h" "${KD_SOURCE_DIR}/*.cpp" "${KD_SOURCE_DIR}/*.c")
set(_problems "")
set(_sources "")
foreach(_file IN LISTS _files)
  string(REGEX MATCH "^[^/]+" _top "${_file}")
  if(_top IN_LIST KD_NOT_PRODUCT OR _top MATCHES "^build" OR _top MATCHES "^\\.")
    continue()
  endif()
  set(_owner "")
  foreach(_folder IN LISTS _folders)
    string(FIND "${_file}" "${_folder}/" _at)
    if(_at EQUAL 0)
      set(_owner "${_folder}")
      break()
    endif()
  endforeach()
  if(_owner STREQUAL "")
    list(APPEND _problems "${_file}: its folder has no floor in the list")
    continue()
  endif()
  set(_owner_of_${_file} "${_owner}")
  list(APPEND _sources "${_file}")
  get_filename_component(_name "${_file}" NAME)
  string(MAKE_C_IDENTIFIER "${_name}" _key)
  list(APPEND _holders_${_key} "${_owner}")
endforeach()

foreach(_file IN LISTS _sources)
  set(_owner "${_owner_of_${_file}}")
  set(_floor "${_floor_of_${_owner}}")
  file(STRINGS "${KD_SOURCE_DIR}/${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _included "${_line}")
    get_filename_component(_name "${_included}" NAME)
    string(MAKE_C_IDENTIFIER "${_name}" _key)
    # A header of no folder here (Qt's, a generated form or configuration) says nothing.
    if(NOT DEFINED _holders_${_key})
      continue()
    endif()
    set(_holders ${_holders_${_key}})
    if("${_owner}" IN_LIST _holders)
      continue()
    endif()
    set(_below FALSE)
    foreach(_holder IN LISTS _holders)
      if(_floor_of_${_holder} LESS _floor)
        set(_below TRUE)
      endif()
    endforeach()
    if(NOT _below)
      list(JOIN _holders ", " _where)
      list(APPEND _problems "${_file} (${_owner}, floor ${_floor}) includes ${_included} of ${_where}")
    endif()
  endforeach()
endforeach()

if(_problems)
  list(JOIN _problems "\n  " _text)
  message(FATAL_ERROR "Includes that run back up or sideways:\n  ${_text}")
endif()
list(LENGTH _sources _count)
message(STATUS "${_count} files: every include reaches its own folder or one below")
