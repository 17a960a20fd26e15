# Run by CPack once the install rules have filled its staging folder, before the package is made:
# strips the game as Debian's dh_strip does, dropping the symbols and the compiler's .comment and
# .note sections that a plain strip leaves.
file(GLOB rg_executables "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games/*")
if(NOT rg_executables)
  message(FATAL_ERROR "StripExecutables: no games in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games")
endif()
foreach(exe IN LISTS rg_executables)
  execute_process(COMMAND "${CPACK_RG_STRIP}" --strip-unneeded --remove-section=.comment --remove-section=.note
                          "${exe}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "StripExecutables: cannot strip ${exe}")
  endif()
endforeach()
