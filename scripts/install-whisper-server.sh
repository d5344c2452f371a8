#!/usr/bin/env bash
# Builds whisper.cpp's whisper-server from a pinned release and installs it
# for this user as ~/.local/lib/sayvane/whisper-server, where Sayvane looks
# for it. Nothing is installed system-wide except, when asked or allowed, the
# build packages (git cmake g++ make) through apt.
#
#   scripts/install-whisper-server.sh [options]
#
#   --install-packages     install missing build packages with apt, through
#                          sudo if needed (sudo may ask for a password)
#   --no-install-packages  never install packages; only say what is missing
#   --repo URL             the whisper.cpp git repository   ($SAYVANE_WHISPER_REPO)
#   --ref TAG              the tag or branch to build        ($SAYVANE_WHISPER_REF)
#   --commit ID            the commit the tag must resolve to ($SAYVANE_WHISPER_COMMIT);
#                          a tag that points elsewhere is refused
#   --source ARCHIVE       build from a local whisper.cpp release archive
#                          (.tar.gz) instead of fetching; checked against
#                          ARCHIVE.sha256 when that file is beside it
#   --dest DIR             install into DIR instead of ~/.local/lib/sayvane
#                          (scripts/package.sh bundles it this way)
#   --gpu auto|vulkan|cpu  what the engine computes on: auto (the default)
#                          builds for the graphics card through Vulkan when
#                          this computer has a Vulkan device and the build
#                          packages for it (libvulkan-dev glslc) are installed
#                          or can be, and for the processor otherwise; vulkan
#                          and cpu ask for either ($SAYVANE_WHISPER_GPU)
#   --dry-run              say which build would be made and why, with its
#                          CMake options, and stop there
#   -h, --help             this text
#
# Without either package option, missing packages are installed when the
# script runs as root or sudo works without a password, and otherwise the
# apt command to run is printed.
#
# Standard output carries progress, one line per step or change of
# percentage, for a person or a program to show:
#   step 2/5 (5%): Fetching whisper.cpp v1.9.3
#   step 4/5 (63%): Building whisper-server
#   done (100%): whisper-server installed as /home/me/.local/lib/sayvane/whisper-server
# and, between them, notes to show as they stand (installing packages).
# Problems go to standard error as "error: ..." lines. Everything, the build
# tools' own output included, goes to
# ${XDG_STATE_HOME:-~/.local/state}/Sayvane/whisper-server-install.log.
#
# The sources are fetched and built in ${XDG_CACHE_HOME:-~/.cache}/sayvane/
# and removed afterwards. Nothing fetched is run except the project's own
# CMake build of the whisper-server target.
#
# The build is static with OpenMP off: with OpenMP every new connection's
# thread gets a thread team of its own, and a server kept running grows
# threads and slows down dictation after dictation. A Vulkan build still
# runs on the processor when its device fails (Sayvane starts it with -ng).
# A Vulkan device is one that `vulkaninfo --summary` lists as a GPU, or,
# without vulkaninfo, a render node in /dev/dri with a Vulkan driver (ICD
# file) for it.
#
# Exit status: 0 installed, 1 the build or the installation failed, 2 bad
# usage, 3 build tools missing, 4 the sources could not be fetched, 5 the
# sources are not the ones pinned (a moved tag, an archive that does not
# match its checksum).
set -uo pipefail

readonly DEFAULT_REPO="https://github.com/ggml-org/whisper.cpp.git"
# The release Sayvane is used with; move it on deliberately, together with
# the commit its tag was published at.
readonly DEFAULT_REF="v1.9.3"
readonly DEFAULT_COMMIT="371b5a7561823ab2bb32142d2751e35e7534727b"
PACKAGES_FOR=(git:git cmake:cmake make:make c++:g++ cc:gcc)
readonly STEPS=5

repo="${SAYVANE_WHISPER_REPO:-$DEFAULT_REPO}"
ref="${SAYVANE_WHISPER_REF:-$DEFAULT_REF}"
commit="${SAYVANE_WHISPER_COMMIT:-}"
source_archive=""
dest_option=""
packages="auto"
gpu="${SAYVANE_WHISPER_GPU:-auto}"
dry_run=no

usage() { sed -n '2,/^set -uo/{/^set -uo/d;s/^# \{0,1\}//;p}' "$0"; }

while (($#)); do
  case "$1" in
    --install-packages) packages="yes" ;;
    --no-install-packages) packages="no" ;;
    --repo) [[ $# -ge 2 ]] || { echo "error: --repo needs a URL" >&2; exit 2; }; repo="$2"; shift ;;
    --repo=*) repo="${1#--repo=}" ;;
    --ref) [[ $# -ge 2 ]] || { echo "error: --ref needs a tag" >&2; exit 2; }; ref="$2"; shift ;;
    --ref=*) ref="${1#--ref=}" ;;
    --commit) [[ $# -ge 2 ]] || { echo "error: --commit needs a commit id" >&2; exit 2; }; commit="$2"; shift ;;
    --commit=*) commit="${1#--commit=}" ;;
    --source) [[ $# -ge 2 ]] || { echo "error: --source needs an archive" >&2; exit 2; }; source_archive="$2"; shift ;;
    --source=*) source_archive="${1#--source=}" ;;
    --dest) [[ $# -ge 2 && -n "$2" ]] || { echo "error: --dest needs a folder" >&2; exit 2; }; dest_option="$2"; shift ;;
    --dest=*) dest_option="${1#--dest=}" ;;
    --gpu) [[ $# -ge 2 ]] || { echo "error: --gpu needs auto, vulkan or cpu" >&2; exit 2; }; gpu="$2"; shift ;;
    --gpu=*) gpu="${1#--gpu=}" ;;
    --dry-run) dry_run=yes ;;
    -h | --help) usage; exit 0 ;;
    *) echo "error: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
# Both go to git as values: neither may pass for an option.
if [[ -z "$repo" || "$repo" == -* || -z "$ref" || "$ref" == -* ]]; then
  echo "error: --repo and --ref need a value that does not start with \"-\"" >&2
  exit 2
fi
if [[ -n "$commit" && ! "$commit" =~ ^[0-9a-f]{40}$ ]]; then
  echo "error: --commit needs a full commit id (40 hexadecimal digits)" >&2
  exit 2
fi
# The pinned release is checked against its pinned commit.
if [[ -z "$commit" && "$ref" == "$DEFAULT_REF" ]]; then
  commit="$DEFAULT_COMMIT"
fi
case "$gpu" in
  auto | vulkan | cpu) ;;
  *) echo "error: --gpu needs auto, vulkan or cpu, not \"$gpu\"" >&2; exit 2 ;;
esac
if [[ -n "$source_archive" ]]; then
  [[ -f "$source_archive" ]] || { echo "error: no archive at $source_archive" >&2; exit 2; }
  source_archive="$(cd "$(dirname -- "$source_archive")" && pwd)/$(basename -- "$source_archive")"
  # An archive needs no git.
  PACKAGES_FOR=(tar:tar cmake:cmake make:make c++:g++ cc:gcc)
fi

# Whether packages can be installed here without asking anyone.
can_install_packages() {
  [[ "$packages" != "no" ]] && command -v apt-get >/dev/null || return 1
  [[ $(id -u) -eq 0 ]] && return 0
  command -v sudo >/dev/null && { [[ "$packages" == "yes" ]] || sudo -n true 2>/dev/null; }
}

# The name of this computer's first Vulkan GPU; fails when it has none.
vulkan_device() {
  if command -v vulkaninfo >/dev/null; then
    vulkaninfo --summary 2>/dev/null | awk '
      /deviceType/ && /(DISCRETE|INTEGRATED|VIRTUAL)_GPU/ { gpu = 1 }
      /deviceName/ { sub(/^[^=]*= */, ""); name = $0 }
      gpu && name != "" { print name; found = 1; exit }
      /^GPU[0-9]+:/ { gpu = 0; name = "" }
      END { exit found ? 0 : 1 }'
    return
  fi
  local node icd
  for node in /dev/dri/renderD*; do
    [[ -e "$node" ]] || continue
    for icd in /usr/share/vulkan/icd.d/*.json /etc/vulkan/icd.d/*.json; do
      # lavapipe is Vulkan on the processor, no graphics card.
      [[ -f "$icd" && "$icd" != *lvp* ]] && { echo "$(basename "$node") ($(basename "$icd" .json))"; return 0; }
    done
  done
  return 1
}

# The Vulkan build packages that are missing.
vulkan_missing() {
  if command -v pkg-config >/dev/null; then
    pkg-config --exists vulkan || echo -n "libvulkan-dev "
  else
    [[ -f /usr/include/vulkan/vulkan.h ]] || echo -n "libvulkan-dev "
  fi
  command -v glslc >/dev/null || echo -n "glslc "
}

backend=cpu
gpu_note=""
if [[ "$gpu" != "cpu" ]]; then
  device="$(vulkan_device)" || device=""
  needed="$(vulkan_missing)"
  if [[ -z "$device" && "$gpu" == "auto" ]]; then
    gpu_note="no Vulkan device found, so whisper-server is built for the processor"
  elif [[ -n "$needed" ]] && ! can_install_packages; then
    prefix="sudo "
    [[ $(id -u) -eq 0 ]] && prefix=""
    if [[ "$gpu" == "vulkan" ]]; then
      echo "error: the Vulkan build needs ${needed% }, which is not installed. Install it with:
  ${prefix}apt install ${needed% }
then run this again." >&2
      exit 3
    fi
    gpu_note="building for the Vulkan device ${device} needs ${needed% }, which is not installed (${prefix}apt install ${needed% }); whisper-server is built for the processor"
  else
    backend=vulkan
    gpu_note="whisper-server is built for ${device:-a Vulkan device} through Vulkan"
    [[ -n "$device" ]] || gpu_note="$gpu_note (none was found here)"
    [[ -z "$needed" ]] || gpu_note="$gpu_note; ${needed% } will be installed"
  fi
else
  gpu_note="whisper-server is built for the processor, as asked"
fi
cmake_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  -DWHISPER_BUILD_TESTS=OFF -DWHISPER_BUILD_EXAMPLES=ON -DWHISPER_BUILD_SERVER=ON
  -DWHISPER_SDL2=OFF -DWHISPER_CURL=OFF -DWHISPER_FFMPEG=OFF -DGGML_OPENMP=OFF)
[[ "$backend" == "vulkan" ]] && cmake_options+=(-DGGML_VULKAN=ON)
if [[ "$dry_run" == "yes" ]]; then
  echo "build: $backend"
  echo "why: $gpu_note"
  echo "cmake options: ${cmake_options[*]}"
  exit 0
fi

home="${HOME:?HOME is not set}"
xdg() { if [[ "${1:-}" == /* ]]; then printf '%s' "$1"; else printf '%s' "$home/$2"; fi; }
state_dir="$(xdg "${XDG_STATE_HOME:-}" .local/state)/Sayvane"
cache_dir="$(xdg "${XDG_CACHE_HOME:-}" .cache)/sayvane"
dest_dir="${dest_option:-$home/.local/lib/sayvane}"
dest="$dest_dir/whisper-server"
work="$cache_dir/whisper-server-build"
log="$state_dir/whisper-server-install.log"

mkdir -p "$state_dir" "$cache_dir" || { echo "error: cannot create $state_dir or $cache_dir" >&2; exit 1; }
# One installation at a time: a second one would build into the same folder
# and write the same log.
exec 9>"$cache_dir/whisper-server-build.lock"
flock -n 9 || { echo "error: another whisper-server installation is running" >&2; exit 1; }
exec 3>"$log" || { echo "error: cannot write $log" >&2; exit 1; }
if [[ -n "$source_archive" ]]; then
  echo "install-whisper-server: $(date '+%Y-%m-%d %H:%M:%S') $source_archive" >&3
else
  echo "install-whisper-server: $(date '+%Y-%m-%d %H:%M:%S') $repo $ref ${commit:-(commit not pinned)}" >&3
fi

say() { echo "$*"; echo "$*" >&3; }
fail() {
  local status="$1"
  shift
  echo "error: $*" >&2
  echo "error: $*" >&3
  exit "$status"
}
# Runs a command with its output in the log only.
logged() { echo "\$ $*" >&3; "$@" >&3 2>&1; }
step() { say "step $1/$STEPS ($2%): $3"; }

# --- 1. Build tools ------------------------------------------------------------
if [[ -n "$source_archive" ]]; then
  step 1 0 "Checking for tar, cmake, make and a C/C++ compiler"
else
  step 1 0 "Checking for git, cmake, make and a C/C++ compiler"
fi
if [[ -n "${SUDO_USER:-}" && $(id -u) -eq 0 ]]; then
  say "Note: through sudo this installs for root, as $dest; run it without sudo to install it for $SUDO_USER."
fi

missing_packages() {
  local pair tool
  for pair in "${PACKAGES_FOR[@]}"; do
    tool="${pair%%:*}"
    case "$tool" in
      c++) command -v c++ >/dev/null || command -v g++ >/dev/null || echo "${pair#*:}" ;;
      cc) command -v cc >/dev/null || command -v gcc >/dev/null || echo "${pair#*:}" ;;
      *) command -v "$tool" >/dev/null || echo "${pair#*:}" ;;
    esac
  done | sort -u | tr '\n' ' '
  [[ "$backend" != "vulkan" ]] || vulkan_missing
}

missing="$(missing_packages)"
if [[ -n "$missing" ]]; then
  read -r -a wanted <<<"$missing"
  runner=()
  can_install=no
  if [[ "$packages" != "no" ]] && command -v apt-get >/dev/null; then
    if [[ $(id -u) -eq 0 ]]; then
      can_install=yes
    elif command -v sudo >/dev/null && { [[ "$packages" == "yes" ]] || sudo -n true 2>/dev/null; }; then
      runner=(sudo)
      can_install=yes
    fi
  fi
  if [[ "$can_install" == "yes" ]]; then
    say "Installing the build packages with apt: ${wanted[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! logged "${runner[@]}" apt-get install -y --no-install-recommends "${wanted[@]}"; then
      logged "${runner[@]}" apt-get update
      logged "${runner[@]}" apt-get install -y --no-install-recommends "${wanted[@]}"
    fi
    missing="$(missing_packages)"
  fi
  if [[ -n "$missing" ]]; then
    read -r -a wanted <<<"$missing"
    prefix="sudo "
    [[ $(id -u) -eq 0 ]] && prefix=""
    fail 3 "building whisper-server needs ${wanted[*]}, which is not installed. Install it with:
  ${prefix}apt install ${wanted[*]}
then run this again."
  fi
fi

# Why this build: said where a Vulkan device is involved, logged always.
if [[ "$backend" == "vulkan" || -n "${device:-}" ]]; then
  say "Note: $gpu_note."
else
  echo "Note: $gpu_note." >&3
fi

# --- 2. Sources ----------------------------------------------------------------
rm -rf "$work"
mkdir -p "$work" || fail 1 "cannot create $work"
trap 'rm -rf "$work"' EXIT
if [[ -n "$source_archive" ]]; then
  step 2 5 "Unpacking $(basename -- "$source_archive")"
  if [[ -f "$source_archive.sha256" ]]; then
    expected="$(grep -oE '^[0-9a-fA-F]{64}' "$source_archive.sha256" | head -n1 | tr 'A-F' 'a-f')"
    actual="$(sha256sum -- "$source_archive" | cut -d' ' -f1)"
    if [[ -z "$expected" || "$expected" != "$actual" ]]; then
      fail 5 "$source_archive does not match $source_archive.sha256 (its sha256 is $actual); nothing was built."
    fi
    echo "Checksum of $(basename -- "$source_archive") matches" >&3
  fi
  mkdir -p "$work/src" || fail 1 "cannot create $work/src"
  # The release folder inside (whisper.cpp-X/) is stripped; no member may
  # leave the build folder.
  if tar tzf "$source_archive" 2>/dev/null | grep -qE '(^/|(^|/)\.\.(/|$))'; then
    fail 5 "$source_archive holds paths outside its own folder; nothing was built."
  fi
  logged tar xzf "$source_archive" -C "$work/src" --strip-components=1 --no-same-owner ||
    fail 4 "could not unpack $source_archive (details in $log)."
  [[ -f "$work/src/CMakeLists.txt" ]] || fail 4 "$source_archive is not a whisper.cpp source archive."
else
  step 2 5 "Fetching whisper.cpp $ref"
  # No prompt for credentials: a repository that asks for them is the wrong one.
  if ! GIT_TERMINAL_PROMPT=0 logged git -c advice.detachedHead=false clone --depth 1 --no-recurse-submodules \
      --branch "$ref" -- "$repo" "$work/src"; then
    fail 4 "could not fetch whisper.cpp $ref from $repo. Check the network connection and the address (details in $log)."
  fi
  resolved="$(git -C "$work/src" rev-parse HEAD 2>/dev/null)"
  if [[ -n "$commit" ]]; then
    # A tag can be moved on the server: only the commit it was pinned at is built.
    if [[ "$resolved" != "$commit" ]]; then
      fail 5 "whisper.cpp $ref from $repo is commit $resolved, not the pinned $commit: the tag was moved. Nothing was built."
    fi
    echo "whisper.cpp $ref is the pinned commit $commit" >&3
  else
    echo "whisper.cpp $ref is commit ${resolved:-unknown}; no commit is pinned for it, so it is built as found" >&3
  fi
fi

# --- 3. Configure ----------------------------------------------------------------
# A static Release build of the server alone: no tests, no SDL, curl or
# ffmpeg, no OpenMP, one self-contained program tuned for this processor.
if [[ "$backend" == "vulkan" ]]; then
  step 3 25 "Configuring the build for ${device:-the graphics card} (Vulkan)"
else
  step 3 25 "Configuring the build"
fi
logged cmake -S "$work/src" -B "$work/build" "${cmake_options[@]}" -DCMAKE_INSTALL_PREFIX="$work/prefix" ||
  fail 1 "configuring whisper.cpp failed (details in $log)"

# --- 4. Build --------------------------------------------------------------------
# make's "[ 42%]" lines become steps between 30 and 95 %.
step 4 30 "Building whisper-server (this takes a few minutes)"
echo "\$ cmake --build $work/build --target whisper-server" >&3
cmake --build "$work/build" --target whisper-server -j "$(nproc)" 2>&1 | {
  shown=30
  while IFS= read -r line; do
    echo "$line" >&3
    if [[ "$line" =~ ^\[\ *([0-9]+)%\] ]]; then
      percent=$((30 + BASH_REMATCH[1] * 65 / 100))
      if ((percent > shown)); then
        shown=$percent
        step 4 "$percent" "Building whisper-server"
      fi
    fi
  done
}
((PIPESTATUS[0] == 0)) || fail 1 "building whisper-server failed (details in $log)"

built="$work/build/bin/whisper-server"
[[ -x "$built" ]] || fail 1 "the build made no $built (details in $log)"

# --- 5. Install ------------------------------------------------------------------
# Renamed into place, so a whisper-server that is running keeps its own file.
step 5 97 "Installing into $dest_dir"
if ! { mkdir -p "$dest_dir" && install -m 0755 "$built" "$dest.new" && mv -f "$dest.new" "$dest"; }; then
  fail 1 "could not install $dest"
fi

say "done (100%): whisper-server installed as $dest"
