#!/usr/bin/env bash
# extraire on what is not the site (FrontPage's folders, hidden names, patterns
# the user excludes), the report's links to the pages, and the width notes.
#   bash tests/lot/reading_test.sh PROGRAM [RUNNER]      (RUNNER: wine for the Windows exe)
. "$(dirname "$0")/lib.sh" "$@"
page() { printf '<html><head>\r\n<title>%s</title>\r\n<meta name="description" content="%s">\r\n</head><body></body></html>\r\n' "$2" "$3" >"$1"; }

# A FrontPage site: each folder has its _vti_cnf twin of metadata files named .htm.
mkdir -p "mon site/_vti_cnf" "mon site/produits/_vti_cnf" "mon site/.git" "mon site/brouillons" "mon site/archives/2001"
page "mon site/index.htm" Accueil "Bienvenue"
page "mon site/produits/été.htm" "Été" "Les produits de l'été"
for f in index.htm produits/été.htm; do
  printf 'vti_encoding:SR|utf8-nl\r\nvti_author:SR|PC\\Moi\r\n' >"mon site/$(dirname "$f")/_vti_cnf/$(basename "$f")"
done
page "mon site/.git/x.htm" Git Git
page "mon site/.brouillon.htm" Caché Caché
page "mon site/brouillons/essai.htm" Essai Essai
page "mon site/archives/2001/vieux.htm" Vieux Vieux
page "mon site/produits/vieux-produit.htm" Vieux Vieux

lot extraire "mon site" -o lu.csv
check "FrontPage's folders and hidden names are skipped: no refusal, exit 0" \
  bash -c '[ '$status' -eq 0 ] && ! grep -q "vti\|git\|Caché" lu.csv'
check "the summary line says how many were skipped" \
  has err.clean "Audit du site : 5 pages, dont 0 refusée ; 4 dossiers ou fichiers ignorés."
lot extraire "mon site" -o lu2.csv --exclure brouillons --exclure 'archives/**' --exclure '**/vieux-*.htm'
check "--exclure, repeated: a folder, a folder's tree, a name anywhere" \
  bash -c '[ '$status' -eq 0 ] && [ "$(tail -n +2 lu2.csv | cut -d";" -f1 | tr -d "\r" | sort | tr "\n" " ")" = "index.htm produits/été.htm " ]'
check "--exclure: the skipped count includes what the patterns left out" \
  has err.clean "Audit du site : 2 pages, dont 0 refusée ; 7 dossiers ou fichiers ignorés."

mkdir rapports
lot extraire "mon site" -o lu.csv --rapport rapports/audit.html
check "the report links each page relative to its own folder, encoded" \
  has rapports/audit.html 'href="../mon%20site/produits/%C3%A9t%C3%A9.htm"'

long=$(printf 'W%.0s' $(seq 36))
printf 'page;titre;url;description;mots-cles\nindex.htm;%s;http://www.a.fr;d;k\n' "$long" >larges.csv
lot verifier larges.csv
check "verifier notes a title a results page cuts, exit status unchanged (0)" \
  bash -c '[ '$status' -eq 0 ] && grep -q "larges.csv, ligne 2 : note : titre de 680 px : coupé dans les résultats au-delà de 580 px" err.clean'
printf 'page;titre;url;description;mots-cles\nindex.htm;A;http://www.a.fr;d;k\nbrouillons/essai.htm;;http://www.a.fr;d;k\n' >exclu.csv
lot verifier exclu.csv --site "mon site" --exclure 'brouillons/**'
check "verifier --site --exclure leaves the pages out of its audit" \
  bash -c '! sed -n "/^Audit du site/,\$p" err.clean | grep -q "brouillons"'

finish
