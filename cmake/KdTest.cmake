# kd_add_qtest(NAME <name> SOURCES <files...> LIBS <libs...> [ENV <VAR=VALUE...>] [LOCALES <locales...>]
#              [TIMEOUT <seconds>] [LABELS <labels...>] [FUNCTIONS <test functions...>])
# Builds one Qt Test executable and registers it with CTest, headless, with a home and XDG
# folders of its own so that nothing it does reaches the user's real home.
# With LOCALES the same executable is registered once more for each locale (LC_ALL).
# With FUNCTIONS it is registered once per test function (<name>_<function>), each with a home of
# its own, so that the long ones run side by side.
function(kd_test_home_env name out)
  set(_home ${CMAKE_BINARY_DIR}/test-homes/${name})
  foreach(d home config data cache runtime)
    file(MAKE_DIRECTORY ${_home}/${d})
  endforeach()
  file(CHMOD ${_home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(${out} "HOME=${_home}/home" "XDG_CONFIG_HOME=${_home}/config" "XDG_DATA_HOME=${_home}/data"
      "XDG_CACHE_HOME=${_home}/cache" "XDG_RUNTIME_DIR=${_home}/runtime" PARENT_SCOPE)
endfunction()

function(kd_add_qtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LOCALES;LABELS;FUNCTIONS" ${ARGN})
  # ownhome.cpp: started by hand, outside CTest, the test takes its own folders all the same.
  add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/ownhome.cpp)
  target_link_libraries(${T_NAME} PRIVATE Qt5::Test ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE KD_TEST_HOMES="${CMAKE_BINARY_DIR}/test-homes/"
                             KD_TEST_HOME_ROOT="${CMAKE_BINARY_DIR}/test-homes/${T_NAME}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  kd_test_home_env(${T_NAME} _home)
  set(_env "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8" ${_home} ${T_ENV})
  if(KD_TSAN)
    # Any report fails the test (the sanitizer's exit code); the few reports that are Qt's own
    # and cannot be made visible are suppressed by name.
    list(APPEND _env "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:ignore_noninstrumented_modules=1:second_deadlock_stack=1")
  endif()
  if(T_FUNCTIONS)
    foreach(fn ${T_FUNCTIONS})
      kd_test_home_env(${T_NAME}_${fn} _fnhome)
      add_test(NAME ${T_NAME}_${fn} COMMAND ${T_NAME} ${fn})
      set_tests_properties(${T_NAME}_${fn} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${_fnhome};${T_ENV}" TIMEOUT ${T_TIMEOUT})
      if(T_LABELS)
        set_tests_properties(${T_NAME}_${fn} PROPERTIES LABELS "${T_LABELS}")
      endif()
    endforeach()
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT ${T_TIMEOUT})
    if(T_LABELS)
      set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
  endif()
  # The thread-sanitizer build makes only the tests labelled tsan.
  if("tsan" IN_LIST T_LABELS)
    if(NOT TARGET kd_tsan_tests)
      add_custom_target(kd_tsan_tests)
    endif()
    add_dependencies(kd_tsan_tests ${T_NAME})
    if(KD_TSAN)
      # Makes the uninstrumented Qt's locks and event queue visible to the sanitizer.
      target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/tsanqt.cpp)
      target_link_libraries(${T_NAME} PRIVATE ${CMAKE_DL_LIBS})
    endif()
  endif()
  foreach(loc ${T_LOCALES})
    string(REPLACE "." "_" _suffix ${loc})
    kd_test_home_env(${T_NAME}_${_suffix} _lochome)
    add_test(NAME ${T_NAME}_${_suffix} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}_${_suffix} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=${loc};LANG=${loc};${_lochome};${T_ENV}" TIMEOUT ${T_TIMEOUT})
  endforeach()
endfunction()
