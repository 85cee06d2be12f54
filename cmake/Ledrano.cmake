# Qt and standard headers nearly every unit reads, parsed once per target
# instead of once per unit (C++ units only). Tests share one: they differ only
# in Qt module defines the headers do not look at.
set(LEDRANO_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash> <QtCore/QMap>
  <QtCore/QSet> <QtCore/QVariant> <QtCore/QByteArray> <QtCore/QDate> <QtCore/QDateTime>
  <QtCore/QObject> <QtCore/QPointer> <QtCore/QTimer> <QtCore/QFile> <QtCore/QDir>
  <QtCore/QRegularExpression>
  <QtGui/QKeyEvent> <QtGui/QPainter> <QtGui/QImage>
  <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
  <QtWidgets/QComboBox> <QtWidgets/QPushButton> <QtWidgets/QBoxLayout>
  <QtWidgets/QGridLayout> <QtWidgets/QHeaderView> <QtWidgets/QApplication>
  <memory> <vector> <string> <functional> <optional>)

function(ledrano_precompile target)
  if(LEDRANO_NO_PCH)
    return()
  endif()
  foreach(h IN LISTS LEDRANO_PCH_HEADERS)
    list(APPEND hs "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${hs})
endfunction()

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

# One static library per subsystem folder; every .cpp below the folder belongs to it,
# save those whose path below the folder matches EXCLUDE (built apart, as a module).
# Later libraries link the earlier ones, so a subsystem sees what it builds on.
function(ledrano_subsystem_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  ledrano_library_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}" ${sources})
  if(ARG_EXCLUDE)
    set(kept "")
    foreach(src IN LISTS sources)
      file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${src}")
      if(NOT rel MATCHES "${ARG_EXCLUDE}")
        list(APPEND kept "${src}")
      endif()
    endforeach()
    set(sources "${kept}")
  endif()
  # A folder that holds only its tables so far has no library yet.
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_link_libraries(${name} PUBLIC ${LEDRANO_LIBRARIES} ${ARG_LIBS})
  ledrano_precompile(${name})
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
    if(NOT LEDRANO_NO_PCH)
      target_precompile_headers(${target} REUSE_FROM ledrano_testsupport)
      # A test includes its own moc output, so this file is empty: loading the
      # 200 MB header for it cost 2 s a test.
      set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
                                  TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    get_property(extra GLOBAL PROPERTY LEDRANO_TEST_LIBS_${target})
    if(extra)
      target_link_libraries(${target} PRIVATE ${extra})
    endif()
    add_test(NAME ${folder}.${base} COMMAND ${target})
    set_tests_properties(${folder}.${base} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LEDRANO_TEST_NAME=${folder}_${base}"
      TIMEOUT 600)
  endforeach()
endfunction()

# A test executable that uses a module's classes directly links it as well.
function(ledrano_test_links test_target)
  set_property(GLOBAL APPEND PROPERTY LEDRANO_TEST_LIBS_${test_target} ${ARGN})
endfunction()

# Modules are shared libraries the program opens on first use (see
# ledrano_module). An executable finds them through a run path relative to its
# own folder, so the build tree may move and nothing absolute is compiled in.
function(ledrano_module name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/modules")
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  ledrano_precompile(${name})
  # Everything it needs of the program comes in through its entry point; in
  # the fuzz build the sanitizers' runtime comes from the executable.
  if(NOT LEDRANO_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY LEDRANO_MODULES ${name})
endfunction()

function(ledrano_finds_modules target)
  get_property(modules GLOBAL PROPERTY LEDRANO_MODULES)
  if(NOT modules)
    return()
  endif()
  get_target_property(dir ${target} BINARY_DIR)
  file(RELATIVE_PATH rel "${dir}" "${CMAKE_BINARY_DIR}/modules")
  set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH "\$ORIGIN/${rel}")
  add_dependencies(${target} ${modules})
endfunction()

# Every executable of the build finds the modules: applied once the whole tree
# has been read, so the program, the gallery, tests and benchmarks all get it.
function(ledrano_executables_find_modules)
  set(dirs "${CMAKE_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        ledrano_finds_modules(${t})
      endif()
    endforeach()
  endwhile()
endfunction()
# (Not in script mode, where the build's own rules are checked without a tree.)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL ledrano_executables_find_modules)
endif()
