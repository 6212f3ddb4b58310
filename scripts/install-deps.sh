#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need.
# Idempotent: only missing packages are installed, and the package lists are
# refreshed once, only when something has to be installed.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config clang libclang-rt-14-dev clang-format clang-tidy
  # test and benchmark frameworks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # libraries
  zlib1g-dev
  # datafile signatures: Ed25519 and BLAKE2b (libsodium), and minisign for the interoperability tests
  libsodium-dev minisign
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 libqt6network6
  # dialogs of the optional resource library, loaded as Qt Designer forms
  qt6-tools-dev libqt6opengl6-dev
  libpulse-dev
  # the bus connections' receive limits, set on the connection under QtDBus
  libdbus-1-dev
  # libpulse on GLib's main loop (the recording stream on the owner's Qt event loop)
  libpulse-mainloop-glib0 libglib2.0-dev
  # real parts the tests start
  pulseaudio pulseaudio-utils dbus dbus-x11 xvfb xauth python3
  # a Wayland session for the window tests: a headless weston and Qt's wayland platform
  weston qt6-wayland
  # the recording tests' second sound server: PipeWire with its session manager and its
  # PulseAudio server, as desktops now run them
  pipewire pipewire-pulse wireplumber
  # the FTP server on loopback that the datafile update's tests fetch from
  python3-pyftpdlib
  # input for windows of other processes under Xvfb (the settings sheet test)
  xdotool
  # the skinned windows read as a screen reader does: the accessibility bus and its Python client
  at-spi2-core python3-pyatspi
  # a NetworkManager stand-in on a private system bus (dial-up tests)
  python3-dbusmock
  # the desktop's proxy setting (gsettings, the GNOME proxy schema)
  libglib2.0-bin gsettings-desktop-schemas
  # the desktop opener that the shell layer hands documents and URLs to
  xdg-utils
  # the manual pages' check: groff's warnings and man's own reading of each page
  groff-base man-db
  # a real browser for the client's tests and the demo (headless, with screenshots), and
  # fonts for the pages it draws
  chromium fonts-dejavu-core
  # the desktop integration and the Debian package: the icons' renderer, the validators of the
  # desktop entries, the AppStream metainfo and the MIME package, the MIME look-up of xdg-mime's
  # generic mode (File::MimeInfo), the package checker
  librsvg2-bin desktop-file-utils appstream shared-mime-info libxml2-utils libfile-mimeinfo-perl
  file lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
