# SPDX-License-Identifier: GPL-3.0-or-later
# install_made.cmake -- the files an install makes for the prefix it goes
# to, run by cmake --install and by cpack after the install(CODE) before it
# set the FIZZPOP_* variables: the manual page with that prefix's paths
# written in and the changelog, both gzipped as Debian keeps them, and the
# machine-readable copyright; and the program loses the compiler's notes
# that no one reads (its .comment), as Debian's own packages do.
cmake_policy(SET CMP0007 NEW)  # blank lines stay in the lists below

set(FIZZPOP_DATA_PATH "${CMAKE_INSTALL_PREFIX}/${FIZZPOP_DATADIR}")
set(FIZZPOP_DOC_PATH "${CMAKE_INSTALL_PREFIX}/${FIZZPOP_DOCDIR}")
# A folder of its own for each place installed to, since installs (the
# tests', cpack's) may run at the same time; gone when the files are in.
string(SHA1 place "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(work "${FIZZPOP_WORK_DIR}/${place}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

# gzip -9n: the best packing, and no name or time stamp inside, so the same
# file always packs the same.
function(fizzpop_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot gzip ${file}")
  endif()
endfunction()

configure_file("${FIZZPOP_MAN_PAGE}" "${work}/fizzpop.6" @ONLY)
fizzpop_gzip("${work}/fizzpop.6")

# The changelog in Debian's form, from NEWS: each "Fizzpop VERSION, DATE"
# line begins an entry, the indented lines under it are its items.
file(STRINGS "${FIZZPOP_SOURCE_DIR}/NEWS" news ENCODING UTF-8)
set(changelog "")
set(trailer "")
foreach(line IN LISTS news)
  if(line MATCHES "^Fizzpop ([0-9.]+), ([0-9-]+)$")
    set(version "${CMAKE_MATCH_1}")
    execute_process(COMMAND date -R -u -d "${CMAKE_MATCH_2} 12:00"
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "NEWS: ${CMAKE_MATCH_2} is no date")
    endif()
    string(APPEND changelog "${trailer}fizzpop (${version}) unstable; urgency=medium\n")
    set(trailer "\n -- ${FIZZPOP_MAINTAINER}  ${date}\n\n")
  elseif(line MATCHES "^  ")
    string(APPEND changelog "\n${line}")
  endif()
endforeach()
string(REGEX REPLACE "\n\n+" "\n\n" changelog "${changelog}\n${trailer}")
string(REGEX REPLACE "\n+$" "\n" changelog "${changelog}")
file(WRITE "${work}/changelog" "${changelog}")
fizzpop_gzip("${work}/changelog")

# The copyright, with the full text of CC BY-SA 4.0, which Debian does not
# keep in /usr/share/common-licenses (a blank line is " .").
configure_file("${FIZZPOP_SOURCE_DIR}/dist/copyright.in" "${work}/copyright" @ONLY)
file(STRINGS "${FIZZPOP_SOURCE_DIR}/COPYING.CC-BY-SA-4.0" legal ENCODING UTF-8)
foreach(line IN LISTS legal)
  if(line STREQUAL "")
    file(APPEND "${work}/copyright" " .\n")
  else()
    file(APPEND "${work}/copyright" " ${line}\n")
  endif()
endforeach()

set(game "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${FIZZPOP_GAME}")
if(FIZZPOP_OBJCOPY AND EXISTS "${game}")
  execute_process(COMMAND "${FIZZPOP_OBJCOPY}" --remove-section=.comment --remove-section=.note "${game}")
endif()

file(INSTALL "${work}/fizzpop.6.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${FIZZPOP_MANDIR}/man6")
file(INSTALL "${work}/changelog.gz" "${work}/copyright" DESTINATION "${FIZZPOP_DOC_PATH}")
file(REMOVE_RECURSE "${work}")
