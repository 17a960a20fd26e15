# Run by CPack once the install rules have filled its staging folder, before the package is made:
# strips the game and its modules as Debian's dh_strip does, dropping the symbols and the compiler's
# .comment and .note sections that a plain strip leaves.
file(GLOB rg_executables "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games/*")
if(NOT rg_executables)
  message(FATAL_ERROR "StripExecutables: no games in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games")
endif()
file(GLOB_RECURSE rg_modules "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/lib/*/ringguard/*.so"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/lib/ringguard/*.so")
if(NOT rg_modules)
  message(FATAL_ERROR "StripExecutables: no modules in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/lib")
endif()
foreach(exe IN LISTS rg_executables rg_modules)
  execute_process(COMMAND "${CPACK_RG_STRIP}" --strip-unneeded --remove-section=.comment --remove-section=.note
                          "${exe}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "StripExecutables: cannot strip ${exe}")
  endif()
endforeach()
