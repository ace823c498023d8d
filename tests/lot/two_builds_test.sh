#!/usr/bin/env bash
# The Windows zelvoria-lot.exe (under Wine) and the native zelvoria-lot on one
# site at once, as on a machine that has both: while a run of either writes the
# site, a run of the other is refused at once (exit 2) and touches nothing, not
# even the files the first has staged; once the first is done, the other
# writes. Each run is held once it has staged every page by
# zelvoria-lot-pannes (ZELVORIA_ATTENTE), the program beside each.
#   bash tests/lot/two_builds_test.sh WINDOWS_PROGRAM NATIVE_PROGRAM
native_program=$(realpath -m "$2")
. "$(dirname "$0")/lib.sh" "$1" wine
windows_program=$program

page() { printf '<html><head>\n<title>%s</title>\n</head><body>%s</body></html>\n' "$2" "$2" >"$1"; }
# The pages as they were (what a run stages or holds aside).
untouched() { diff -r -x '.zelvoria-*' "$1" "$2" >/dev/null || { echo "  $1 changed:"; diff -r -x '.zelvoria-*' "$1" "$2" | head; return 1; }; }
no_temporary() { [ -z "$(find "$1" -name '.zelvoria-*')" ] || { find "$1" -name '.zelvoria-*'; return 1; }; }
titled() { local p; for p in site/index.html site/a/un.htm; do grep -q "content=\"$1\"" "$p" || { echo "  $p: no $1"; return 1; }; done; }
wait_for() { local i; for i in $(seq 1 600); do [ -e "$1" ] && return 0; sleep 0.1; done; echo "  $1 never came"; return 1; }
staged() { find site -name '.zelvoria-*.tmp' | sort; }

# run BUILD ARGS...: the build's zelvoria-lot (windows or native), its exit code in $status.
run() {
  local build=$1; shift
  if [ "$build" = windows ]; then wine "$windows_program" "$@" >out.txt 2>err.txt; else "$native_program" "$@" >out.txt 2>err.txt; fi
  status=$?
  tr -d '\r' <err.txt >err.clean
}
# hold BUILD TITLE: starts the build's zelvoria-lot-pannes on the site, in the background ($held),
# and waits until it has staged every page with this title.
hold() {
  local build=$1 title=$2 marker=$work/attente
  printf 'page;titre;url;description;mots-cles\nindex.html;%s;http://www.a.fr;D;K\na/un.htm;%s;http://www.a.fr/un;D;K\n' \
    "$title" "$title" >"$title.csv"
  rm -f "$marker"
  if [ "$build" = windows ]; then
    ZELVORIA_PANNES= ZELVORIA_ATTENTE=$(winepath -w "$marker" 2>/dev/null) \
      wine "$(dirname "$windows_program")/zelvoria-lot-pannes.exe" appliquer "$title.csv" --site site >held.out 2>&1 &
  else
    ZELVORIA_PANNES= ZELVORIA_ATTENTE=$marker \
      "$(dirname "$native_program")/zelvoria-lot-pannes" appliquer "$title.csv" --site site >held.out 2>&1 &
  fi
  held=$!
  wait_for "$marker"
}
fresh_site() {
  rm -rf site avant; mkdir -p site/a
  page site/index.html Accueil; page site/a/un.htm Un
  cp -r site avant
}

if [ ! -x "$native_program" ] || [ ! -x "$(dirname "$native_program")/zelvoria-lot-pannes" ]; then
  skip "the native and the Windows programs on one site" "no native zelvoria-lot and zelvoria-lot-pannes at $native_program"
  finish; exit
fi

# Checks, over the last run ($status, err.clean) and the site.
refused() { status_is 2 && has err.clean "écrit déjà dans ce dossier"; }
kept() {  # what the held run staged, and every page, as they were
  [ "$(staged)" = "$before" ] && [ "$(staged | wc -l)" -eq 2 ] || { echo "  staged: $(staged)"; return 1; }
  untouched site avant
}
wrote() {  # wrote STATUS TITLE: exit 0, every page titled so, nothing of any run left (lock file included)
  [ "$1" -eq 0 ] || { echo "  exit $1"; head err.clean; return 1; }
  titled "$2" && no_temporary site
}
tidied() { [ "$(grep -c "exécution interrompue, supprimé" err.clean)" -eq 2 ] || { cat err.clean; return 1; }; }

printf 'page;titre;url;description;mots-cles\nindex.html;Second;http://www.a.fr;D;K\na/un.htm;Second;http://www.a.fr/un;D;K\n' >Second.csv
for holder in windows native; do
  other=native; [ $holder = native ] && other=windows
  fresh_site
  if check "a $holder run is held once it has staged its pages" hold $holder Premier; then
    before=$(staged)
    run $other appliquer Second.csv --site site
    check "$holder run writing: a $other run on the site is refused at once (2), another run named" refused
    check "$holder run writing: the $other run leaves its staged pages and every page as they were" kept
    run $other appliquer Second.csv --txt site
    check "$holder run writing: the $other run's --txt into the site is refused too (2)" refused
    rm -f attente
    wait "$held"; held_status=$?
    check "the $holder run then writes its pages (0), and leaves nothing, its lock file included" \
      wrote "$held_status" Premier
    run $other appliquer Second.csv --site site
    check "once the $holder run is done, the $other run writes (0)" wrote "$status" Second
  fi
  kill "$held" 2>/dev/null; wait "$held" 2>/dev/null

  # A run killed while it holds the site leaves its lock file: the other build's next run takes it over.
  fresh_site
  if check "a $holder run is held again" hold $holder Premier; then
    kill -9 "$held"; wait "$held" 2>/dev/null
    check "a $holder run killed while it writes leaves its lock file" test -f site/.zelvoria-verrou
    run $other appliquer Second.csv --site site
    check "the $other run then writes (0), and leaves nothing" wrote "$status" Second
    check "the $other run removes both files the killed $holder run staged" tidied
  fi
  kill -9 "$held" 2>/dev/null; wait "$held" 2>/dev/null
done

finish
