# Which sources a subsystem library takes, for checkouts at any path: only the
# part below the subsystem folder decides, so a clone in a folder named "app"
# (or "schema") still builds every library whole.
include("${LEDRANO_CMAKE_DIR}/Ledrano.cmake")

function(expect_kept folder expected)
  ledrano_library_sources(kept "${folder}" ${ARGN})
  if(NOT "${kept}" STREQUAL "${expected}")
    message(FATAL_ERROR "sources of ${folder}:\n  kept     ${kept}\n  expected ${expected}")
  endif()
endfunction()

foreach(root IN ITEMS /home/dev/ledrano /home/dev/app /srv/schema/app /app)
  set(core "${root}/core")
  expect_kept("${core}"
    "${core}/kernel/Money.cpp;${core}/ui/Panels.h;${core}/apps/x.cpp;${core}/kernel/schemas.cpp"
    "${core}/kernel/Money.cpp" "${core}/ui/Panels.h" "${core}/app/main.cpp" "${core}/schema/tool.cpp"
    "${core}/apps/x.cpp" "${core}/kernel/schemas.cpp" "${core}/db/app/inner.cpp")
endforeach()
