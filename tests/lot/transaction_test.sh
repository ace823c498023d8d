#!/usr/bin/env bash
# The site transaction as a user meets it: each step of it made to fail by the
# system (zelvoria-lot-pannes fails the call a test names), other runs and
# other people's files about while it stages, outputs that must not land on
# what they would destroy, and the limits of each system.
# zelvoria-lot-pannes is the program beside PROGRAM.
#   bash tests/lot/transaction_test.sh PROGRAM [RUNNER]   (RUNNER: wine for the Windows exes)
. "$(dirname "$0")/lib.sh" "$@"
failing=$(dirname "$program")/zelvoria-lot-pannes${program##*/zelvoria-lot}
sep=/; native || sep='\'
# Runs the program that fails the system calls $failures names.
failing() {
  ZELVORIA_PANNES=$failures $runner "$failing" "$@" >out.txt 2>err.txt
  status=$?
  tr -d '\r' <err.txt >err.clean
}
page() { printf '<html><head>\n<title>%s</title>\n</head><body>%s</body></html>\n' "$2" "$2" >"$1"; }
untouched() { diff -r "$1" "$2" >/dev/null || { echo "  $1 changed:"; diff -r "$1" "$2" | head; return 1; }; }
# Nothing the program makes is left (the two user files named like ours stay).
no_temporary() {
  [ -z "$(find "$1" -name '.zelvoria-*' ! -name '.zelvoria-notes.tmp' ! -name '.zelvoria-0123456789abcdef.tmp')" ] ||
    { find "$1" -name '.zelvoria-*'; return 1; }
}
all_new() { local p; for p in "$@"; do grep -q 'name="Title"' "$p" || { echo "  $p is old"; return 1; }; done; }
# The path the program is given for a file of the test: as Windows names it under Wine.
for_program() { if native; then echo "$work/$1"; else winepath -w "$work/$1" 2>/dev/null; fi; }
# Waits for a file another process makes once it is where the test wants it.
wait_for() { local i; for i in $(seq 1 600); do [ -e "$1" ] && return 0; sleep 0.1; done; echo "  $1 never came"; return 1; }

fresh_site() {
  rm -rf site; mkdir -p site/a site/b
  page site/a/un.htm Un; page site/b/deux.htm Deux; page site/index.html Accueil
  rm -rf avant; cp -r site avant
}
printf 'page;titre;url;description;mots-cles\nindex.html;Accueil;http://www.a.fr;D;K\na/un.htm;Un;http://www.a.fr/un;D;K\nb/deux.htm;Deux;http://www.a.fr/deux;D;K\n' >t.csv

# --- Each step made to fail (a full disk at each page): before the first rename nothing changes; a failed
# rename names its page.
for failures in creation:1 creation:2 creation:3 ecriture:1 ecriture:2 ecriture:3 vidage:1; do
  fresh_site
  failing appliquer t.csv --site site
  check "$failures: exit 1, the failure said in French" bash -c '[ '$status' -eq 1 ] && grep -q "Rien n.a été écrit" err.clean'
  check "$failures: every page as it was, no temporary left" bash -c "$(declare -f untouched no_temporary); untouched site avant && no_temporary site"
done
fresh_site
failures=renommage:2
failing appliquer t.csv --site site
check "a rename failing once all is staged: exit 1, the page named, the user told to run again" \
  bash -c '[ '$status' -eq 1 ] && grep -q " : remplacement impossible : accès refusé : page laissée telle quelle" err.clean &&
           grep -q "relancez la commande pour finir" err.clean && grep -q "2 pages écrites" err.clean'
check "a rename failing: no temporary left" no_temporary site
lot appliquer t.csv --site site
check "a rename failing: the next run finishes the job (0), one page written" bash -c '[ '$status' -eq 0 ] && grep -q "1 page écrite" err.clean'
check "a rename failing: every page new after the next run" all_new site/index.html site/a/un.htm site/b/deux.htm
fresh_site
failures=verrou:1
failing appliquer t.csv --site site
check "a lock refused: exit 2, another run named, nothing written" \
  bash -c '[ '$status' -eq 2 ] && grep -q "écrit déjà dans ce dossier" err.clean && '"$(declare -f untouched); untouched site avant"
failures=liste:2
failing extraire site -o table.csv
check "a folder that cannot be listed: extraire names it, exit 1" \
  bash -c '[ '$status' -eq 1 ] && grep -q "dossier illisible : accès refusé" err.clean'
failures=ecriture:1
failing extraire site -o table.csv
check "an output that cannot be written: named, exit 1, the old output kept, no temporary" \
  bash -c '[ '$status' -eq 1 ] && grep -q "table.csv : écriture impossible : disque plein" err.clean && [ -z "$(ls -A | grep zelvoria)" ]'

# --- Other runs and a user's files while a run stages: held before its commit, the run waits for the test.
fresh_site
page site/a/trois.htm Trois
printf 'des notes' >site/.zelvoria-notes.tmp
printf 'page;titre;url;description;mots-cles\nun.htm;Un;http://www.a.fr/un;D;K\n' >sous.csv
printf 'page;titre;url;description;mots-cles\nsite/index.html;Accueil;http://www.a.fr;D;K\n' >autour.csv
rm -f attente
ZELVORIA_PANNES= ZELVORIA_ATTENTE=$(for_program attente) $runner "$failing" appliquer t.csv --site site >first.out 2>first.err &
first=$!
if wait_for attente; then
  staged=$(find site -name '.zelvoria-*.tmp' ! -name '.zelvoria-notes.tmp' | sort)
  lot extraire site -o table.csv
  check "while a run stages, extraire reads and removes none of its files" \
    bash -c '[ '$status' -eq 0 ] && [ "$(find site -name ".zelvoria-*.tmp" ! -name ".zelvoria-notes.tmp" | sort)" = "'"$staged"'" ]'
  check "the run had staged its three pages" bash -c '[ $(echo "'"$staged"'" | wc -l) -eq 3 ]'
  lot appliquer sous.csv --site site/a
  check "a run on a folder inside the site is refused at once (2)" \
    bash -c '[ '$status' -eq 2 ] && grep -q "écrit déjà dans ce dossier, ou dans un dossier qui le contient" err.clean'
  lot appliquer autour.csv --site .
  check "a run on a folder around the site is refused at once (2)" status_is 2
  lot appliquer t.csv --txt site/b
  check "--txt into a folder of the site is refused too (2)" status_is 2
  rm -f attente
  wait "$first"; first_status=$?
  check "the first run then writes every page (0)" \
    bash -c '[ '$first_status' -eq 0 ] && '"$(declare -f all_new); all_new site/index.html site/a/un.htm site/b/deux.htm"
  check "a user's .zelvoria-notes.tmp is never removed" bash -c '[ "$(cat site/.zelvoria-notes.tmp)" = "des notes" ]'
  check "no temporary left by the first run" no_temporary site
fi
kill "$first" 2>/dev/null; wait "$first" 2>/dev/null

# --- A run killed once it has staged: its journal tells the next run which files were its own.
fresh_site
printf 'des notes' >site/.zelvoria-0123456789abcdef.tmp   # a user's file with a name like ours
rm -f attente
ZELVORIA_PANNES= ZELVORIA_ATTENTE=$(for_program attente) $runner "$failing" appliquer t.csv --site site >/dev/null 2>&1 &
killed=$!
if wait_for attente; then
  kill -9 "$killed"; wait "$killed" 2>/dev/null
  check "a killed run leaves its journal and its three staged pages" \
    bash -c '[ $(find site -name ".zelvoria-*.journal" | wc -l) -eq 1 ] && [ $(find site -name ".zelvoria-*-*.tmp" | wc -l) -eq 3 ]'
  lot extraire site -o table.csv
  check "extraire leaves a killed run's files to the next run that writes" \
    bash -c '[ $(find site -name ".zelvoria-*-*.tmp" | wc -l) -eq 3 ]'
  printf 'page;titre;url;description;mots-cles\nindex.html;Accueil;http://www.a.fr;D;K\n' >accueil.csv
  lot appliquer accueil.csv --site site
  check "the next run removes every page the killed run staged, in folders its own table never names" \
    bash -c '[ '$status' -eq 0 ] && [ $(grep -c "exécution interrompue, supprimé" err.clean) -eq 3 ] && '"$(declare -f no_temporary); no_temporary site"
  check "a user's file named like a temporary is never removed" bash -c '[ "$(cat site/.zelvoria-0123456789abcdef.tmp)" = "des notes" ]'
fi
kill -9 "$killed" 2>/dev/null; wait "$killed" 2>/dev/null
# Killed, then the site moved: its journal still finds its files under the new name.
fresh_site
rm -f attente
ZELVORIA_PANNES= ZELVORIA_ATTENTE=$(for_program attente) $runner "$failing" appliquer t.csv --site site >/dev/null 2>&1 &
killed=$!
if wait_for attente; then
  kill -9 "$killed"; wait "$killed" 2>/dev/null
  rm -rf site-deplace; mv site site-deplace
  lot appliquer accueil.csv --site site-deplace
  check "a killed run's files are found again once its site has moved" \
    bash -c '[ '$status' -eq 0 ] && '"$(declare -f no_temporary); no_temporary site-deplace"
  rm -rf site-deplace
fi
kill -9 "$killed" 2>/dev/null; wait "$killed" 2>/dev/null

# --- --txt never replaces the table, a file it did not write, or a page through a link.
fresh_site
mkdir -p blocs
python3 - <<'EOF'
rows = "page\ttitre\turl\tdescription\tmots-cles\r\npages.html\tP\thttp://www.a.fr\tD\tK\r\nrobots.html\tR\thttp://www.a.fr\tD\tK\r\n"
open("blocs/pages.txt", "wb").write(b"\xff\xfe" + rows.encode("utf-16-le"))
EOF
printf 'User-agent: *\nDisallow: /prive/\n' >blocs/robots.txt
cp blocs/pages.txt table-avant.txt
cp blocs/robots.txt robots-avant.txt
lot appliquer blocs/pages.txt --txt blocs
check "--txt: the table itself is never replaced, nor robots.txt; exit 1, each named" \
  bash -c '[ '$status' -eq 1 ] && grep -q "pages.txt : c.est le tableau lu" err.clean && grep -q "robots.txt : ce fichier existe et n.est pas un bloc" err.clean'
check "--txt: the table is as it was" same_bytes blocs/pages.txt table-avant.txt
check "--txt: robots.txt is as it was" same_bytes blocs/robots.txt robots-avant.txt
if native; then
  mkdir -p liens
  page liens/a.html A
  cp liens/a.html a-avant.html
  ln -s a.html liens/a.txt
  printf 'page;titre;url;description;mots-cles\na.html;A;http://www.a.fr;D;K\n' >liens.csv
  lot appliquer liens.csv --txt liens
  check "--txt: a link to a page is never written through (exit 1, named)" \
    bash -c '[ '$status' -eq 1 ] && grep -q "a.txt : un lien mène à un fichier qui n.est pas un .txt" err.clean'
  check "--txt: the page behind the link is as it was" same_bytes liens/a.html a-avant.html
  ln -s nulle-part.txt liens/b.txt
  printf 'page;titre;url;description;mots-cles\nb.html;B;http://www.a.fr;D;K\n' >lien-brise.csv
  lot appliquer lien-brise.csv --txt liens
  check "--txt: a dangling link is neither replaced nor followed (exit 1, named)" \
    bash -c '[ '$status' -eq 1 ] && grep -q "b.txt : lien vers un fichier absent" err.clean && [ -L liens/b.txt ] && [ ! -e liens/nulle-part.txt ]'
  lot appliquer t.csv --txt blocs2
  lot appliquer t.csv --txt blocs2
  check "--txt: its own files are replaced again (0)" status_is 0
else
  skip "--txt through a link" "symbolic links: the native program only"
fi

# --- A page with two names: both show the new block.
fresh_site
if ln site/index.html site/accueil.html 2>/dev/null; then
  lot appliquer t.csv --site site
  check "two names of one page: exit 0, both show the new block" \
    bash -c '[ '$status' -eq 0 ] && '"$(declare -f all_new); all_new site/index.html site/accueil.html"
  check "two names of one page: each name replaced by its own file" bash -c '! [ site/index.html -ef site/accueil.html ]'
  check "two names of one page: the summary counts the rows" has err.clean "3 pages écrites, 0 inchangée, 0 refusée."
  fresh_site
  mkdir -p sauvegarde
  ln site/index.html sauvegarde/index.html
  lot appliquer t.csv --site site
  check "a name outside the site (a backup made of hard links) keeps the old page" \
    bash -c '[ '$status' -eq 0 ] && cmp -s sauvegarde/index.html avant/index.html'
else
  skip "two names of one page" "this file system has no hard links"
fi

# --- A site on a read-only medium is said to be read-only, never held by another run.
fresh_site
mkdir -p lecture-seule
if mount --bind site lecture-seule 2>/dev/null && mount -o remount,ro,bind lecture-seule 2>/dev/null; then
  lot appliquer t.csv --site lecture-seule
  check "a site on a read-only medium: the run says so, never that another run writes (exit 1 or 2)" \
    bash -c '[ '$status' -ne 0 ] && grep -q "lecture seule" err.clean && ! grep -q "écrit déjà" err.clean'
  check "a site on a read-only medium: every page as it was" untouched site avant
  umount lecture-seule
else
  skip "a site on a read-only medium" "mounting a folder read-only needs root"
fi

# --- The lock file's name taken by a folder (or, natively, by a link): named, nothing written, nothing made.
fresh_site
mkdir site/.zelvoria-verrou
lot appliquer t.csv --site site
rmdir site/.zelvoria-verrou
check "a folder where the lock file goes is named as such (2), every page as it was" \
  bash -c '[ '$status' -eq 2 ] && grep -q "un dossier porte le nom du fichier de verrou" err.clean && '"$(declare -f untouched); untouched site avant"
if native; then
  ln -s ../ailleurs site/.zelvoria-verrou
  lot appliquer t.csv --site site
  check "a link where the lock file goes is named as such (2), never followed" \
    bash -c '[ '$status' -eq 2 ] && grep -q "le fichier de verrou (.zelvoria-verrou) n.est pas un fichier ordinaire" err.clean && [ ! -e ailleurs ]'
  rm site/.zelvoria-verrou
fi

if native; then
  skip "Windows device names, long paths" "the Windows program only"
  # --- A file-size limit is an ordinary write error: named, exit 1, nothing left.
  fresh_site
  { printf '<html><head>\n</head><body>'; head -c 40000 /dev/zero | tr '\0' x; printf '</body></html>\n'; } >site/a/un.htm
  rm -rf avant; cp -r site avant
  (ulimit -f 20; lot appliquer t.csv --site site; echo "$status" >limit.status; cp err.clean limit.err)
  check "a file-size limit: exit 1, the page named, no signal" \
    bash -c '[ "$(cat limit.status)" -eq 1 ] && grep -q "un.htm : écriture impossible : fichier trop grand" limit.err'
  check "a file-size limit: every page as it was, no temporary left" \
    bash -c "$(declare -f untouched no_temporary); untouched site avant && no_temporary site"

  # --- extraire names every page it cannot read: a loop, a dangling link, a FIFO.
  fresh_site
  ln -s boucle.html site/boucle.html
  ln -s absente.html site/perdue.html
  mkfifo site/tube.html
  lot extraire site -o table.csv
  check "extraire: a loop, a dangling link and a FIFO are each named, exit 1" \
    bash -c '[ '$status' -eq 1 ] && grep -q "boucle.html : boucle de liens" err.clean &&
             grep -q "perdue.html : lien vers un fichier absent" err.clean && grep -q "tube.html : ce n.est pas un fichier ordinaire" err.clean'
  check "extraire: the readable pages still give their rows" bash -c '[ $(grep -c "\.htm" table.csv) -eq 3 ]'
else
  skip "a file-size limit, unreadable page names" "ulimit, FIFOs and Unix links: the native program only"
  # --- Windows: names the system keeps for devices, long paths.
  fresh_site
  page site/con.html Con; page site/aux.htm Aux; page site/nul.html Nul
  printf 'page;titre;url;description;mots-cles\ncon.html;C;http://www.a.fr;D;K\naux.htm;A;http://www.a.fr;D;K\nnul.html;N;http://www.a.fr;D;K\n' >reserves.csv
  lot appliquer reserves.csv --site site
  check "Windows: con.html, aux.htm, nul.html are not ordinary files (1), each named" \
    bash -c '[ '$status' -eq 1 ] && [ $(grep -c "ce n.est pas un fichier ordinaire" err.clean) -eq 3 ]'
  long=site/$(printf 'dossier-au-nom-long-%02d/' $(seq 1 14))
  mkdir -p "$long"
  page "${long}page.htm" Longue
  printf 'page;titre;url;description;mots-cles\n%spage.htm;Longue;http://www.a.fr;D;K\n' "${long#site/}" >long.csv
  lot appliquer long.csv --site site
  check "Windows: a page whose full path passes 259 characters is written (0)" \
    bash -c '[ '$status' -eq 0 ] && grep -q "name=\"Title\"" "'"${long}page.htm"'"'
fi

finish
