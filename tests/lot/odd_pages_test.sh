#!/usr/bin/env bash
# Pages that are odd but real, each in the likeness of one met on a real site:
# an XHTML page with <title/> and an SVG title in its body, a stamped page with
# tags added by hand after its block, a byte that is no UTF-8 in a block, a
# stray Windows-1252 byte in undeclared UTF-8, robots tags that disagree, a
# Windows-1252 title holding a character it lacks, a vertical tab pasted in a
# description, XHTML titles with CDATA or "]]>", a page declared ISO-8859-1 by
# its XML declaration, a Cache-Control the table cannot say, page templates.
# Each promise is checked as a user sees it: the files, the exit codes, the
# messages.
#   bash tests/lot/odd_pages_test.sh PROGRAM [RUNNER]      (RUNNER: wine for the Windows exe)
. "$(dirname "$0")/lib.sh" "$@"

row() {  # row PAGE TITLE [DESCRIPTION] [ROBOTS] [SANS-HISTORIQUE]: a complete row of the table
  printf '%s;%s;http://www.exemple.fr/%s;%s;mots, cl\xc3\xa9s;;;;;;%s;;;%s\n' "$1" "$2" "$1" "${3:-Une page}" "${4:-}" "${5:-}"
}
header='page;titre;url;description;mots-cles;categorie;auteur;email;copyright;revisite;robots;langue;sans-cache;sans-historique'
xhtml10='<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">'
credit='<!-- Zelvoria par Dravenel, http://www.zelvoria.example//-->'

mkdir -p site
# XHTML: an empty title written self-closed, an icon's title in the body.
printf '<?xml version="1.0" encoding="utf-8"?>\n%s\n<html xmlns="http://www.w3.org/1999/xhtml">\n<head>\n<title/>\n</head>\n<body>\n<p>Premier paragraphe.</p>\n<svg xmlns="http://www.w3.org/2000/svg"><title>Ic\xc3\xb4ne</title></svg>\n</body>\n</html>\n' "$xhtml10" >site/svg.html
# The same markup read as HTML: the title runs to the SVG's end tag, over the head's end.
printf '<html><head>\n<title/>\n</head>\n<body>\n<p>Premier.</p>\n<svg><title>Ic\xc3\xb4ne</title></svg>\n</body></html>\n' >site/svg-html.html
# Signalled as XHTML by its namespace only, with a CDATA title.
printf '<html xmlns="http://www.w3.org/1999/xhtml">\n<head>\n<title><![CDATA[Sel & poivre]]></title>\n</head>\n<body><p>x</p></body>\n</html>\n' >site/cdata.html
# Declared ISO-8859-1 by its XML declaration alone.
printf '<?xml version="1.0" encoding="iso-8859-1"?>\n%s\n<html xmlns="http://www.w3.org/1999/xhtml">\n<head>\n<title>Caf\xe9</title>\n</head>\n<body><p>Caf\xe9</p></body>\n</html>\n' "$xhtml10" >site/latin1.html
# Undeclared UTF-8 with one stray Windows-1252 byte.
printf '<html><head><title>\xc3\x89t\xc3\xa9</title></head><body><p>D\xc3\xa9j\xc3\xa0 vu, caf\xe9.</p></body></html>\n' >site/stray.html
# Robot and robots that disagree: the page must stay closed.
printf '<html><head>\n<meta name="Robot" content="index,follow,all">\n<meta name="robots" content="noindex">\n<title>Priv\xe9</title>\n</head><body></body></html>\n' >site/robots.html
# A Cache-Control the table cannot say.
printf '<html><head>\n<meta http-equiv="Cache-Control" content="no-store, max-age=0">\n<title>Cache</title>\n</head><body></body></html>\n' >site/cache.html
# A Windows-1252 page (declared) whose title holds a character Windows-1252 lacks.
printf '<html><head>\n<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">\n<title>R\xe9sistance en &#937;</title>\n</head><body></body></html>\n' >site/omega.html
# Template instances: with the head's editable region, and without.
printf '<html><!-- InstanceBegin template="/Templates/modele.dwt" codeOutsideHTMLIsLocked="false" -->\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">\n<!-- InstanceBeginEditable name="doctitle" -->\n<title>Mod\xe8le</title>\n<!-- InstanceEndEditable -->\n<link href="style.css" rel="stylesheet" type="text/css">\n<!-- InstanceBeginEditable name="head" -->\n<!-- InstanceEndEditable -->\n</head>\n<body>x</body>\n<!-- InstanceEnd --></html>\n' >site/instance.html
printf '<html><!-- InstanceBegin template="/Templates/modele.dwt" codeOutsideHTMLIsLocked="false" -->\n<head>\n<!-- InstanceBeginEditable name="doctitle" -->\n<title>Sans r\xe9gion</title>\n<!-- InstanceEndEditable -->\n</head>\n<body>x</body>\n<!-- InstanceEnd --></html>\n' >site/instance-locked.html

# Pages stamped first, then edited by hand or by other tools.
mkdir -p stamped
printf '<html><head>\n<meta charset="utf-8">\n<title>Main</title>\n</head><body><p>Texte</p></body></html>\n' >stamped/main.html
cp stamped/main.html stamped/invalid.html
cp stamped/main.html stamped/vt.html
printf '<html><head>\n<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">\n<title>Fen\xeatre</title>\n</head><body></body></html>\n' >stamped/win.html
{ printf '%s\n' "$header"; row main.html Main; row invalid.html Invalide; row vt.html Onglet; row win.html 'Fenêtre'; } >tampon.csv
lot appliquer tampon.csv --site stamped
check "the stamped pages are written" status_is 0
# Someone adds an author and a second description after the block.
sed -i 's|^<title>Main</title>|<meta name="author" content="Moi">\n<meta name="description" content="Autre description">\n<title>Main</title>|' stamped/main.html
# A byte that is no UTF-8 in the block of a page declared UTF-8, and a vertical tab pasted in another's.
sed -i 's|content="Une page"|content="Une page \xe9t\xe9"|' stamped/invalid.html
sed -i 's|content="Une page"|content="Une\x0bpage"|' stamped/vt.html
# A Windows-1252 page whose block gets a character Windows-1252 lacks.
sed -i 's|content="Une page"|content="Une page \&#8594; suite"|' stamped/win.html
cp -r site site.avant
cp -r stamped stamped.avant

# --- Round trip of the stamped pages, unedited.
lot extraire stamped -o relu.csv
check "extraire: the page whose block holds a byte that is no UTF-8 is refused, with the byte and its line" \
  bash -c '[ '$status' -eq 1 ] && grep -q "invalid.html.*octet 0xE9 invalide en UTF-8, ligne " err.clean && ! grep -q "^invalid.html" relu.csv'
check "extraire: a value the block lacks is read from the page's own tag; one that contradicts it is reported" \
  bash -c 'grep "^main.html;" relu.csv | grep -q ";Moi;" && grep -q "Autre description" err.clean'
check "extraire: a vertical tab is read as a space, and said" \
  bash -c 'grep -q "^vt.html;Onglet;[^;]*;Une page;" relu.csv && grep -q "vt.html : note : caract" err.clean'
check "extraire: a character Windows-1252 lacks is read back" has relu.csv "win.html;Fenêtre;http://www.exemple.fr/win.html;Une page → suite;"
lot verifier relu.csv --site stamped
check "verifier accepts what extraire wrote" status_is 0
lot appliquer relu.csv --site stamped
check "appliquer what extraire read: exit 0" status_is 0
for page in main vt win invalid; do
  check "appliquer what extraire read changes nothing: $page.html" same_bytes stamped/$page.html stamped.avant/$page.html
done
check "no U+FFFD written anywhere" bash -c '! grep -rq "$(printf "\xef\xbf\xbd")" stamped'

# --- Edits: the second description goes only when the description changes, named.
sed 's|^main.html;Main;\([^;]*\);[^;]*;|main.html;Main;\1;Nouvelle description;|' relu.csv >edite.csv
lot appliquer edite.csv --site stamped --essai
check "--essai names the hand-added description that would go" has out.txt 'content="Autre description"'
lot appliquer edite.csv --site stamped
check "the changed description is written, the contradicting one gone, the author kept" \
  bash -c 'grep -q "Nouvelle description" stamped/main.html && ! grep -q "Autre description" stamped/main.html &&
           [ "$(grep -c "content=\"Moi\"" stamped/main.html)" -eq 1 ]'

# --- The odd pages.
lot extraire site -o site.csv
check "extraire: an undeclared page holding UTF-8 and a stray byte is refused, not guessed" \
  bash -c 'grep -q "stray.html.*encodage incertain : d.clarez-le dans la page" err.clean && ! grep -q "^stray.html" site.csv'
check "extraire: the HTML page whose <title/> runs over the head's end is refused, naming it" \
  bash -c 'grep -q "svg-html.html.*<title>" err.clean && ! grep -q "^svg-html.html" site.csv'
check "extraire: a CDATA title is read as its text" has site.csv "cdata.html;Sel & poivre;"
check "extraire: disagreeing robots tags leave the cell empty, are reported, and the page is listed as closed" \
  bash -c 'grep "^robots.html;" site.csv | tr -d "\r" | grep -q ";;;;;;;;;;\$" && grep -q "robots en d.saccord" err.clean &&
           grep -A3 "Pages ferm.es aux moteurs" err.clean | grep -q "robots.html"'
check "extraire: a Cache-Control it cannot say is reported" has err.clean 'Cache-Control « no-store, max-age=0 »'
check "extraire: a Windows-1252 title with a reference to Ω reads as Ω" has site.csv "omega.html;Résistance en Ω;"
{
  printf '%s\n' "$header"
  row svg.html 'Icônes ]]> SVG'
  row cdata.html 'Sel & poivre'
  row latin1.html 'Café' '€ et œuvre — tout'
  row robots.html 'Privé' 'Une page privée'
  row cache.html 'Cache'
  row omega.html 'Résistance en Ω'
  row instance.html 'Modèle'
} >pages.csv
lot appliquer pages.csv --site site
check "appliquer: the odd pages written, exit 0" status_is 0
check "XHTML <title/> becomes the title, ']]>' written ']]&gt;'; the body and its SVG title untouched" \
  bash -c 'grep -q "<title>Icônes ]]&gt; SVG</title>" site/svg.html &&
           diff <(sed -n "/<\/head>/,\$p" site/svg.html) <(sed -n "/<\/head>/,\$p" site.avant/svg.html)'
check "the XHTML pages are well-formed after" well_formed site/svg.html site/cdata.html site/latin1.html
check "a page signalled by its namespace only gets self-closed tags" has site/cdata.html 'content="Sel &amp; poivre" />'
check "under an ISO-8859-1 XML declaration, €, œ and — are references" \
  has site/latin1.html 'content="&#8364; et &#339;uvre &#8212; tout" />'
check "the page closed by its own robots tag stays closed" has site/robots.html '<meta name="robots" content="noindex">'
check "a Cache-Control the row does not set stays" has site/cache.html 'content="no-store, max-age=0"'
check "a title holding a character Windows-1252 lacks: the element kept, the block holds a reference" \
  bash -c 'LC_ALL=C grep -q "<title>R.sistance en &#937;</title>" site/omega.html &&
           LC_ALL=C grep -q "content=\"R.sistance en &#937;\"" site/omega.html'
check "in a template instance the block goes in the head's editable region" \
  bash -c 'tr -d "\r" <site/instance.html | grep -A1 "InstanceBeginEditable name=\"head\"" | tail -1 | grep -qF "$credit"'
{ printf '%s\n' "$header"; row instance-locked.html 'Sans région'; } >locked.csv
lot appliquer locked.csv --site site
check "a template instance without an editable head region is refused, saying why" \
  bash -c '[ '$status' -eq 1 ] && grep -q "mod.le" err.clean && cmp -s site/instance-locked.html site.avant/instance-locked.html'
{ printf '%s\n' "$header"; row svg.html "$(printf 'A\xef\xbf\xbeB')"; } >nonchar.csv
lot appliquer nonchar.csv --site site
check "a non-character in a row for an XHTML page refuses it with its place" \
  bash -c '[ '$status' -eq 1 ] && grep -q "U+FFFE (caract.re 2)" err.clean'
lot extraire site -o relu-site.csv
sed -i '/^svg-html.html;\|^stray.html;\|^instance-locked.html;/d' relu-site.csv
lot appliquer relu-site.csv --site site
check "appliquer what extraire read again changes nothing" bash -c '[ '$status' -eq 0 ] && cat out.txt err.clean | grep -q "^0 page écrite"'
finish
