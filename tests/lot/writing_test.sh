#!/usr/bin/env bash
# zelvoria-lot trusted with a site: all pages or none, one run at a time,
# outputs that never replace what they must not, special files refused without
# waiting, links followed the same way on every system, French messages.
#   bash tests/lot/writing_test.sh PROGRAM [RUNNER]      (RUNNER: wine for the Windows exe)
. "$(dirname "$0")/lib.sh" "$@"
sep=/; native || sep='\'  # the separator messages use: the one of the folder as typed
# Why a case that runs the program as an ordinary user (root may write anywhere)
# cannot run here, or nothing when it can.
as_user_missing() {
  if ! native; then echo "Unix permissions: the native program only"
  elif [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "needs root and setpriv to run the program as another user"
  fi
}
as_user() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups "$program" "$@" >out.txt 2>err.txt
  status=$?
  tr -d '\r' <err.txt >err.clean
}
page() { printf '<html><head>\n<title>%s</title>\n</head><body>%s</body></html>\n' "$2" "$2" >"$1"; }
untouched() { diff -r "$1" "$2" >/dev/null || { echo "  $1 changed:"; diff -r "$1" "$2" | head; return 1; }; }
no_temporary() { [ -z "$(find "$1" -name '.zelvoria-*')" ] || { find "$1" -name '.zelvoria-*'; return 1; }; }

mkdir -p site/a site/b
page site/a/un.htm Un; page site/b/deux.htm Deux; page site/index.html Accueil
printf 'page;titre;url;description;mots-cles\nindex.html;Accueil;http://www.a.fr;D;K\na/un.htm;Un;http://www.a.fr/un;D;K\nb/deux.htm;Deux;http://www.a.fr/deux;D;K\n' >t.csv
cp -r site avant

# --- All pages or none: a folder that cannot be written stops the run before any page changes.
missing=$(as_user_missing)
if [ -n "$missing" ]; then
  skip "read-only folder" "$missing"
else
  chmod 755 "$work" && chown -R nobody site && chmod 555 site/b
  as_user appliquer t.csv --site site
  check "read-only folder: exit 1, the page named, in French" \
    bash -c '[ '$status' -eq 1 ] && grep -q "site/b/deux.htm : création du fichier temporaire impossible : accès refusé" err.clean'
  check "read-only folder: no page written, not even those before it" untouched site avant
  check "read-only folder: no temporary file left" no_temporary site
  check "read-only folder: the summary says nothing was written" has err.clean "Rien n'a été écrit"
  chmod 755 site/b; chown -R "$(id -u)" site
fi

# --- One run at a time: a second run while the site is locked touches nothing.
if ! native; then
  skip "locked site" "flock: the native program's lock only"
elif ! command -v flock >/dev/null; then
  skip "locked site" "needs flock"
else
  # The holder says when it has the lock through a FIFO, opened here at both
  # ends so that neither side waits on opening it and the read can time out.
  mkfifo held
  exec 3<>held
  flock --no-fork site sh -c 'echo >held; exec sleep 600' &
  holder=$!
  check "locked site: another process holds the lock" read -r -t 60 -u 3
  exec 3<&-
  lot appliquer t.csv --site site
  check "locked site: the second run is refused at once (2), saying why" \
    bash -c '[ '$status' -eq 2 ] && grep -q "zelvoria-lot ou Zelvoria Site écrit déjà dans ce dossier" err.clean'
  check "locked site: no page written" bash -c 'diff -r -x ".zelvoria-*" site avant >/dev/null'
  kill "$holder"; wait "$holder" 2>/dev/null
  rm held
  lot appliquer t.csv --site site
  check "a killed run's lock frees itself: the next run writes (0)" status_is 0
  cp -r avant/. site/
fi
lot appliquer t.csv --site site
check "after a run nothing is left in the site but its pages" \
  bash -c '[ "$(find site -type f | sort | tr "\n" " ")" = "site/a/un.htm site/b/deux.htm site/index.html " ]'
cp -r avant/. site/

# --- Special files: refused before they are opened, nothing written, nothing left.
mkfifo site/tube.htm
printf 'page;titre;url;description;mots-cles\nindex.html;A;http://www.a.fr;D;K\ntube.htm;T;http://www.a.fr;D;K\n' >tube.csv
timeout 60 $runner "$program" appliquer tube.csv --site site >out.txt 2>err.txt; status=$?; tr -d '\r' <err.txt >err.clean
check "a FIFO where a page should be: refused without waiting (1), in French" \
  bash -c '[ '$status' -eq 1 ] && grep -q "tube.htm : ce n.est pas un fichier ordinaire" err.clean'
check "a FIFO where a page should be: nothing written" bash -c 'diff -r -x tube.htm site avant >/dev/null'
rm site/tube.htm
mkdir -p textes && mkfifo textes/index.txt
timeout 60 $runner "$program" appliquer t.csv --txt textes >out.txt 2>err.txt; status=$?; tr -d '\r' <err.txt >err.clean
check "a FIFO where a .txt goes: refused without waiting (1)" \
  bash -c '[ '$status' -eq 1 ] && grep -q "index.txt : ce n.est pas un fichier ordinaire" err.clean'
check "--txt is all or nothing: no other .txt written, no temporary file" \
  bash -c '[ -z "$(find textes -name "*.txt" -type f)" ] && [ -z "$(find textes -name ".zelvoria-*")" ]'
rm textes/index.txt; mkdir -p textes/a/un.txt
lot appliquer t.csv --txt textes
check "a folder where a .txt goes: refused (1), no .txt written" \
  bash -c '[ '$status' -eq 1 ] && grep -q "un.txt : c.est un dossier (ligne 3)" err.clean && [ -z "$(find textes -name "*.txt" -type f)" ]'
rmdir textes/a/un.txt
mkdir dossier.csv
lot verifier dossier.csv
check "a table that is a folder is a table error (2)" bash -c '[ '$status' -eq 2 ] && grep -q "dossier.csv : c.est un dossier" err.clean'
mkfifo tube.csv.fifo
timeout 60 $runner "$program" verifier tube.csv.fifo >out.txt 2>err.txt; status=$?
check "a table that is a FIFO: refused without waiting (2)" status_is 2
printf 'fichier' >pas-un-dossier
lot verifier pas-un-dossier/t.csv
check "no English system message: a path through a file" \
  bash -c '[ '$status' -eq 2 ] && grep -q "pas-un-dossier/t.csv : " err.clean && ! grep -qi "not a directory\|no such" err.clean'

# --- Outputs of extraire: never over a page, the other output or a folder; links written through.
lot extraire site -o site/index.html
check "-o naming a page of the site: refused (2), the page untouched" \
  bash -c '[ '$status' -eq 2 ] && grep -q "page du site" err.clean && cmp -s site/index.html avant/index.html'
lot extraire site -o sortie.csv --rapport sortie.csv
check "-o and --rapport naming the same file: refused (2), nothing written" \
  bash -c '[ '$status' -eq 2 ] && [ ! -e sortie.csv ]'
lot extraire site -o -
check "-o - is standard output" bash -c '[ '$status' -eq 0 ] && grep -q "^index.html;Accueil" out.txt'
printf 'ancien' >vrai.csv; ln -s vrai.csv lien.csv
if ! native; then
  skip "-o through a link, into a FIFO, to /dev/stdout" "Unix links and FIFOs: the native program only"
else
  lot extraire site -o lien.csv
  check "-o through a symbolic link: the link kept, its target replaced" \
    bash -c '[ -L lien.csv ] && grep -q "^index.html;Accueil" vrai.csv'
  mkfifo sortie.fifo
  (cat sortie.fifo >lu.csv) &
  reader=$!
  timeout 60 $runner "$program" extraire site -o sortie.fifo >out.txt 2>err.txt; status=$?
  wait "$reader"
  check "-o naming a FIFO writes into it, in place" bash -c '[ '$status' -eq 0 ] && [ -p sortie.fifo ] && grep -q "^index.html;Accueil" lu.csv'
  lot extraire site -o /dev/stdout
  check "-o /dev/stdout works" bash -c '[ '$status' -eq 0 ] && grep -q "^index.html;Accueil" out.txt'
fi
printf 'reste' >.zelvoria-sortie-00000000000000bb.tmp
printf 'mis en place' >.zelvoria-00000000000000cc.tmp
lot extraire site -o relu.csv
check "extraire removes the output temporary a killed run left, and no staged page of another run" \
  bash -c '[ '$status' -eq 0 ] && [ ! -e .zelvoria-sortie-00000000000000bb.tmp ] && [ -e .zelvoria-00000000000000cc.tmp ]'
rm -f .zelvoria-00000000000000cc.tmp

# --- extraire: a folder it cannot read is named, exit 1; a page under two names gives one row.
missing=$(as_user_missing)
if [ -n "$missing" ]; then
  skip "unreadable folder" "$missing"
else
  chmod 000 site/b
  as_user extraire site -o -
  check "an unreadable folder is named with its path, exit 1" \
    bash -c '[ '$status' -eq 1 ] && grep -q "^site/b : dossier illisible : accès refusé" err.clean'
  chmod 755 site/b
fi
lot appliquer t.csv --site site
ln site/a/un.htm site/a/zz-meme.htm 2>/dev/null || ln -s un.htm site/a/zz-meme.htm
lot extraire site -o deux-noms.csv
check "a page under two names: one row, a note names the other" \
  bash -c '[ "$(grep -c "^a/" deux-noms.csv)" -eq 1 ] && grep -q "zz-meme.htm : même fichier que « a/un.htm »" err.clean'
lot appliquer deux-noms.csv --site site
check "a page under two names: the table extraire wrote is accepted back" status_is 0
rm site/a/zz-meme.htm
cp -r avant/. site/

# A name no table cell can hold (an old Windows name copied as is, a line break): named, no row, exit 1.
if ! native; then
  skip "names no table cell can hold" "Unix file names of any bytes: the native program only"
else
  page "site/$(printf 'Nouveaut\xe9s.htm')" Nouveau; page "site/$(printf 'a\nb.htm')" Ligne
  lot extraire site -o noms.csv
  check "a page name that is not UTF-8 is named and gives no row, exit 1" \
    bash -c '[ '$status' -eq 1 ] && grep -q "site/Nouveautés.htm : nom illisible" err.clean && grep -q "site/a?b.htm : nom illisible" err.clean'
  lot appliquer noms.csv --site site --essai
  check "the table extraire wrote beside such names reads back (no encoding error)" \
    bash -c '[ '$status' -ne 2 ] && ! grep -q "encodage" err.clean'
  rm "site/$(printf 'Nouveaut\xe9s.htm')" "site/$(printf 'a\nb.htm')"
fi

# --- Links: the same pages refused natively and under Wine.
mkdir -p dehors && page dehors/p.htm Dehors
ln -s ../dehors site/lie
ln -s index.html site/raccourci.htm
ln -s boucle1.htm site/boucle2.htm; ln -s boucle2.htm site/boucle1.htm
printf 'page;titre;url;description;mots-cles\nlie/p.htm;T;http://www.a.fr;D;K\nboucle1.htm;T;http://www.a.fr;D;K\n' >liens.csv
lot appliquer liens.csv --site site
check "a page outside the folder through a linked folder is refused" has err.clean "lie${sep:-/}p.htm : un lien mène hors du dossier du site"
check "a link loop is a loop" has err.clean "boucle1.htm : boucle de liens"
check "linked pages: nothing written outside the folder" cmp -s dehors/p.htm <(printf '<html><head>\n<title>Dehors</title>\n</head><body>Dehors</body></html>\n')
rm site/boucle1.htm site/boucle2.htm
printf 'page;titre;url;description;mots-cles\nraccourci.htm;Par le lien;http://www.a.fr;D;K\n' >raccourci.csv
lot appliquer raccourci.csv --site site
check "a page that is a link: its target written, the link kept" \
  bash -c '[ '$status' -eq 0 ] && [ -L site/raccourci.htm ] && grep -q "content=\"Par le lien\"" site/index.html'
rm site/lie site/raccourci.htm
cp -r avant/. site/

# --- The command line.
lot appliquer t.csv --site site --site avant
check "--site given twice is a usage error that says so" \
  bash -c '[ '$status' -eq 2 ] && grep -q "option --site est donnée deux fois" err.clean'
lot verifier t.csv --site absent
check "verifier --site on a missing folder is exit 2" status_is 2
lot verifier "$work/t.csv" --site "$work/site"
check "a path starting with / is a path, not an option" status_is 0
printf 'page;titre;url;description;mots-cles\nb/absente.htm;T;http://www.a.fr;D;K\n' >absente.csv
lot verifier absente.csv --site site
check "a path in a message uses one separator" \
  bash -c 'grep -q "absente.htm : page introuvable" err.clean && ! grep "absente.htm" err.clean | grep -q "\\\\.*/\\|/.*\\\\"'

finish
