#!/usr/bin/env bash
# The desktop integration of the installed tree, checked with the desktop's own tools.
#
#   desktop-test.sh install BUILD ROOT         cmake --install BUILD into the staging folder ROOT
#   desktop-test.sh entries SHARE BIN          the desktop entries, their programs and icons
#   desktop-test.sh metainfo SHARE VERSION     the AppStream metainfo and its newest release
#   desktop-test.sh mime SHARE DATAFILE ZPR-DATAFILE TABLE
#                                              the MIME type: database, globs and magic
#   desktop-test.sh open SHARE BIN DATAFILE OLD-DATAFILE
#                                              downloaded datafiles opened as a desktop opens them
#
# SHARE and BIN are the installed share/ and bin/ folders below ROOT. Each check works in a
# temporary folder of its own and prints what it found when it fails.
set -euo pipefail

kAppId=org.zephra.ZPR
kUpdaterEntry=org.zephra.zprupdate.desktop
kMimeType=application/x-zephra-datafile
kIcons=(apps/$kAppId apps/org.zephra.Engine mimetypes/application-x-zephra-datafile)
kIconSizes=(16 22 24 32 48 64 128 256)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || {
      echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)" >&2
      exit 1
    }
  done
}
xserver=""
scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/zephra-desktop.XXXXXX")
  trap 'if [ -n "$xserver" ]; then kill "$xserver" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
}
# A private X server (a desktop session has a display, and xdg-open uses the desktop's
# associations only then); it picks a free display itself. Sets display.
start_xserver() {
  Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" 2>"$work/xvfb.log" &
  xserver=$!
  local waited=0
  until [ -s "$work/display" ]; do
    kill -0 "$xserver" 2>/dev/null && ((waited < 100)) || {
      echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
      exit 1
    }
    sleep 0.1
    waited=$((waited + 1))
  done
  display=:$(head -n 1 "$work/display")
}
# The value of KEY in the [Desktop Entry] group of FILE.
entry_value() {
  sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$2"'=//p}' "$1" | head -n 1
}

cmd_install() {
  local build=$1 root=$2
  rm -rf "$root"
  DESTDIR=$root cmake --install "$build" >/dev/null
}

# Every entry passes desktop-file-validate without errors or warnings, names a program that is
# installed and an icon that is installed in every size; every icon is a PNG of its size.
cmd_entries() {
  local share=$1 bin=$2
  need desktop-file-validate file
  for entry in $kAppId.desktop $kUpdaterEntry; do
    local path=$share/applications/$entry
    if [ ! -f "$path" ]; then
      fail "$entry is not installed"
      continue
    fi
    local report
    report=$(desktop-file-validate "$path" 2>&1) || fail "desktop-file-validate refuses $entry"
    if grep -E ': (error|warning):' <<<"$report" >/dev/null; then
      fail "desktop-file-validate on $entry: $report"
    fi
    local program icon
    program=$(entry_value "$path" Exec | cut -d' ' -f1)
    [ -x "$bin/$program" ] || fail "$entry starts $program, which is not installed in $bin"
    icon=$(entry_value "$path" Icon)
    [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$entry: no scalable icon $icon"
  done
  [ "$(entry_value "$share/applications/$kUpdaterEntry" NoDisplay)" = true ] ||
    fail "$kUpdaterEntry is shown in the menu"
  for icon in "${kIcons[@]}"; do
    local context=${icon%/*} name=${icon#*/}
    [ -f "$share/icons/hicolor/scalable/$context/$name.svg" ] || fail "no scalable $icon"
    for size in "${kIconSizes[@]}"; do
      local png=$share/icons/hicolor/${size}x${size}/$context/$name.png
      if [ ! -f "$png" ]; then
        fail "no $png"
      elif ! file -b "$png" | grep -q "^PNG image data, $size x $size,"; then
        fail "$png is not a $size x $size PNG: $(file -b "$png")"
      fi
    done
  done
  finish
}

# The metainfo validates alone and in the installed tree (where its launchable must name an
# installed desktop entry), and its newest release is the version being built.
cmd_metainfo() {
  local share=$1 version=$2
  need appstreamcli xmllint
  local metainfo=$share/metainfo/$kAppId.metainfo.xml
  [ -f "$metainfo" ] || { fail "$metainfo is not installed"; finish; }
  appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate refuses it"
  scratch
  # validate-tree looks below usr/ of the folder it is given.
  ln -s "$(dirname "$share")" "$work/usr"
  appstreamcli validate-tree --no-net --explain "$work" || fail "appstreamcli validate-tree refuses the tree"
  local newest
  newest=$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "$metainfo")
  [ "$newest" = "$version" ] || fail "newest release in the metainfo is '$newest', the build is $version"
  finish
}

# The MIME package is well-formed, update-mime-database takes it without a complaint beside the
# desktop's own types, and files are typed by name and content as a desktop types them (GIO's
# shared-mime-info look-up).
cmd_mime() {
  local share=$1 datafile=$2 producer=$3 table=$4
  need xmllint update-mime-database gio
  local package=$share/mime/packages/zephra.xml
  [ -f "$package" ] || { fail "$package is not installed"; finish; }
  xmllint --noout "$package" || fail "zephra.xml is not well-formed"
  scratch
  mkdir -p "$work/data/mime/packages" "$work/files"
  cp "$package" "$work/data/mime/packages/"
  if [ -f /usr/share/mime/packages/freedesktop.org.xml ]; then
    cp /usr/share/mime/packages/freedesktop.org.xml "$work/data/mime/packages/"
  fi
  local complaints
  complaints=$(XDG_DATA_DIRS="$work/data" update-mime-database "$work/data/mime" 2>&1) ||
    fail "update-mime-database failed"
  [ -z "$complaints" ] || fail "update-mime-database: $complaints"
  grep -qx "50:$kMimeType:\*.zpr" "$work/data/mime/globs2" ||
    fail "globs2 lacks *.zpr: $(grep zephra "$work/data/mime/globs2" || true)"

  "$producer" build --earlier "$table" "$work/earlier" >/dev/null
  printf '\x01\x00\x02\x00\x78\x9c\x03\x00' >"$work/files/deflated-without-scrambling"
  printf 'A datafile table\tis text\n' >"$work/files/table.txt"
  # name | made from | expected type
  local cases=(
    "URLDAT10.ZPR|$datafile|$kMimeType"
    "urldat10.zpr|$datafile|$kMimeType"
    "Sport Data.Zpr|$datafile|$kMimeType"
    'AUTOUPD.$$$'"|$datafile|$kMimeType"
    "downloaded-without-a-name|$datafile|$kMimeType"
    "earlier-format|$work/earlier|$kMimeType"
    "deflated-without-scrambling||application/octet-stream"
    "table.txt||text/plain"
  )
  local row name source expected found
  for row in "${cases[@]}"; do
    IFS='|' read -r name source expected <<<"$row"
    [ -z "$source" ] || cp "$source" "$work/files/$name"
    found=$(env XDG_DATA_DIRS="$work/data" XDG_DATA_HOME="$work/no-home" \
      gio info -a standard::content-type "$work/files/$name" |
      sed -n 's/^ *standard::content-type: //p')
    [ "$found" = "$expected" ] || fail "$name: typed '$found', expected '$expected'"
  done
  finish
}

# With a desktop's folders holding only the installed share/ (its MIME and desktop databases
# made as the package's triggers make them), a downloaded datafile is typed as ours, its default
# handler is zprupdate's entry, and opening it runs that entry's Exec line, which installs the
# download into the client's program directory. Once as a generic desktop (xdg-mime with
# File::MimeInfo, xdg-open running the Exec line itself) and once as GNOME (gio), each on a
# private session bus and display. Each download is opened as a user in a terminal opens it:
# by a name relative to the folder the opener runs in (the datafile's own name, which the
# program directory holds too; blanks; letters beyond ASCII; a name through a subfolder).
cmd_open() {
  local share=$1 bin=$2 datafile=$3 old=$4
  need xdg-mime xdg-open update-mime-database update-desktop-database dbus-run-session mimetype gio \
    Xvfb
  scratch
  start_xserver
  local desktop
  for desktop in X-Generic GNOME; do
    local run=$work/$desktop
    mkdir -p "$run/home/.config" "$run/home/.local/share" "$run/etc-xdg" "$run/Downloads" \
      "$run/zephra-home"
    cp -a "$share" "$run/data"
    XDG_DATA_DIRS="$run/data" update-mime-database "$run/data/mime"
    update-desktop-database "$run/data/applications"
    # folder the opener runs in (below the run) | the name it is given
    local cases=(
      "Downloads|URLDAT10.ZPR"
      "Downloads|Zephra update.zpr"
      "Downloads|Zoë Ångström café.ZPR"
      ".|Downloads/New datafile.ZPR"
      "home|$run/Downloads/Absolute name.ZPR"
    )
    local row folder name
    for row in "${cases[@]}"; do
      IFS='|' read -r folder name <<<"$row"
      cp "$old" "$run/zephra-home/URLDAT10.ZPR"
      touch -d '2 days ago' "$run/zephra-home/URLDAT10.ZPR"
      rm -f "$run/zephra-home/URLDAT10.ZP\$"
      if [[ $name == /* ]]; then cp "$datafile" "$name"; else cp "$datafile" "$run/$folder/$name"; fi
      rm -f "$run/log"
      # A desktop session's locale is UTF-8 (File::MimeInfo refuses names beyond ASCII without).
      local status=0
      env -i PATH="$bin:/usr/bin:/bin" HOME="$run/home" DISPLAY="$display" LANG=C.UTF-8 \
        XDG_CURRENT_DESKTOP=$desktop \
        XDG_DATA_HOME="$run/home/.local/share" XDG_DATA_DIRS="$run/data" \
        XDG_CONFIG_HOME="$run/home/.config" XDG_CONFIG_DIRS="$run/etc-xdg" \
        ZEPHRA_HOME="$run/zephra-home" ZEPHRA_MESSAGES=console TMPDIR="${TMPDIR:-/tmp}" \
        dbus-run-session -- bash "$0" open-as "$run/$folder" "$name" "$run/log" || status=$?
      local what="$desktop, \"$name\" in $folder"
      [ $status -eq 0 ] || fail "$what: the desktop's steps failed ($status): $(cat "$run/log" 2>/dev/null)"
      if ! grep -qx 'Zephra datafile: The Zephra datafile was successfully updated.' "$run/log"; then
        fail "$what: zprupdate did not report the update: $(cat "$run/log" 2>/dev/null)"
      fi
      cmp -s "$datafile" "$run/zephra-home/URLDAT10.ZPR" ||
        fail "$what: the download was not installed as the datafile"
      cmp -s "$old" "$run/zephra-home/URLDAT10.ZP\$" ||
        fail "$what: the previous datafile was not kept as the backup"
    done
  done
  finish
}

# Inside the desktop's environment (a private session bus): the type, the default handler and
# the opening. A generic xdg-open runs the handler and waits for it; GNOME's gio launches it and
# returns, so the handler's report is awaited (bounded).
cmd_open_as() {
  local folder=$1 download=$2 log=$3
  cd "$folder"
  local type handler
  type=$(xdg-mime query filetype "$download")
  [ "$type" = "$kMimeType" ] || { echo "xdg-mime query filetype: '$type'" >"$log"; exit 1; }
  handler=$(xdg-mime query default "$kMimeType")
  [ "$handler" = "$kUpdaterEntry" ] || { echo "xdg-mime query default: '$handler'" >"$log"; exit 1; }
  if [ "$XDG_CURRENT_DESKTOP" = GNOME ]; then
    gio open "$download" 2>"$log"
    local waited=0
    while ! grep -q 'successfully updated' "$log" && ((waited < 300)); do
      sleep 0.1
      waited=$((waited + 1))
    done
  else
    xdg-open "$download" 2>"$log"
  fi
}

mode=${1:-}
shift || true
case "$mode" in
  install) cmd_install "$@" ;;
  entries) cmd_entries "$@" ;;
  metainfo) cmd_metainfo "$@" ;;
  mime) cmd_mime "$@" ;;
  open) cmd_open "$@" ;;
  open-as) cmd_open_as "$@" ;;
  *)
    echo "usage: desktop-test.sh install|entries|metainfo|mime|open ARGS..." >&2
    exit 2
    ;;
esac
