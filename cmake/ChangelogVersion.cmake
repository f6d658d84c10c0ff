# The program's version and release date come from the first entry of
# debian/changelog, the one place where a release is recorded:
#   narabio (3.1.0-1) unstable; urgency=medium
#   ...
#    -- Name <address>  Mon, 21 Dec 2026 02:52:50 +0000
# NARABIO_VERSION is the upstream part (3.1.0), NARABIO_RELEASE_DATE the date
# of the entry as YYYY-MM-DD.
set(narabio_changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${narabio_changelog})
file(STRINGS ${narabio_changelog} narabio_changelog_head LIMIT_COUNT 1 ENCODING UTF-8)
if(NOT narabio_changelog_head MATCHES "^narabio \\(([0-9]+\\.[0-9]+\\.[0-9]+)(-[^)]+)?\\) ")
  message(FATAL_ERROR "debian/changelog: the first line gives no version: ${narabio_changelog_head}")
endif()
set(NARABIO_VERSION ${CMAKE_MATCH_1})

file(STRINGS ${narabio_changelog} narabio_changelog_trailer REGEX "^ -- " LIMIT_COUNT 1
     ENCODING UTF-8)
if(NOT narabio_changelog_trailer MATCHES
   ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "debian/changelog: the first entry has no date: ${narabio_changelog_trailer}")
endif()
set(narabio_day ${CMAKE_MATCH_1})
set(narabio_month_name ${CMAKE_MATCH_2})
set(narabio_year ${CMAKE_MATCH_3})
set(narabio_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND narabio_months ${narabio_month_name} narabio_month)
if(narabio_month LESS 0)
  message(FATAL_ERROR "debian/changelog: no month ${narabio_month_name}")
endif()
math(EXPR narabio_month "${narabio_month} + 1")
if(narabio_month LESS 10)
  set(narabio_month 0${narabio_month})
endif()
if(narabio_day LESS 10)
  set(narabio_day 0${narabio_day})
endif()
set(NARABIO_RELEASE_DATE ${narabio_year}-${narabio_month}-${narabio_day})
