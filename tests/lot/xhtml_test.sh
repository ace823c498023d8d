#!/usr/bin/env bash
# XHTML pages in the likeness of real ones (a library's page declared by its XML
# declaration in ISO-8859-1, generated documentation, a page declared only by
# its XML declaration, a page with a robots tag and a meta closed by an end tag)
# stay well-formed XML through appliquer, checked with Python's XML parser before
# and after; the block is self-closed, a '<' in a value written &lt;, the titles
# set; applying again, or applying what extraire reads, changes nothing.
#   bash tests/lot/xhtml_test.sh PROGRAM [RUNNER]      (RUNNER: wine for the Windows exe)
. "$(dirname "$0")/lib.sh" "$@"

xhtml10='<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">'
mkdir -p site/doc
# A library's page: XML declaration in ISO-8859-1, its own declaration self-closed, a style, its title.
printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n%s\n<html xmlns="http://www.w3.org/1999/xhtml"><head><meta http-equiv="Content-Type" content="text/html; charset=ISO-8859-1" /><style type="text/css">\nTD {font-family: Verdana}\n</style><title>libfoo</title></head><body>\n<p>Biblioth\xe8que de d\xe9monstration.</p>\n</body></html>\n' "$xhtml10" >site/libfoo.html
# Generated documentation: an XHTML doctype, a text/xhtml declaration, tags closed by "/>".
printf '%s\n<html xmlns="http://www.w3.org/1999/xhtml">\n<head>\n<meta http-equiv="Content-Type" content="text/xhtml;charset=UTF-8"/>\n<meta http-equiv="X-UA-Compatible" content="IE=9"/>\n<meta name="generator" content="Doxygen 1.8.13"/>\n<title>libfoo: Main Page</title>\n<link href="doxygen.css" rel="stylesheet" type="text/css"/>\n</head>\n<body>\n<div class="header">Documentation \xc3\xa9crite</div>\n</body>\n</html>\n' "$xhtml10" >site/doc/index.html
# Declared by its XML declaration only, ASCII so far, no title.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">\n<head>\n<link rel="stylesheet" href="notes.css" />\n</head>\n<body><p>Notes</p></body>\n</html>\n' >site/notes.html
# A robots tag in capitals and a meta closed by an end tag.
printf '<?xml version="1.0" encoding="utf-8"?>\r\n%s\r\n<html xmlns="http://www.w3.org/1999/xhtml">\r\n<head>\r\n<meta name="ROBOTS" content="NOINDEX" />\r\n<meta name="description" content="Ancienne"></meta>\r\n<title>Contact</title>\r\n</head>\r\n<body><p>Contact</p></body>\r\n</html>\r\n' "$xhtml10" >site/contact.html
pages=(site/libfoo.html site/doc/index.html site/notes.html site/contact.html)
check "the pages are well-formed before" well_formed "${pages[@]}"
lot extraire site -o avant.csv
check "extraire before: the titles read, the page's own robots tag reported and its cell left empty" \
  bash -c '[ '$status' -eq 0 ] && grep -q "robots « NOINDEX »" err.clean && grep "^contact.html;" avant.csv | tr -d "\r" | grep -qx "contact.html;Contact;;Ancienne;;;;;;;;;;" &&
           grep -q "^libfoo.html;libfoo;" avant.csv'

{
  printf 'page;titre;url;description;mots-cles;robots\n'
  printf 'libfoo.html;libfoo <démo> & co;http://www.exemple.fr/libfoo;La bibliothèque : a < b && c > d;foo, démo;toutes\n'
  printf 'doc/index.html;libfoo : documentation;http://www.exemple.fr/doc;Référence de libfoo;foo, doc;première\n'
  printf 'notes.html;Notes & idées;http://www.exemple.fr/notes;Notes <brèves>;notes;toutes\n'
  printf 'contact.html;Contact;http://www.exemple.fr/contact;Écrire;contact;\n'
} >table.csv
lot appliquer table.csv --site site
check "appliquer: every page written, exit 0" \
  bash -c '[ '$status' -eq 0 ] && grep -q "4 pages écrites, 0 inchangée, 0 refusée" err.clean'
check "the pages are well-formed after" well_formed "${pages[@]}"
check "the block's tags are self-closed" \
  bash -c 'for page in '"${pages[*]}"'; do
             [ "$(sed -n "/^<!-- Zelvoria/,/^<!-- Zelvoria/p" "$page" | tr -d "\r" | LC_ALL=C grep -c "^<meta .*\" />$")" -ge 5 ] &&
             ! sed -n "/^<!-- Zelvoria/,/^<!-- Zelvoria/p" "$page" | tr -d "\r" | LC_ALL=C grep -q "^<meta .*\">$" || exit 1
           done'
check "a '<' in a value is written &lt;, in the page's ISO-8859-1" \
  has site/libfoo.html "$(printf '<meta name="Description" content="La biblioth\xe8que : a &lt; b &amp;&amp; c > d" />')"
check "the title element says the row's title, '<', '>' and '&' as references" \
  has site/libfoo.html "$(printf '<title>libfoo &lt;d\xe9mo&gt; &amp; co</title>')"
check "the robots tag under the name search engines read" \
  has site/doc/index.html '<meta name="robots" content="index,nofollow" />'
check "the page declared by its XML declaration alone gets UTF-8 and a matching content-type line" \
  bash -c 'grep -q "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />" site/notes.html &&
           grep -q "content=\"Notes &lt;brèves>\" />" site/notes.html && ! grep -q "iso-8859-1" site/notes.html'
check "the page without a title gets one right after the block" \
  bash -c 'grep -A1 "^<meta name=\"robots\"" site/notes.html | tail -1 | grep -q "^<!-- Zelvoria" &&
           grep -A1 "^<!-- Zelvoria" site/notes.html | tail -1 | grep -qx "<title>Notes &amp; idées</title>"'
check "a row without robots keeps the page's own robots tag" has site/contact.html '<meta name="ROBOTS" content="NOINDEX" />'
check "a meta closed by an end tag goes with it, CR LF kept" \
  bash -c '! grep -q "Ancienne\|</meta>" site/contact.html && [ "$(grep -c $'"'"'\r$'"'"' site/contact.html)" -eq "$(wc -l <site/contact.html)" ]'

lot appliquer table.csv --site site
check "appliquer again: nothing to write" has err.clean "0 page écrite, 4 inchangées, 0 refusée."

lot extraire site -o lu.csv
check "extraire: exit 0" status_is 0
check "extraire: the titles from the title elements, the robots mapped" \
  bash -c 'grep -q "^libfoo.html;libfoo <démo> & co;" lu.csv && grep -q "^notes.html;Notes & idées;" lu.csv &&
           grep -q "^doc/index.html;.*;première;" lu.csv'
lot appliquer lu.csv --site site
check "round trip: applying what extraire read changes nothing" has err.clean "0 page écrite, 4 inchangées, 0 refusée."
check "the pages are still well-formed" well_formed "${pages[@]}"

finish
