# Run by CPack after it has made the .deb: the modes in the header of each ar member (debian-binary,
# control.tar.*, data.tar.*) are set to 100644, as dpkg-deb writes them. CPack takes them from its
# scratch files, which the umask gave their modes, so that a build under umask 002 would differ.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${deb}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "cpack_ar_modes.cmake: ${deb} is not an ar archive")
  endif()
  file(SIZE "${deb}" total)
  set(at 8)
  while(at LESS total)
    # A member's header: name 16, time 12, owner 6, group 6, mode 8, size 10, "`\n" 2.
    file(READ "${deb}" size OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${size}" 48 10 size)
    string(STRIP "${size}" size)
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=$2 conv=notrunc status=none" sh "${deb}" ${mode_at}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cpack_ar_modes.cmake: could not write the mode of a member of ${deb}")
    endif()
    math(EXPR at "${at} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
