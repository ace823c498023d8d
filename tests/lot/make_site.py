"""Writes a test site for zelvoria-lot: a few hundred pages in nested folders,
UTF-8 and Windows-1252, CR LF and LF, some already stamped, with shared and
over-long titles, character references, a page with no head and one in an
encoding the program refuses. Writes beside it the table `appliquer` takes for
the good pages, in exactly the form `extraire` writes it back.

    python3 make_site.py FOLDER    (FOLDER/site/, FOLDER/table.csv, FOLDER/ancien.csv)
"""
import os
import sys

COLUMNS = ["page", "titre", "url", "description", "mots-cles", "categorie", "auteur", "email", "copyright",
           "revisite", "robots", "langue", "sans-cache", "sans-historique"]
PAGES = 300


def cell(text):
    if any(c in text for c in ';,"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def record(fields):
    return ";".join(cell(f) for f in fields) + "\r\n"


def escape(text):
    return text.replace("&", "&amp;").replace('"', "&quot;")


def main():
    root = sys.argv[1]
    site = os.path.join(root, "site")
    rows = []
    old_rows = []
    for n in range(PAGES):
        folder = f"rubrique-{n % 3}/section-{n % 7}"
        page = f"{folder}/page-{n:03d}.htm" if n % 2 else f"{folder}/page-{n:03d}.html"
        utf8 = n % 3 != 0
        line_end = "\r\n" if n % 4 == 0 else "\n"
        title = f"Caf\u00e9 cr\u00e8me n\u00b0{n}" if n % 10 else "Page d'accueil \u00ab partag\u00e9e \u00bb"
        if n % 37 == 5:
            title = "Titre bien trop long " + "\u00e9" * 100
        description = f"Description \u00ab {n} \u00bb & \"guillemets\""
        if n % 50 == 7:
            description = "Une description que plusieurs pages partagent"
        keywords = "" if n % 23 == 4 else f"caf\u00e9, cr\u00e8me, {n}"
        if utf8 and n % 5 == 1:
            keywords += ", \u20ac, \u0416"
        values = {
            "page": page, "titre": title, "url": f"http://www.exemple.fr/{n}", "description": description,
            "mots-cles": keywords, "categorie": "Cuisine" if n % 2 else "", "auteur": "L\u00e9a" if n % 3 else "",
            "email": "lea@exemple.fr" if n % 4 else "", "copyright": "\u00a9 L\u00e9a" if n % 5 else "",
            "revisite": str(n % 30) if n % 6 else "", "robots": ["", "toutes", "premi\u00e8re"][n % 3],
            "langue": ["fr", "en", ""][n % 3], "sans-cache": "oui" if n % 8 == 1 else "",
            "sans-historique": "oui" if n % 9 == 2 else "",
        }
        # The page's current tags, written with character references as old pages are.
        head_title = title.replace("\u00e9", "&eacute;").replace("\u00e8", "&#232;").replace("\u00ab", "&#xAB;")
        charset = '<meta charset="utf-8">' if utf8 else ""
        own_description = f'<meta name="description" content="{escape(description).replace(chr(0xe9), "&eacute;")}">'
        own_keywords = f'<meta name="KEYWORDS" content="{escape(keywords)}">' if keywords else ""
        lines = ["<!DOCTYPE html>", '<html lang="fr">', "<head>", charset, f"<title>{head_title}</title>",
                 own_description, own_keywords, '<meta name="viewport" content="width=device-width">', "</head>",
                 f"<body><h1>{escape(title)}</h1><p>Texte de la page {n}.</p></body>", "</html>", ""]
        text = line_end.join(line for line in lines if line != "" ) + line_end
        path = os.path.join(site, page)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(text.encode("utf-8" if utf8 else "cp1252"))
        old = dict.fromkeys(COLUMNS, "")
        old.update({"page": page, "titre": title, "description": description, "mots-cles": keywords})
        old_rows.append(old)
        # The table only holds what the window accepts.
        if len(values["titre"]) > 100:
            values["titre"] = values["titre"][:100]
        if not values["mots-cles"]:
            values["mots-cles"] = "caf\u00e9"
        if not utf8:
            values["mots-cles"] = values["mots-cles"].replace(", \u20ac, \u0416", "")
        rows.append(values)

    # Two pages the program refuses: no head, and an encoding it does not handle.
    with open(os.path.join(site, "sans-tete.htm"), "wb") as out:
        out.write(b"<p>Pas de t\xeate ici.</p>\n")
    with open(os.path.join(site, "japonais.html"), "wb") as out:
        out.write(b'<html><head><meta charset="shift_jis"><title>x</title></head></html>\n')

    for name, table in (("table.csv", rows), ("ancien.csv", old_rows)):
        with open(os.path.join(root, name), "wb") as out:
            out.write("\ufeff".encode("utf-8") + record(COLUMNS).encode("utf-8"))
            for values in sorted(table, key=lambda v: v["page"].encode("utf-8")):
                out.write(record([values[c] for c in COLUMNS]).encode("utf-8"))


main()
