#!/usr/bin/env bash
# Builds the Debian package and the portable tarball from a build folder
# (default ./build, built already) and checks what they hold:
#   bash scripts/package.sh [build folder]
# The packages are written into <build folder>/packages/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
out="$build/packages"
rm -rf "$out" && mkdir -p "$out"
cmake --build "$build" --target quorvel quorvel-server quorvel_language_file
(cd "$build" && cpack -B "$PWD/packages" -G "DEB;TGZ" > packages/cpack.log 2>&1) || {
  cat "$out/cpack.log" >&2; echo "package: cpack failed" >&2; exit 1; }
deb=$(ls "$out"/*.deb)
tgz=$(ls "$out"/*.tar.gz)
fail() { echo "package: $*" >&2; exit 1; }

# The Debian package: the program folder under /opt/quorvel, the links made by
# its maintainer scripts, and the Qt libraries it needs as dependencies.
list=$(dpkg-deb -c "$deb")
for f in quorvel quorvel-server quorvel-start Quorvel.ntd quorvel.desktop quorvel.png; do
  grep -q " \./opt/quorvel/$f\$" <<<"$list" || fail "$f is missing from $deb"
done
grep -q -- '-rwxr-xr-x .* \./opt/quorvel/quorvel$' <<<"$list" || fail "the program is not executable in $deb"
deps=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 qt6-qpa-plugins libsodium23; do
  grep -q "$d" <<<"$deps" || fail "$deb does not depend on $d"
done
ctl=$(mktemp -d); trap 'rm -rf "$ctl"' EXIT
dpkg-deb -e "$deb" "$ctl"
grep -q '/usr/bin/quorvel' "$ctl/postinst" || fail "postinst does not link the command"
grep -q '.package-install' "$ctl/postinst" || fail "postinst does not mark the package folder"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate packaging/quorvel.desktop; fi

# The tarball: one top folder that is a program folder.
tlist=$(tar -tzf "$tgz")
top=$(awk -F/ 'NR == 1 { print $1 }' <<<"$tlist")
[ "$(cut -d/ -f1 <<<"$tlist" | sort -u)" = "$top" ] || fail "$tgz has more than one top folder"
for f in quorvel quorvel-server quorvel-start Quorvel.ntd README.md; do
  grep -qx "$top/$f" <<<"$tlist" || fail "$f is missing from $tgz"
done

# The launcher: a writable program folder is used as it is; a read-only one
# sends the settings to the user's folder with the language file linked there.
tmp=$(mktemp -d); trap 'rm -rf "$ctl" "$tmp"' EXIT
mkdir -p "$tmp/prog" "$tmp/home"
printf '#!/bin/sh\necho "home=${QUORVEL_HOME:-}"\n' > "$tmp/prog/quorvel"
chmod +x "$tmp/prog/quorvel"
cp packaging/quorvel-start "$tmp/prog/" && touch "$tmp/prog/Quorvel.ntd"
[ "$(HOME=$tmp/home sh "$tmp/prog/quorvel-start")" = "home=" ] || fail "launcher: a writable folder is not used as it is"
touch "$tmp/prog/.package-install"   # as the package's postinst leaves it (root can write any folder)
[ "$(HOME=$tmp/home XDG_DATA_HOME= sh "$tmp/prog/quorvel-start")" = "home=$tmp/home/.local/share/quorvel" ] \
  || fail "launcher: an installed folder does not move the settings"
[ -L "$tmp/home/.local/share/quorvel/Quorvel.ntd" ] || fail "launcher: the language file is not linked"
rm "$tmp/prog/.package-install"
[ "$(QUORVEL_HOME=$tmp/home/q sh "$tmp/prog/quorvel-start")" = "home=$tmp/home/q" ] || fail "launcher: QUORVEL_HOME is not kept"
[ -L "$tmp/home/q/Quorvel.ntd" ] || fail "launcher: the language file is not linked into QUORVEL_HOME"
echo "packages: $(basename "$deb") $(basename "$tgz") ($(du -h "$deb" | cut -f1), $(du -h "$tgz" | cut -f1))"
