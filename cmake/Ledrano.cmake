# The sources of a subsystem folder without those of its schema/ and app/
# folders. Only the path below the folder is looked at, so the checkout itself
# may live anywhere (a clone in a folder named "app" included).
function(ledrano_library_sources out_var folder)
  set(kept "")
  foreach(src IN LISTS ARGN)
    file(RELATIVE_PATH rel "${folder}" "${src}")
    if(NOT rel MATCHES "(^|/)(schema|app)/")
      list(APPEND kept "${src}")
    endif()
  endforeach()
  set(${out_var} "${kept}" PARENT_SCOPE)
endfunction()

# One static library per subsystem folder; every .cpp below the folder belongs to it.
# Later libraries link the earlier ones, so a subsystem sees what it builds on.
function(ledrano_subsystem_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  ledrano_library_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}" ${sources})
  # A folder that holds only its tables so far has no library yet.
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_link_libraries(${name} PUBLIC ${LEDRANO_LIBRARIES} ${ARG_LIBS})
  set(LEDRANO_LIBRARIES ${LEDRANO_LIBRARIES} ${name} PARENT_SCOPE)
endfunction()

# Every tests/<folder>/tst_*.cpp is one test executable, registered with ctest.
function(ledrano_tests_in_folder folder)
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
  file(GLOB helpers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp")
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    set(target ${folder}_${base})
    add_executable(${target} ${src} ${helpers})
    target_link_libraries(${target} PRIVATE ledrano_testsupport ${LEDRANO_LIBRARIES} Qt6::Test)
    add_test(NAME ${folder}.${base} COMMAND ${target})
    set_tests_properties(${folder}.${base} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LEDRANO_TEST_NAME=${folder}_${base}"
      TIMEOUT 600)
  endforeach()
endfunction()
