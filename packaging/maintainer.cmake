# quorbix_default_maintainer(out): the package's maintainer as Debian's own tools find it when
# none is given, from DEBFULLNAME and DEBEMAIL, else NAME and EMAIL (the address may hold the
# whole "Name <address>"), as "Name <address>"; without a name and an address, the project's
# own placeholder under the reserved domain .invalid.
set(QUORBIX_MAINTAINER_FALLBACK "Quorbix developers <maintainers@quorbix.invalid>")

function(quorbix_default_maintainer out)
  set(name "$ENV{DEBFULLNAME}")
  if(name STREQUAL "")
    set(name "$ENV{NAME}")
  endif()
  set(mail "$ENV{DEBEMAIL}")
  if(mail STREQUAL "")
    set(mail "$ENV{EMAIL}")
  endif()
  if(mail MATCHES "^(.*[^ ]) *<(.+)>$")
    if(name STREQUAL "")
      set(name "${CMAKE_MATCH_1}")
    endif()
    set(mail "${CMAKE_MATCH_2}")
  endif()
  if(name STREQUAL "" OR mail STREQUAL "")
    set(${out} "${QUORBIX_MAINTAINER_FALLBACK}" PARENT_SCOPE)
  else()
    set(${out} "${name} <${mail}>" PARENT_SCOPE)
  endif()
endfunction()
