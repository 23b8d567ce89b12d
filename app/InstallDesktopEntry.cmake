# Run at install time: writes the desktop entry for the prefix being
# installed to (cmake --install --prefix may differ from the configured one).
# The game opens its sound project from the working directory, so the entry
# starts it in the folder that holds Gemmolia.fev.
set(QB_BINDIR "${QB_PREFIX}/bin")
set(QB_DATADIR "${QB_PREFIX}/share/quembrite")
configure_file("${QB_TEMPLATE}" "${QB_DESTDIR}${QB_PREFIX}/share/applications/quembrite.desktop" @ONLY)
message(STATUS "Installing: ${QB_DESTDIR}${QB_PREFIX}/share/applications/quembrite.desktop")
