# Included by CMakeLists.txt in the Windows build: the application icon, each program's version
# information, the portable zip and the installer (NSIS), built with everything else; the
# installer is tested by installing it under Wine.

# The application icon, made from the SVG at build time: 16 to 256 pixels in one .ico.
find_program(QUORVEL_RSVG rsvg-convert REQUIRED)
find_program(QUORVEL_MAGICK convert REQUIRED)
set(QUORVEL_ICO ${CMAKE_BINARY_DIR}/quorvel.ico)
set(QUORVEL_ICON_COMMANDS "")
set(QUORVEL_ICON_PNGS "")
foreach(size 16 24 32 48 256)
  list(APPEND QUORVEL_ICON_COMMANDS COMMAND ${QUORVEL_RSVG} -w ${size} -h ${size}
       ${CMAKE_SOURCE_DIR}/packaging/quorvel.svg -o icon-${size}.png)
  list(APPEND QUORVEL_ICON_PNGS icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${QUORVEL_ICO} ${QUORVEL_ICON_COMMANDS}
  COMMAND ${QUORVEL_MAGICK} ${QUORVEL_ICON_PNGS} ${QUORVEL_ICO}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/quorvel.svg
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "The application icon")
add_custom_target(quorvel_icon DEPENDS ${QUORVEL_ICO})
# Version information for each program, from the one version (the programs in app/ compile
# these and depend on quorvel_icon).
set(QUORVEL_FILE_NAME quorvel.exe)
set(QUORVEL_FILE_DESCRIPTION "Quorvel: ZT-2 log channels and conversion")
configure_file(packaging/windows/version.rc.in ${CMAKE_BINARY_DIR}/quorvel-version.rc @ONLY)
set(QUORVEL_FILE_NAME quorvel-convert.exe)
set(QUORVEL_FILE_DESCRIPTION "Quorvel command-line converter")
configure_file(packaging/windows/version.rc.in ${CMAKE_BINARY_DIR}/quorvel-convert-version.rc @ONLY)

# The portable zip and the installer (make package-windows).
configure_file(packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
set(QUORVEL_PORTABLE quorvel-${PROJECT_VERSION}-windows)
set(QUORVEL_ZIP ${CMAKE_BINARY_DIR}/${QUORVEL_PORTABLE}.zip)
set(QUORVEL_SETUP ${CMAKE_BINARY_DIR}/quorvel-${PROJECT_VERSION}-setup.exe)
set(QUORVEL_SHIPPED $<TARGET_FILE:quorvel> $<TARGET_FILE:quorvel-convert>
    ${CMAKE_SOURCE_DIR}/examples/track_day.csv ${CMAKE_BINARY_DIR}/README.txt
    ${CMAKE_SOURCE_DIR}/LICENSE)
add_custom_command(OUTPUT ${QUORVEL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUORVEL_PORTABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL_PORTABLE}
  COMMAND ${CMAKE_COMMAND} -E copy ${QUORVEL_SHIPPED} ${QUORVEL_PORTABLE}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${QUORVEL_ZIP} --format=zip ${QUORVEL_PORTABLE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUORVEL_PORTABLE}
  DEPENDS quorvel quorvel-convert ${CMAKE_BINARY_DIR}/README.txt
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "The portable zip")
find_program(QUORVEL_MAKENSIS makensis REQUIRED)
add_custom_command(OUTPUT ${QUORVEL_SETUP}
  COMMAND ${QUORVEL_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DBUILD=${CMAKE_BINARY_DIR}
    -DSOURCE=${CMAKE_SOURCE_DIR} -DOUTFILE=${QUORVEL_SETUP}
    ${CMAKE_SOURCE_DIR}/packaging/windows/quorvel.nsi
  DEPENDS quorvel quorvel-convert ${CMAKE_BINARY_DIR}/README.txt ${QUORVEL_ICO}
    ${CMAKE_SOURCE_DIR}/packaging/windows/quorvel.nsi ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "The installer")
add_custom_target(windows_packages ALL DEPENDS ${QUORVEL_ZIP} ${QUORVEL_SETUP})

find_program(QUORVEL_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
add_test(NAME icon_and_version_resources
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/resources_test.sh ${QUORVEL_OBJDUMP}
    ${PROJECT_VERSION} $<TARGET_FILE:quorvel> $<TARGET_FILE:quorvel-convert> ${QUORVEL_SETUP})
add_test(NAME installer
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/installer_test.sh ${QUORVEL_SETUP}
    ${CMAKE_SOURCE_DIR}/tests/data)
set_tests_properties(installer PROPERTIES TIMEOUT 600)
# What is shipped links nothing but system DLLs.
add_test(NAME system_dlls_only
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/imports_test.sh ${QUORVEL_OBJDUMP}
    $<TARGET_FILE:quorvel> $<TARGET_FILE:quorvel-convert>)
