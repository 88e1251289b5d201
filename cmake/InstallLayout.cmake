# Where an installed client keeps its privileged helper. The host runs the installer from this folder, and
# the polkit action that names the installer for the administrator's prompt points at the same file.
include(GNUInstallDirs)
set(KESTROW_ENGINES_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/kestrow-vpn")
set(KESTROW_INSTALLED_ENGINES_DIR "${CMAKE_INSTALL_FULL_LIBEXECDIR}/kestrow-vpn")

# The client and the libraries only it loads: the executable finds App in ../lib/kestrow-vpn, and both
# find the channel library next to App.
set(KESTROW_CLIENT_LIB_INSTALL_DIR "lib/kestrow-vpn")
# The helper's unit, where systemd looks for the units packages bring. The installer enables it when it
# runs the daemon the installer would start, rather than writing a unit of its own.
set(KESTROW_SYSTEMD_UNIT_INSTALL_DIR "lib/systemd/system")
set(KESTROW_PACKAGED_UNIT "${CMAKE_INSTALL_PREFIX}/${KESTROW_SYSTEMD_UNIT_INSTALL_DIR}/kestrow-helperd.service")
