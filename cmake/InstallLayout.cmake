# Where an installed client keeps its privileged helper. The host runs the installer from this folder, and
# the polkit action that names the installer for the administrator's prompt points at the same file.
include(GNUInstallDirs)
set(KESTROW_ENGINES_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/kestrow-vpn")
set(KESTROW_INSTALLED_ENGINES_DIR "${CMAKE_INSTALL_FULL_LIBEXECDIR}/kestrow-vpn")
