# Shared by run.sh and test.sh: the Debian 12 packages the project needs, installed only when missing.
KD_BUILD_PACKAGES="cmake ninja-build g++ make pkg-config ccache qtbase5-dev libqt5serialport5-dev libusb-dev libusb-0.1-4 qttranslations5-l10n libusb-1.0-0-dev libssl-dev libudev-dev libudev1 libfontconfig-dev"
KD_TEST_PACKAGES="clang-format lld libxcb1-dev locales xvfb xauth x11-utils imagemagick clang libclang-rt-14-dev python3 openssl python3-aiosmtpd xdotool desktop-file-utils valgrind"

kd_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

kd_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    kd_sudo apt-get update
    kd_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# The number helpers are tested under a Russian locale too, where the decimal separator is a comma.
kd_ensure_locale() {
  local loc="$1" norm
  norm=$(echo "$loc" | sed 's/UTF-8/utf8/')
  if ! locale -a 2>/dev/null | grep -qx "$norm"; then
    kd_sudo sed -i "s/^# *\($loc UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$loc UTF-8" /etc/locale.gen || echo "$loc UTF-8" | kd_sudo tee -a /etc/locale.gen >/dev/null
    kd_sudo locale-gen
  fi
}

# ccache is shared between clones of the project on one machine, so a fresh clone rebuilds only what changed.
kd_ccache_env() {
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kassadesk-ccache}"
  export CCACHE_BASEDIR="$1"
  export CCACHE_NOHASHDIR=true
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
}
