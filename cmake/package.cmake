# Installing into the desktop's menus, and the Debian package.
#
# Every install gets the desktop entry and its icon, so that a desktop lists
# the tutor and opens it in a terminal. A build configured with MORVANE_DEB=ON
# (`make deb`: build-deb/, prefix /usr, Release) lays its install out as a
# Debian binary package wants it: the manual page and the changelog
# compressed, the copyright and the changelog in /usr/share/doc/morvane. Its
# `cpack` makes morvane_<version>_<arch>.deb; the package's version is the
# project's version, the one that `morvane --version` prints.

option(MORVANE_DEB "Lay out the install as the Debian package wants it (make deb)" OFF)
set(MORVANE_MAINTAINER "Morvane developers <morvane@users.noreply.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(MORVANE_PACKAGING_DIR "${CMAKE_CURRENT_SOURCE_DIR}/packaging")

install(FILES "${MORVANE_PACKAGING_DIR}/morvane.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${MORVANE_PACKAGING_DIR}/morvane.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

if(MORVANE_DEB)
  # The version is written by hand in two more places, the newest changelog
  # entry and the manual page's header; a package that disagrees with the
  # program about its own version is not made.
  file(STRINGS "${MORVANE_PACKAGING_DIR}/changelog" changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^morvane \\(([^)]+)\\) ")
    message(FATAL_ERROR "packaging/changelog does not begin with a Debian changelog entry for morvane")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog's newest entry is for ${CMAKE_MATCH_1}; "
                        "add an entry for version ${PROJECT_VERSION} at its top")
  endif()
  file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/doc/morvane.1" manual_head REGEX "^\\.TH " LIMIT_COUNT 1)
  if(NOT manual_head MATCHES "\"morvane ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "doc/morvane.1 is not for morvane ${PROJECT_VERSION}: ${manual_head}")
  endif()

  # Whatever the umask of the person who builds it.
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/morvane")
  install(FILES "${MORVANE_PACKAGING_DIR}/copyright" DESTINATION "${doc_dir}")
  # A package whose version has no Debian revision is a native one: its
  # changelog is changelog.gz (for a package of someone else's program it
  # would be changelog.Debian.gz).
  install(FILES "${MORVANE_PACKAGING_DIR}/changelog" DESTINATION "${doc_dir}")
  # Compressed where they were installed (the manual page by the rule
  # above): -9 as Debian asks, -n so that the archive holds no name and no
  # time stamp and two builds of one source give the same package.
  install(CODE "
    foreach(file \"${CMAKE_INSTALL_MANDIR}/man1/morvane.1\" \"${doc_dir}/changelog\")
      set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\")
      execute_process(COMMAND gzip -9nf \"\${path}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"cannot compress \${path}\")
      endif()
    endforeach()
  ")
  # Stripped as dh_strip does it: besides the symbols (CPACK_STRIP_FILES),
  # the compiler's notes that no one reads.
  install(CODE "
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/morvane\"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"cannot strip the program\")
    endif()
  ")
  # The sample text and the course are read by the tutor, not by people:
  # lintian takes *.txt for documentation.
  install(FILES "${MORVANE_PACKAGING_DIR}/lintian-overrides"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME morvane)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Morvane developers")
set(CPACK_PACKAGE_CONTACT "${MORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch-typing tutor for the text terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Morvane teaches touch typing in a terminal of 80 x 25 or larger. While you
type a sample line, an on-screen keyboard lights the key to strike next and a
bar blinks for the finger that strikes it; every key is echoed, wrong ones in
reverse video, and each line is scored in keys per minute, accuracy and words
per minute.

It offers a course that remembers where you are from one run to the next, a
drill of the letters you choose, sentence practice on random lines of a sample
text, and text practice page by page, with keyboard layouts for several
national and alternative keyboards.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed from the libraries the program is linked with; the
# XKB data that libxkbcommon compiles the layouts from is no library, libpq
# and the XKB registry are loaded when first needed (so dpkg-shlibdeps does
# not see them) and are named here, and the speech libraries are loaded
# only when the tutor speaks, so they are recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xkb-data, libpq5, libxkbregistry0")
# The drill's real words and its letter model come from the system's word
# lists for the layouts' languages where they are installed; the speech
# libraries are loaded when the tutor speaks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wbritish, wamerican, wngerman, wfrench, libspeechd2, libespeak-ng1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "speech-dispatcher")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
include(CPack)
