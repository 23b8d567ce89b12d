# Run at install time: writes the desktop entry for the prefix being
# installed to (cmake --install --prefix may differ from the configured one).
# The game opens its sound project from the working directory, so the entry
# starts it in the folder that holds Gemmolia.fev. QB_BINDIR and QB_DATADIR
# are the program's and the data's folders under that prefix.
configure_file("${QB_TEMPLATE}" "${QB_DESTDIR}${QB_PREFIX}/share/applications/quembrite.desktop" @ONLY)
message(STATUS "Installing: ${QB_DESTDIR}${QB_PREFIX}/share/applications/quembrite.desktop")
