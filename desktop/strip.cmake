# Run by CPack on its staging tree before it packs it: strips the program as dh_strip does, of its
# symbols and of the sections that only name the compiler (.comment, .note).
set(program "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/diskqueue")
if(NOT CPACK_TEMPORARY_INSTALL_DIRECTORY OR NOT EXISTS "${program}")
  message(FATAL_ERROR "strip.cmake: no program at '${program}' in CPack's staging tree")
endif()
execute_process(COMMAND "${CPACK_DQ_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "strip.cmake: ${CPACK_DQ_STRIP} could not strip ${program}")
endif()
