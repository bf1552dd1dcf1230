# Installing Lumora as a Linux desktop program, and packing it as a .deb.
#
#   <prefix>/lib/lumora/          the player, DEZUV.dll, site/ and plugins/ (its program folder)
#   <prefix>/bin/lumora           a launcher that starts the player from there
#   <prefix>/bin/lumora-catalogue the catalogue tool, with its helper lumora-stream-probe in lib/lumora/
#   <prefix>/share/applications, icons/hicolor, metainfo: the desktop entry, icon and AppStream data
#
# Included at the end of the root CMakeLists.txt, after every target exists.
set(LUMORA_RELEASE_DATE "2026-12-17" CACHE STRING "Date of this release, for the AppStream data")
set(LUMORA_LINUX_DIR ${PROJECT_SOURCE_DIR}/data/linux)

if(TARGET lumora)
  install(TARGETS lumora RUNTIME DESTINATION ${LUMORA_PROGRAM_DIR})
  # The web engine's and the media player's libraries, which the player loads after its window shows.
  install(TARGETS lumora_web lumora_mpv LIBRARY DESTINATION ${LUMORA_PROGRAM_DIR}/plugins)
  install(FILES ${PROJECT_SOURCE_DIR}/data/DEZUV.dll DESTINATION ${LUMORA_PROGRAM_DIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/site/ DESTINATION ${LUMORA_PROGRAM_DIR}/site)
  install(PROGRAMS ${LUMORA_LINUX_DIR}/lumora.sh DESTINATION bin RENAME lumora)
  install(FILES ${LUMORA_LINUX_DIR}/${LUMORA_APP_ID}.desktop DESTINATION share/applications)
  foreach(size 16 48 256)
    install(FILES ${LUMORA_LINUX_DIR}/${LUMORA_APP_ID}-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${LUMORA_APP_ID}.png)
  endforeach()
  install(FILES ${LUMORA_LINUX_DIR}/${LUMORA_APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)
  configure_file(${LUMORA_LINUX_DIR}/${LUMORA_APP_ID}.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/${LUMORA_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${LUMORA_APP_ID}.metainfo.xml DESTINATION share/metainfo)
endif()
install(TARGETS lumora-catalogue RUNTIME DESTINATION bin)
# The pinyin initials of the title search are derived from an MIT-licensed dictionary: its notice.
if(EXISTS "${LUMORA_PINYIN_NOTICE}")
  install(FILES ${LUMORA_PINYIN_NOTICE} DESTINATION share/doc/lumora RENAME copyright-pinyin-initials)
endif()
install(TARGETS lumora-stream-probe RUNTIME DESTINATION ${LUMORA_PROGRAM_DIR})  # found there by lumora-catalogue

# The .deb: `cpack -G DEB` in the build folder (scripts/test.sh does).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumora")
set(CPACK_PACKAGE_CONTACT "Lumora developers <${LUMORA_SUPPORT_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "internet TV player with a channel list")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Lumora shows thirteen categories of internet TV channels, radio stations, pages and small games, "
       "and plays or opens them in one window. lumora-catalogue makes its channel list from M3U playlists "
       "and checks which channels are alive.")
# The same prefix the programs know as theirs (cmake/Settings.cmake).
set(CPACK_PACKAGING_INSTALL_PREFIX ${LUMORA_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The libraries the programs link to are found by dpkg-shlibdeps (Qt and its web engine with its
# helper process, libmpv, libcurl, xcb, the C++ runtime); named here is what they load without
# linking: libcurl (the player opens it at its first download), Qt's X11 platform plugin, OpenGL drivers, the Chinese font, the desktop's opener
# for mail and web links, Qt's own translations (its dialogs' buttons and menus in Chinese), and
# the trusted authorities https streams are verified against (GnuTLS does not depend on them,
# libcurl only recommends them; without them no https channel plays).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4, qt6-qpa-plugins, libgl1-mesa-dri, libegl-mesa0, libglx-mesa0, fontconfig, fonts-wqy-microhei, xdg-utils, ca-certificates, qt6-translations-l10n")
include(CPack)
