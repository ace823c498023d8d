#!/usr/bin/env bash
# zelvoria-lot used as a person uses it: real files in a fresh folder, real exit
# codes, pages and text files compared byte for byte with what they must hold.
#   bash tests/lot/lot_test.sh PROGRAM [RUNNER]      (RUNNER: wine for the Windows exe)
# Prints one line per check and "N passed, N failed, N skipped" at the end.
. "$(dirname "$0")/lib.sh" "$@"

credit='<!-- Zelvoria par Dravenel, http://www.zelvoria.example//-->'

# The site: a UTF-8 page with LF line ends, a Windows-1252 page with CR LF.
mkdir -p site/vieux
printf '<!DOCTYPE html>\n<html lang="fr">\n<head>\n<meta charset="utf-8">\n<title>Accueil</title>\n<meta name="description" content="ancienne">\n<meta name="viewport" content="width=device-width">\n</head>\n<body><p>\xc3\xa9t\xc3\xa9</p></body>\n</html>\n' >site/index.html
printf '<HTML>\r\n<HEAD><TITLE>Caf\xe9</TITLE></HEAD>\r\n<BODY>cr\xe8me</BODY>\r\n</HTML>\r\n' >site/vieux/cafe.htm
printf 'page;titre;url;description;mots-cl\xc3\xa9s;robots;langue\r\nindex.html;\xc3\x89t\xc3\xa9 "chaud" & sec;http://www.exemple.fr;Accueil du site;\xc3\xa9t\xc3\xa9, soleil;toutes;fr\r\nvieux/cafe.htm;Caf\xc3\xa9;http://www.exemple.fr/cafe;Le caf\xc3\xa9;caf\xc3\xa9;premi\xc3\xa8re;\r\n' >table.csv
cp -r site original

expected_index=$(printf '<!DOCTYPE html>\n<html lang="fr">\n<head>\n<meta charset="utf-8">\n%s\n<meta name="Title" content="\xc3\x89t\xc3\xa9 &quot;chaud&quot; &amp; sec">\n<meta name="Identifier-url" content="http://www.exemple.fr">\n<meta name="Description" content="Accueil du site">\n<meta name="keywords" content="\xc3\xa9t\xc3\xa9, soleil">\n<meta name="robots" content="index,follow,all">\n<meta name="language" content="fr">\n%s\n<title>\xc3\x89t\xc3\xa9 "chaud" &amp; sec</title>\n<meta name="viewport" content="width=device-width">\n</head>\n<body><p>\xc3\xa9t\xc3\xa9</p></body>\n</html>\n_' "$credit" "$credit")
printf '%s' "${expected_index%_}" >expected-index.html
printf '<HTML>\r\n<HEAD>\r\n%s\r\n<meta http-equiv="content-type" content="text/html; charset=iso-8859-1">\r\n<meta name="Title" content="Caf\xe9">\r\n<meta name="Identifier-url" content="http://www.exemple.fr/cafe">\r\n<meta name="Description" content="Le caf\xe9">\r\n<meta name="keywords" content="caf\xe9">\r\n<meta name="robots" content="index,nofollow">\r\n%s\r\n<TITLE>Caf\xe9</TITLE></HEAD>\r\n<BODY>cr\xe8me</BODY>\r\n</HTML>\r\n' "$credit" "$credit" >expected-cafe.htm
# What the window saves for the first row: Windows-1252, CR LF, no final line end.
printf '%s\r\n<meta http-equiv="content-type" content="text/html; charset=iso-8859-1">\r\n<meta name="Title" content="\xc9t\xe9 "chaud" & sec">\r\n<meta name="Identifier-url" content="http://www.exemple.fr">\r\n<meta name="Description" content="Accueil du site">\r\n<meta name="keywords" content="\xe9t\xe9, soleil">\r\n<meta name="Robot" content="index,follow,all">\r\n<meta name="language" content="fr">\r\n%s' "$credit" "$credit" >expected-index.txt

lot --help
check "--help prints the French help, exit 0" bash -c '[ '$status' -eq 0 ] && grep -q "Utilisation" out.txt'
check "--help gives --exclure on the line of each command that takes it" \
  bash -c 'grep -q "^  zelvoria-lot verifier .*\[--exclure MOTIF\]" out.txt && grep -q "^  zelvoria-lot extraire .*\[--exclure MOTIF\]" out.txt'
lot --version
check "--version names the program" bash -c '[ '$status' -eq 0 ] && grep -q "^zelvoria-lot [0-9]" out.txt'
lot appliquer table.csv
check "appliquer without --site or --txt is a usage error (2)" status_is 2
lot inconnu
check "an unknown command is a usage error (2)" status_is 2

lot verifier table.csv --site site
check "verifier: a good table and site, exit 0" status_is 0
check "verifier lists the page's own tags the block takes over" has out.txt 'balise retirée : <meta name="description" content="ancienne">'
lot appliquer table.csv --site site --essai
check "--essai: exit 0" status_is 0
check "--essai: one line per page with what would happen" has out.txt "index.html : nouveau bloc"
check "--essai: lists the tags that would go" has out.txt 'balise retirée : <meta name="description" content="ancienne">'
check "--essai: lists the title element's change" has out.txt 'titre : « Accueil » → « Été "chaud" & sec »'
check "--essai writes nothing" diff -r site original

lot appliquer table.csv --site site
check "appliquer: exit 0" status_is 0
check "appliquer: the UTF-8 page holds its block and its new title, values escaped, the old description gone" same_bytes site/index.html expected-index.html
check "appliquer: the Windows-1252 page holds its block with CR LF and its charset" same_bytes site/vieux/cafe.htm expected-cafe.htm
check "appliquer: the summary counts the pages" has err.clean "2 pages écrites, 0 inchangée, 0 refusée."
touch -d '2001-01-01 00:00' site/index.html site/vieux/cafe.htm
lot appliquer table.csv --site site
check "appliquer again: exit 0, nothing to change" status_is 0
check "appliquer again: both pages unchanged" has err.clean "0 page écrite, 2 inchangées"
check "appliquer again: pages not touched (same time)" bash -c '[ "$(stat -c %Y site/index.html)" = "$(date -d "2001-01-01 00:00" +%s)" ]'
check "appliquer again: no temporary file left" bash -c '[ -z "$(find site -name ".zelvoria-*")" ]'

lot appliquer table.csv --txt textes
check "--txt: exit 0" status_is 0
check "--txt: the file holds exactly what the window saves" same_bytes textes/index.txt expected-index.txt
check "--txt: folders are created" test -f textes/vieux/cafe.txt
mkdir -p auteur && printf '<html><head>\n<meta name="AUTHOR" content="Moi">\n</head></html>' >auteur/p.htm
printf 'page;titre;url;description;mots-cles;auteur\np.htm;T;http://www.exemple.fr;D;K;\n' >vide.csv
lot verifier vide.csv --site auteur
check "verifier warns when a tag goes while its column is empty" has err.clean 'la colonne « auteur » est vide'
printf 'page;titre;url;description;mots-cles\nx.htm;Cyrillique \xd0\x96;http://www.a.fr;d;k\n' >cyrillic.csv
lot appliquer cyrillic.csv --txt textes2
check "--txt: a character outside Windows-1252 is a row error (1), nothing written" \
  bash -c '[ '$status' -eq 1 ] && grep -q "Windows-1252" err.clean && [ ! -e textes2/x.txt ]'

# A table with problems writes nothing at all.
cp -r site before-bad
printf '<html><head><title>x</title></head></html>' >site/lecture-seule.htm
chmod a-w site/lecture-seule.htm
printf 'rien' >site/sans-tete.htm
printf 'page,titre,url,description,mots-cles\nindex.html,Autre titre,http://www.exemple.fr,Autre,autre\nlecture-seule.htm,T,http://www.exemple.fr,D,K\nsans-tete.htm,T,http://www.exemple.fr,D,K\nabsente.htm,T,http://www.exemple.fr,D,K\n' >pages-en-erreur.csv
lot appliquer pages-en-erreur.csv --site site
check "refused pages: exit 1" status_is 1
check "a read-only page is refused" has err.clean "lecture-seule.htm : page en lecture seule"
check "a page with no head is refused" has err.clean "sans-tete.htm : pas de balise <head>"
check "a missing page is refused" has err.clean "absente.htm : page introuvable"
check "refused pages: the good page is not written either" same_bytes site/index.html before-bad/index.html
rm -f site/sans-tete.htm; chmod u+w site/lecture-seule.htm; rm -f site/lecture-seule.htm

printf 'page;titre;url;description;mots-cles;robots\nindex.html;%s;http://www.exemple.fr;D;K;\n../dehors.htm;T;http://www.exemple.fr;D;K;\nindex.html;T;http://;D;K;tous\n' "$(printf 'x%.0s' $(seq 101))" >lignes-en-erreur.csv
lot appliquer lignes-en-erreur.csv --site site
check "row errors: exit 1" status_is 1
check "row errors: a title over the window's bound is only a warning for pages" \
  has err.clean "ligne 2 : avertissement : colonne « titre » : 101 caractères, plus que les 100 de la fenêtre"
check "row errors: a path out of the folder" has err.clean 'ligne 3 : colonne « page », valeur « ../dehors.htm »'
check "row errors: the url check and a bad robots value" bash -c 'grep -q "ligne 4 : Il manque les informations principales." err.clean && grep -q "« tous »" err.clean'
check "row errors: nothing written" same_bytes site/index.html before-bad/index.html
# verifier's audit counts every row of the table, those in error among its refused pages.
printf 'page;titre;url;description;mots-cles\nindex.html;A;http://www.a.fr;D;K\nvieux/cafe.htm;C;http://www.a.fr;D;K\nautre.htm;T;;D;K\nindex.html;B;http://www.a.fr;D;K\n' >audit-lignes.csv
lot verifier audit-lignes.csv --site site
check "verifier: the audit counts the rows in error as refused pages" \
  bash -c '[ '$status' -eq 1 ] && grep -q "^Audit du site : 4 pages, dont 2 refusées.$" err.clean'
check "verifier: the audit names a row in error with its problem and line" \
  has err.clean '  autre.htm : Il manque les informations principales. (colonne vide : « url ») (ligne 4)'
# A page's own title over 100 characters and description over 200: pages take them whole with a warning
# naming their length, and the unedited round trip holds; the window's text file still refuses them.
mkdir longs && printf '<html><head>\n<meta charset="utf-8">\n</head><body></body></html>\n' >longs/l.htm
printf 'page;titre;url;description;mots-cles\nl.htm;%s;http://www.a.fr;%s;k\n' "$(printf 'é%.0s' $(seq 150))" "$(printf 'd%.0s' $(seq 300))" >longs.csv
lot appliquer longs.csv --site longs
check "appliquer --site: a 150-character title and a 300-character description are written whole (exit 0)" \
  bash -c '[ '$status' -eq 0 ] && grep -q "1 page écrite" err.clean && grep -q "<title>\(é\)\{150\}</title>" longs/l.htm'
cp longs/l.htm l-avant.htm
lot extraire longs -o longs-relu.csv
lot appliquer longs-relu.csv --site longs
check "extraire then appliquer on over-long texts writes nothing, exit 0" \
  bash -c '[ '$status' -eq 0 ] && grep -q "0 page écrite, 1 inchangée, 0 refusée." err.clean && cmp -s longs/l.htm l-avant.htm'
check "appliquer --site: the warning names the title's and the description's lengths" bash -c '
  grep -qF "longs-relu.csv, ligne 2 : avertissement : colonne « titre » : 150 caractères, plus que les 100 de la fenêtre" err.clean &&
  grep -qF "longs-relu.csv, ligne 2 : avertissement : colonne « description » : 300 caractères, plus que les 200" err.clean'
lot verifier longs-relu.csv --site longs
check "verifier --site: the same warnings, no problem (exit 0)" \
  bash -c '[ '$status' -eq 0 ] && grep -q "avertissement : colonne « titre » : 150 caractères" err.clean'
lot appliquer longs-relu.csv --txt textes-longs
check "--txt keeps the window's checks: the row is refused with its messages, nothing written" \
  bash -c '[ '$status' -eq 1 ] && grep -q "ligne 2 : Le titre ne doit pas faire plus de 100 caractères." err.clean &&
           grep -q "ligne 2 : La description ne doit pas faire plus de 200 caractères." err.clean && [ ! -e textes-longs/l.txt ]'

printf 'page;titre;url;description;mots-cles;couleur\n' >mauvais-entete.csv
lot verifier mauvais-entete.csv
check "an unknown column is a table error (2) that names it" bash -c '[ '$status' -eq 2 ] && grep -q "couleur" err.clean'
lot verifier absent.csv
check "a missing table is a table error (2)" status_is 2

# Round trip: the site read back gives the table that changes nothing.
lot extraire site -o relu.csv --rapport audit.html
check "extraire: exit 0 on a readable site" status_is 0
check "extraire: UTF-8 with BOM, ; and CR LF, the header in order" \
  bash -c 'head -c 120 relu.csv | od -c | head -2 | grep -q "357 273 277   p   a   g   e   ;   t   i   t   r   e"'
check "extraire: the title's quotes are doubled in the table" has relu.csv '"Été ""chaud"" & sec"'
lot appliquer relu.csv --site site
check "extraire then appliquer changes nothing" bash -c '[ '$status' -eq 0 ] && grep -q "0 page écrite, 2 inchangées" err.clean'
check "the audit report is a self-contained HTML page with its charts" \
  bash -c 'grep -q "<svg" audit.html && ! grep -qi "<script\|src=\|href=\"http" audit.html'
# Values a spreadsheet would run as formulas: the table holds them after a ', and reads them back whole
# (the description is "'-1", its own ' kept before the one a formula takes).
mkdir formules && printf '<html><head>\n</head><body></body></html>\n' >formules/f.htm
printf 'page;titre;url;description;mots-cles\nf.htm;"=HYPERLINK(""http://x"";""y"")";http://www.a.fr;%s;@a, -b\n' "''-1" >formules.csv
lot appliquer formules.csv --site formules
check "a table's formula values are written whole into the page" has formules/f.htm '<meta name="Description" content="'"'"'-1">'
cp formules/f.htm f-avant.htm
lot extraire formules -o formules-relu.csv
printf 'f.htm;"%s=HYPERLINK(""http://x"";""y"")";http://www.a.fr;%s-1;"%s@a, -b";' "'" "''" "'" >formule-attendue.txt
check "extraire: a formula's cell starts with '" bash -c '[ '$status' -eq 0 ] && grep -qF -f formule-attendue.txt formules-relu.csv'
lot appliquer formules-relu.csv --site formules
check "extraire then appliquer on formula values changes nothing" \
  bash -c '[ '$status' -eq 0 ] && grep -q "0 page écrite, 1 inchangée" err.clean && cmp -s formules/f.htm f-avant.htm'
# Control characters in a page's values reach the terminal as \xHH, never as they are: a title holding
# ESC[31m, BEL, a C1 CSI and DEL, on two pages (the audit names their shared title).
mkdir controles
printf '<html><head>\n<title>\033[31mRouge\007\302\233\177</title>\n</head></html>\n' >controles/a.htm
cp controles/a.htm controles/b.htm
no_raw_controls() { ! LC_ALL=C grep -q $'\x1b\|\x07\|\x7f\|\xc2\x9b' "$@" || { echo "  a raw control character in $*"; return 1; }; }
lot extraire controles -o controles.csv
check "extraire: a title's control characters are read as spaces, and said" \
  bash -c 'grep -qF "« [31mRouge » : a.htm, b.htm" err.clean && grep -q "a.htm : note : caract" err.clean'
check "extraire: no raw control character on the terminal" no_raw_controls out.txt err.txt
# A table holding them, as a user may paste them: shown escaped when refused.
printf 'page;titre;url;description;mots-cles\na.htm;\033[31mRouge\007\302\233\177;http://a.fr/;d;k\n' >controles.csv
lot verifier controles.csv
check "verifier: the refused value is shown with \\xHH" \
  has err.clean 'controles.csv, ligne 2 : colonne « titre », valeur « \x1B[31mRouge\x07\x9B\x7F » : '
check "verifier: no raw control character on the terminal" no_raw_controls out.txt err.txt

printf '<html><head><meta charset="shift_jis"><title>x</title></head></html>' >site/japonais.htm
lot extraire site
check "extraire: a page in a refused encoding gets no row and exit 1" \
  bash -c '[ '$status' -eq 1 ] && grep -q "shift_jis" err.clean && ! grep -q "japonais" out.txt'
rm site/japonais.htm

# A generated site of 300 pages: the audit, the decoding of old pages and the round trip.
mkdir gen && /usr/bin/python3 "$tests/make_site.py" gen
here=$PWD
cd gen
lot extraire site -o relu.csv --rapport audit.html --rapport-encodage windows-1252
check "generated site: extraire exits 1 for the two refused pages" status_is 1
check "generated site: the refused pages are named" \
  bash -c 'grep -q "japonais.html : encodage « shift_jis » non pris en charge" err.clean && grep -q "sans-tete.htm : pas de balise <head>" err.clean'
check "generated site: the table holds the pages' tags, references decoded, values whole" same_bytes relu.csv ancien.csv
check "generated site: the audit counts each finding" bash -c 'grep -q "^Audit du site : 302 pages, dont 2 refusées.$" err.clean &&
  grep -q "^Pages sans mots-clés (12) :$" err.clean && grep -q "^Titres de plus de 100 caractères (8) :$" err.clean &&
  grep -q "^Titres partagés par plusieurs pages (2) :$" err.clean &&
  grep -q "^Descriptions partagées par plusieurs pages (1) :$" err.clean &&
  grep -q "^Pages refusées (sans tête, deux blocs, encodage non pris en charge...) (2) :$" err.clean'
check "generated site: a shared title names its pages" \
  has err.clean "« Une description que plusieurs pages partagent » : rubrique-0/section-1/page-057.htm, rubrique-0/section-4/page-207.htm"
check "generated site: the HTML report is Windows-1252, self-contained, with its charts" \
  bash -c 'grep -q "charset=\"windows-1252\"" audit.html && [ "$(grep -c "<svg" audit.html)" -eq 4 ] &&
           ! grep -qi "<script\|<link\|src=" audit.html && grep -q "caract$(printf "\xe8")res" audit.html'
# The terminal's audit names ten pages of each finding, then counts the others; --tout names them all.
finding() { awk -v heading="$1" '$0 == heading { on = 1; next } on && /^[^ ]/ { exit } on' err.clean; }
ten_named() {
  finding "Pages sans mots-clés (12) :" >keywords.txt
  [ "$(wc -l <keywords.txt)" -eq 11 ] && [ "$(tail -1 keywords.txt)" = "  … et 2 autres (voir --rapport)" ] &&
    finding "Titres partagés par plusieurs pages (2) :" >shared.txt && [ "$(wc -l <shared.txt)" -eq 2 ] &&
    head -1 shared.txt | grep -q "^  « .* : \([^,]*, \)\{9\}[^,]* … et 19 autres$" &&
    [ "$(tail -1 shared.txt)" = "  … et 1 autre (voir --rapport)" ]
}
check "generated site: the terminal names ten pages of each finding and counts the others" ten_named
lot extraire site -o relu-tout.csv --tout --rapport audit-tout.html --rapport-encodage windows-1252
all_named() {
  finding "Pages sans mots-clés (12) :" >keywords.txt && [ "$(wc -l <keywords.txt)" -eq 12 ] &&
    finding "Titres partagés par plusieurs pages (2) :" >shared.txt && [ "$(wc -l <shared.txt)" -eq 2 ] &&
    [ "$(head -1 shared.txt | tr -cd , | wc -c)" -eq 28 ] && ! grep -q "… et " err.clean &&
    same_bytes audit.html audit-tout.html && same_bytes relu.csv relu-tout.csv
}
check "generated site: --tout names every page; the report and the table stay the same" all_named
lot appliquer table.csv --site site
check "generated site: appliquer writes every good page" bash -c '[ '$status' -eq 0 ] && grep -q "300 pages écrites" err.clean'
lot extraire site -o relu2.csv
check "generated site: extraire gives back the table that was applied, byte for byte" same_bytes relu2.csv table.csv
lot appliquer relu2.csv --site site
check "generated site: applying it again changes nothing" has err.clean "0 page écrite, 300 inchangées, 0 refusée."
cd "$here"

if ! native; then
  skip "links, disk full, an interrupted run's file" "Unix links and mounts: the native program only"
else
  # Links are Unix ones: only the native program sees them as links.
  mkdir -p dehors && printf '<html><head></head></html>' >dehors/p.htm
  ln -s ../dehors/p.htm site/lien.htm
  printf 'page;titre;url;description;mots-cles\nlien.htm;T;http://www.exemple.fr;D;K\n' >lien.csv
  lot appliquer lien.csv --site site
  check "a page that leaves the folder through a link is refused" bash -c '[ '$status' -eq 1 ] && grep -q "lien" err.clean'
  rm site/lien.htm
  # A disk that fills up while pages are staged: every page stays as it was,
  # the one that did not fit is named. Needs root to mount one.
  mkdir plein
  if [ "$(id -u)" -ne 0 ]; then
    skip "disk full" "needs root to mount a small disk"
  elif ! mount -t tmpfs -o size=64k tmpfs plein 2>/dev/null; then
    skip "disk full" "no disk could be mounted here"
  else
    printf '<html><head>\n</head></html>\n' >plein/a.htm
    { printf '<html><head>\n</head><body>'; head -c 36000 /dev/zero | tr '\0' x; printf '</body></html>\n'; } >plein/grande.htm
    printf '<html><head>\n</head></html>\n' >plein/b.htm
    cp plein/grande.htm grande-avant.htm
    printf 'page;titre;url;description;mots-cles\na.htm;A;http://www.a.fr;D;K\ngrande.htm;G;http://www.a.fr;D;K\nb.htm;B;http://www.a.fr;D;K\n' >plein.csv
    lot appliquer plein.csv --site plein
    check "disk full: exit 1, the page that did not fit is named, in French" bash -c '[ '$status' -eq 1 ] && grep -q "grande.htm : écriture impossible : disque plein" err.clean'
    check "disk full: that page is left as it was" same_bytes plein/grande.htm grande-avant.htm
    check "disk full: the other pages are left as they were too" bash -c '! grep -q "name=\"Title\"" plein/a.htm plein/b.htm'
    check "disk full: no temporary file left" bash -c '[ -z "$(ls -A plein | grep zelvoria)" ]'
    umount plein
  fi
fi

finish
