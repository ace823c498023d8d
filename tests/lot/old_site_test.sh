#!/usr/bin/env bash
# The whole round trip on a small site in the likeness of real old ones:
# upper-case tags, CR LF, Windows-1252, a head the browser opens by itself, a
# page with no <head> tag, a credit comment in a footer, blocks edited by hand,
# an undeclared UTF-8 page, and addresses longer than the window's boxes.
#   bash tests/lot/old_site_test.sh PROGRAM [RUNNER]      (RUNNER: wine for the Windows exe)
. "$(dirname "$0")/lib.sh" "$@"

credit='<!-- Zelvoria par Dravenel, http://www.zelvoria.example//-->'
mkdir -p site/peche
# The home page: its footer carries the credit comment, which is page content.
printf '<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=iso-8859-1">\r\n<TITLE>Chez Andr\xe9</TITLE>\r\n<META NAME="Description" CONTENT="Le site d'"'"'Andr\xe9, p\xeacheur">\r\n<META NAME="KEYWORDS" CONTENT="p\xeache, rivi\xe8re">\r\n</HEAD>\r\n<BODY BGCOLOR="#FFFFFF">\r\n<P>Bonjour et bienvenue !</P>\r\n<P><FONT SIZE=1>Fait avec %s en 1998</FONT></P>\r\n</BODY>\r\n</HTML>\r\n' "$credit" >site/index.htm
# Saved by a site copier: the encoding and the title come before <html>.
printf '<meta http-equiv="Content-Type" content="text/html; charset=windows-1252"><title>Truites</title>\r\n<HTML><HEAD></HEAD>\r\n<BODY>Les truites de l'"'"'Ain</BODY></HTML>\r\n' >site/peche/truites.htm
# No <head> tag at all: its head elements come before the body.
printf '<HTML>\r\n<TITLE>Carpes</TITLE>\r\n<META NAME="Author" CONTENT="Andr\xe9">\r\n<BODY>\r\nLa carpe de rivi\xe8re.\r\n</BODY>\r\n</HTML>\r\n' >site/peche/carpes.htm
# A block a person edited by hand: a tag added between the credit lines.
printf '<HTML><HEAD>\r\n%s\r\n<meta name="Title" content="Brochets">\r\n<META NAME="Generator" CONTENT="Bloc-notes">\r\n%s\r\n<TITLE>Brochets</TITLE></HEAD><BODY>Le brochet.</BODY></HTML>\r\n' "$credit" "$credit" >site/peche/brochets.htm
# A block holding a stylesheet a person put there: refused, so it is not lost.
printf '<HTML><HEAD>\r\n%s\r\n<meta name="Title" content="Perches">\r\n<LINK REL="stylesheet" HREF="peche.css">\r\n%s\r\n</HEAD><BODY>La perche.</BODY></HTML>\r\n' "$credit" "$credit" >site/peche/perches.htm
# UTF-8 without any declaration.
printf '<html><head><title>\xc3\x89t\xc3\xa9</title></head><body>D\xc3\xa9j\xc3\xa0 l\xc3\xa0.</body></html>\n' >site/ete.html
cp -r site avant
body_of() { sed -n '/<\/HEAD>\|<\/head>\|<BODY>/,$p' "$1" | tr -d '\r' | sed 's/.*<\/HEAD>//I'; }

lot extraire site -o lu.csv
check "extraire: the page whose block holds a link is refused and named, exit 1" \
  bash -c '[ '$status' -eq 1 ] && grep -q "perches.htm" err.clean && ! grep -q "^peche/perches.htm" lu.csv'
check "extraire: every other page gives its row (heads opened by themselves included)" \
  bash -c '[ "$(grep -c "^peche/\|^index.htm\|^ete.html" lu.csv)" -eq 5 ]'
check "extraire: the footer's credit comment is no block: the page's own tags are read" has lu.csv "index.htm;Chez André;"
check "extraire: the undeclared UTF-8 page is read as UTF-8" has lu.csv "ete.html;Été;"

# The webmaster fills in what is missing; the addresses and authors are longer than the window's boxes.
url=http://www.exemple.fr/le-site-d-andre-pecheur-a-la-ligne-depuis-1998/pages
author="André Dupont-Lafontaine, pêcheur"
{
  printf 'page;titre;url;description;mots-cles;auteur\r\n'
  printf 'index.htm;Chez André;%s/index.htm;Le site d'"'"'André, pêcheur;pêche, rivière;%s\r\n' "$url" "$author"
  printf 'peche/truites.htm;Truites;%s/truites.htm;Les truites;truite;%s\r\n' "$url" "$author"
  printf 'peche/carpes.htm;Carpes;%s/carpes.htm;Les carpes;carpe;%s\r\n' "$url" "$author"
  printf 'peche/brochets.htm;Brochets;%s/brochets.htm;Les brochets;brochet;%s\r\n' "$url" "$author"
  printf 'ete.html;Été;%s/ete.html;L'"'"'été au bord de l'"'"'eau;été;%s\r\n' "$url" "$author"
} >table.csv
lot appliquer table.csv --site site
check "appliquer: every page written, exit 0" bash -c '[ '$status' -eq 0 ] && grep -q "5 pages écrites, 0 inchangée, 0 refusée" err.clean'
check "appliquer: the footer's credit comment and the text around it are untouched" \
  bash -c 'diff <(sed -n "/<\/HEAD>/,\$p" site/index.htm) <(sed -n "/<\/HEAD>/,\$p" avant/index.htm)'
check "appliquer: values are written whole, not cut to the window's boxes" \
  has site/index.htm "<meta name=\"Identifier-url\" content=\"$url/index.htm\">"
check "appliquer: the Windows-1252 page stays Windows-1252 with CR LF" \
  bash -c 'grep -q "content=\"Andr$(printf "\xe9") Dupont-Lafontaine, p$(printf "\xea")cheur\">$(printf "\r")$" site/index.htm'
check "appliquer: the undeclared UTF-8 page gets a UTF-8 block" \
  bash -c 'grep -q "charset=utf-8" site/ete.html && grep -q "content=\"L&#39;été\|content=\"L.été au bord" site/ete.html && iconv -f utf-8 -t utf-8 site/ete.html >/dev/null'
check "appliquer: the copier's page gets its block after its own encoding declaration" \
  bash -c 'head -c 200 site/peche/truites.htm | tr -d "\r" | head -2 | tail -1 | grep -qF "'"$credit"'"'
check "appliquer: the page with no <head> tag gets its block before its body" \
  bash -c 'tr -d "\r" <site/peche/carpes.htm | sed -n "/<BODY>/,\$p" | grep -q "La carpe" && ! tr -d "\r" <site/peche/carpes.htm | sed -n "/<BODY>/,\$p" | grep -q "Zelvoria"'
check "appliquer: the hand-added meta of a block stays, after the new block, nothing else lost" \
  bash -c 'tr -d "\r" <site/peche/brochets.htm | sed -n "/^<!-- Zelvoria/,/^<TITLE>/p" | tail -2 | head -1 | grep -q "Bloc-notes" &&
           grep -q "Le brochet." site/peche/brochets.htm'
check "appliquer: the refused page was not in the table and is untouched" same_bytes site/peche/perches.htm avant/peche/perches.htm

lot extraire site -o relu.csv
check "round trip: extraire gives back the applied values, whole" \
  has relu.csv "index.htm;Chez André;$url/index.htm;\"Le site d'André, pêcheur\";\"pêche, rivière\";;\"$author\";"
lot appliquer relu.csv --site site
check "round trip: applying what extraire read changes nothing" has err.clean "0 page écrite, 5 inchangées, 0 refusée."

finish
