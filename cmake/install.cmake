# cmake --install [--prefix DIR]: the commands (the formatter zkfmt and the
# language server zkls among them), their manual pages, the documents and
# examples, and the vim support, in the usual places.
include(GNUInstallDirs)

install(TARGETS zk32 zkdis zkfmt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The filter finds the zk32 installed beside it.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/zk32-gnu DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/zk32.1 ${CMAKE_SOURCE_DIR}/docs/zkdis.1
              ${CMAKE_SOURCE_DIR}/docs/zkfmt.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The language server, when it is built.
if(TARGET zkls)
  install(TARGETS zkls RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/docs/zkls.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/guide.md
              ${CMAKE_SOURCE_DIR}/docs/builtins.md ${CMAKE_SOURCE_DIR}/docs/messages.md
              ${CMAKE_SOURCE_DIR}/docs/settings.md ${CMAKE_SOURCE_DIR}/docs/constants.md
              ${CMAKE_SOURCE_DIR}/docs/instructions.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.s" PATTERN "*.inc" PATTERN "*.ui")
# Vim reads $VIM/vimfiles, which is DATADIR/vim/vimfiles for a vim installed
# under the same prefix (/usr/share/vim/vimfiles on Debian); under another
# prefix the directory is added to 'runtimepath'.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/editors/vim/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles)
