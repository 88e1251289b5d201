# The Debian package, built by `./dev package`: every installed file, with the dependencies the binaries
# link computed by dpkg-shlibdeps and the few programs and QML modules it cannot see listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrow-vpn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_CONTACT "Kestrow VPN maintainers <maintainers@kestrow.dev>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Kestrow VPN service")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrow VPN connects the desktop to the Kestrow VPN service in one tap.
It shows live protection, server, throughput, latency and connection time,
reconnects after network changes, can block traffic outside the tunnel and let
chosen applications bypass it.
.
The privileged helper that runs the tunnel is installed and started on the
first connect, with an administrator's consent; it runs the VPN engines its
engine configuration names.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kestrow.dev/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries use without linking it, so dpkg-shlibdeps cannot see it:
# - the QML modules App imports, loaded by the QML engine at run time;
# - Inter, the typeface of every screen;
# - pkexec and polkitd, through which the client runs the installer, and pgrep, with which it finds the
#   running helper;
# - nftables, whose nft the helper runs for the kill switch.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qml6-module-qtquick, qml6-module-qtquick-window, \
qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, \
qml6-module-qtquick-shapes, qml6-module-qtqml-workerscript, qml6-module-qt-labs-lottieqt, \
fonts-inter, pkexec, polkitd, procps, nftables")
# A keyring keeps the session; the browser opens for social sign-in; Wayland desktops draw natively.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, xdg-utils, qt6-wayland")

configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/prerm.in ${CMAKE_BINARY_DIR}/packaging/debian/prerm @ONLY)
file(COPY ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/postrm
    DESTINATION ${CMAKE_BINARY_DIR}/packaging/debian)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/debian/postinst ${CMAKE_BINARY_DIR}/packaging/debian/prerm
    ${CMAKE_BINARY_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
