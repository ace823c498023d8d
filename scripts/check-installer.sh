#!/usr/bin/env bash
# Installs the installer given as $1 silently into the current Wine prefix,
# checks the program folder and the Start-menu shortcuts, then uninstalls and
# checks that nothing is left. Run through scripts/with-wine.sh.
set -euo pipefail

installer=$1
# The Start-menu folder is named after the version, read from Zelvoria-<version>-win32.exe.
version=$(basename "$installer" -win32.exe)
version=${version#Zelvoria-}
folder="$WINEPREFIX/drive_c/Program Files/Zelvoria"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Zelvoria $version"
fail() { echo "installer: $*" >&2; exit 1; }

wine "$installer" /S
for file in Zelvoria.exe ZelvoriaSite.exe mise-a-jour.exe zelvoria-lot.exe aide.htm fenetre-principale.png fenetre-site.png Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "$file was not installed"
done
shortcut="$menu/Zelvoria.lnk"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
[ -f "$menu/Aide de Zelvoria.lnk" ] || fail "no Start-menu entry for the help page"
strings "$shortcut" | grep -qx 'C:\\Program Files\\Zelvoria\\Zelvoria.exe' || fail "the shortcut does not start the program"
# The working folder is stored as UTF-16 text.
strings -el "$shortcut" | grep -qx 'C:\\Program Files\\Zelvoria' || fail "the shortcut's working folder is not the program's"
site_shortcut="$menu/Zelvoria Site.lnk"
[ -f "$site_shortcut" ] || fail "no Start-menu shortcut for Zelvoria Site"
strings "$site_shortcut" | grep -qx 'C:\\Program Files\\Zelvoria\\ZelvoriaSite.exe' ||
  fail "the Zelvoria Site shortcut does not start its program"
strings -el "$site_shortcut" | grep -qx 'C:\\Program Files\\Zelvoria' ||
  fail "the Zelvoria Site shortcut's working folder is not the program's"

wine "$folder/Uninstall.exe" /S
# The uninstaller goes on from a copy of itself and the one started here ends at
# once; the copy removes the program folder before the Start-menu entries. So
# wait until every program of this prefix has ended, the copy included.
timeout 300 wineserver -w || fail "the uninstaller had not ended after 5 minutes"
[ ! -e "$folder" ] || fail "the program folder is still there after uninstalling"
[ ! -e "$menu" ] || fail "the Start-menu entries are still there after uninstalling"
echo "installer: installs, has its shortcuts, uninstalls cleanly"
