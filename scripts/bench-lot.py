#!/usr/bin/python3
"""Speed and memory of zelvoria-lot on a generated site.

Generates a site (nested folders, ~5 KB pages, UTF-8 and Windows-1252, CR LF
and LF, half of them already holding a block written by the program itself)
and its table, then times side by side, on that same site, each REPEATS times:

  cp -r + sync       copy of the site flushed to disk (writing every page durably as new files)
  replace floor      scripts/replace_floor.cpp on a fresh copy: every page replaced as
                     appliquer must (temporary beside it, syncfs, renames by 4 threads,
                     syncfs), 300 bytes longer, without parsing: the true floor
  cat, 2 cores       reading every page on both cores of a two-core machine:
                     find SITE -name '*.htm*' -print0 | xargs -0 -P2 -n 500 cat >/dev/null
  extraire           extraire SITE -o TABLE.csv
  appliquer          appliquer TABLE.csv --site COPY, first run: every page written
  appliquer again    the same, on the site it just wrote: nothing to change
  appliquer --txt    appliquer TABLE.csv --txt DIR

With --reading, only the reading measures: cat, extraire and appliquer again
(on a copy the table was applied to once, untimed).

The repetitions are interleaved (one round of every measure, then the next)
so that a change of load on the machine hits all of them alike; the replace
floor and appliquer's first run take turns going first.  It prints
the medians and minimums, the ratios against their goals and the peak memory
of the program's runs.  A missed goal is printed, not turned into a failure:
the exit status is non-zero only when a command fails.

Usage: bench-lot.py PROGRAM [--pages N[,N...]] [--repeats R] [--reading]
                            [--seed S] [--keep]
Standard library only.
"""

import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HEADER = ("page;titre;url;description;mots-cles;categorie;auteur;email;copyright;"
          "revisite;robots;langue;sans-cache;sans-historique")
PAGES_PER_FOLDER = 50
MB = 1024 * 1024

# Goals: (ratio name, limit).
GOAL_RATIO = 2.0
GOAL_FLOOR_RATIO = 1.3  # appliquer first run against the replace floor
GOAL_READING_RATIO = 1.0  # extraire and appliquer again against cat on both cores
GOAL_RSS_MB = 64.0

# Words for body text and table values; every character is in Windows-1252,
# so any value can go into any page.
WORDS = """
été année élève fenêtre château forêt hôpital français naïf noël œuvre cœur
sœur bœuf garçon leçon reçu déjà où là voilà après très près côté début fête
tête bête rêve crème brûlée café thé écrit éditeur énergie événement qualité
sécurité société université vérité épée île maïs coïncidence aiguë ambiguë
Ça à la maison du jardin des pages du site pour les moteurs de recherche avec
une description claire et des mots clés choisis selon le thème de chaque page
le référencement demande du soin et de la patience mais les résultats viennent
€ prix réduit « offre » spéciale l’été dernier aujourd’hui — tiret cadratin
Œdipe Ève Élodie Hélène Jérôme Benoît Françoise Zoé Raphaël Noémie Loïc
""".split()

TOPICS = ["Jardinage", "Cuisine française", "Voyages en été", "Électronique",
          "Bibliothèque", "Pâtisserie", "Randonnée", "Musée", "Château", "Forêt"]


class CommandFailed(Exception):
    pass


def log(msg):
    print(msg, flush=True)


# ---------------------------------------------------------------- generation

def sentence(rng, lo, hi):
    words = [rng.choice(WORDS) for _ in range(rng.randint(lo, hi))]
    text = " ".join(words)
    return text[0].upper() + text[1:]


def text_of_length(rng, limit, lo):
    """Words joined up to a length between lo and limit characters."""
    target = rng.randint(lo, limit)
    chosen = []
    size = 0
    while True:
        w = rng.choice(WORDS)
        if size + len(w) + (1 if chosen else 0) > target:
            break
        chosen.append(w)
        size += len(w) + (1 if len(chosen) > 1 else 0)
    return " ".join(chosen) if chosen else "été"


def page_path(i, pages):
    """Leaf folder three levels deep, ~50 pages in each."""
    folders = max(1, -(-pages // PAGES_PER_FOLDER))
    k = 1
    while k ** 3 < folders:
        k += 1
    f = i // PAGES_PER_FOLDER
    a, b, c = f // (k * k), (f // k) % k, f % k
    ext = "htm" if i % 7 == 3 else "html"
    return "rubrique-%02d/section-%02d/dossier-%02d/page-%05d.%s" % (a, b, c, i, ext)


def make_paragraph_pool(rng, count=400):
    pool = []
    for n in range(count):
        sentences = [sentence(rng, 6, 18) + rng.choice([".", " !", " ?", "."])
                     for _ in range(rng.randint(3, 7))]
        body = " ".join(sentences)
        if n % 5 == 0:
            body += ' Voir <a href="../index.html">l’accueil</a> &amp; <em>nos offres</em>.'
        p = "<p>" + body + "</p>"
        pool.append((p, len(p.encode("utf-8")) + 1))
    return pool


def make_page(rng, i, pool):
    """Returns (bytes, is_utf8)."""
    utf8 = rng.random() < 0.6
    bom = utf8 and rng.random() < 0.25
    crlf = rng.random() < 0.4
    own_tags = rng.random() < 0.2
    topic = TOPICS[i % len(TOPICS)]
    head = ["<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">" if i % 3 else "<!DOCTYPE html>",
            "<html lang=\"fr\">", "<head>"]
    if utf8:
        head.append('<meta charset="utf-8">')
    elif rng.random() < 0.5:
        head.append('<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">')
    head.append("<title>%s — page %d, été</title>" % (topic, i))
    if own_tags:
        head.append('<meta name="description" content="Ancienne description de la page %d : %s">'
                    % (i, sentence(rng, 4, 10)))
        head.append('<meta name="keywords" content="%s, page %d, vieux mots">' % (topic.lower(), i))
    head.append('<link rel="stylesheet" href="/style.css">')
    head.append("</head>")
    body = ["<body>", "<h1>%s</h1>" % topic]
    target = rng.randint(4500, 5300)
    size = sum(len(x.encode("utf-8")) + 1 for x in head) + 40
    while size < target:
        p, n = rng.choice(pool)
        body.append(p)
        size += n
    body += ["</body>", "</html>", ""]
    text = "\n".join(head + body)
    if crlf:
        text = text.replace("\n", "\r\n")
    data = text.encode("utf-8" if utf8 else "cp1252")
    if bom:
        data = b"\xef\xbb\xbf" + data
    return data, utf8


def csv_field(v):
    if any(c in v for c in ';"\r\n'):
        return '"' + v.replace('"', '""') + '"'
    return v


def table_row(rng, i, path, edition):
    topic = TOPICS[i % len(TOPICS)]
    title = "%s %d : %s" % (edition, i, topic)
    title = (title + " — " + text_of_length(rng, 100 - len(title) - 3, 5))[:100]
    desc = '%s de la page %d ; « %s » ' % (edition, i, topic)
    desc = (desc + text_of_length(rng, 200 - len(desc), 20))[:200]
    if i % 9 == 0:
        desc = desc[:180] + ' "cité"'
    if rng.random() < 0.1:
        kw_limit = 1000
    else:
        kw_limit = 300
    kws = [edition.lower(), topic.lower()]
    size = sum(len(k) for k in kws) + 2
    kw_target = rng.randint(40, kw_limit)
    while True:
        w = rng.choice(WORDS).lower()
        if size + len(w) + 2 > kw_target:
            break
        kws.append(w)
        size += len(w) + 2
    url = "http://www.exemple.fr/%s/p%d" % (edition.lower()[:6], i)
    values = [
        path, title, url[:40], desc, ", ".join(kws),
        topic, rng.choice(["Hélène Dupré", "Jérôme Lefèvre", "Zoé Noël"]),
        "contact%d@exemple.fr" % (i % 97),
        "© %d Société Exemple, %s" % (2000 + i % 25, edition.lower()),
        str(rng.choice([7, 15, 30])),
        rng.choice(["toutes", "première"]),
        rng.choice(["fr", "en"]),
        rng.choice(["oui", "non"]),
        rng.choice(["oui", "non"]),
    ]
    return ";".join(csv_field(v) for v in values)


def write_table(path, rows):
    with open(path, "wb") as f:
        f.write(b"\xef\xbb\xbf")
        f.write((HEADER + "\r\n").encode("utf-8"))
        for r in rows:
            f.write((r + "\r\n").encode("utf-8"))


def generate(program, work, pages, seed):
    rng = random.Random(seed)
    site = os.path.join(work, "site")
    pool = make_paragraph_pool(rng)
    paths = []
    made = set()
    utf8_count = 0
    for i in range(pages):
        rel = page_path(i, pages)
        d = os.path.dirname(rel)
        if d not in made:
            os.makedirs(os.path.join(site, d), exist_ok=True)
            made.add(d)
        data, utf8 = make_page(rng, i, pool)
        utf8_count += utf8
        with open(os.path.join(site, rel), "wb") as f:
            f.write(data)
        paths.append(rel)

    # Half the pages get a block from the program itself, so that it is
    # byte for byte the block the program writes.
    first = os.path.join(work, "avant.csv")
    write_table(first, [table_row(rng, i, p, "Ancienne") for i, p in enumerate(paths) if i % 2 == 0])
    run([program, "appliquer", first, "--site", site], os.path.join(work, "avant.log"))
    os.remove(first)

    # The table the measures apply: different values for every page.
    table = os.path.join(work, "table.csv")
    write_table(table, [table_row(rng, i, p, "Nouvelle") for i, p in enumerate(paths)])
    size = sum(os.path.getsize(os.path.join(site, p)) for p in paths)
    log("site: %d pages in %d folders, %.1f MB (%d UTF-8, %d Windows-1252, %d with a block); table %.1f MB"
        % (pages, len(made), size / MB, utf8_count, pages - utf8_count, (pages + 1) // 2,
           os.path.getsize(table) / MB))
    return site, table


# ---------------------------------------------------------------- measuring

# The peak memory of a child taken from our own wait4 is not the program's:
# the kernel starts the child's peak from the memory of the process that
# forked it (this Python process, tens of MB once the site is generated).
# GNU time forks from a process of a few hundred KB and reports its child's
# own peak, so it is used for the program's runs when it is there.
GNU_TIME = "/usr/bin/time"


def run(argv, logfile, shell=False, peak=False):
    """Runs one command; returns (seconds, cpu seconds, max RSS in MB)."""
    peakfile = logfile + ".rss"
    wrapped = peak and not shell and os.access(GNU_TIME, os.X_OK)
    cmd = [GNU_TIME, "-f", "%M", "-o", peakfile] + argv if wrapped else argv
    with open(logfile, "wb") as out:
        start = time.perf_counter()
        p = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, shell=shell)
        _, status, ru = os.wait4(p.pid, 0)
        elapsed = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        with open(logfile, "rb") as f:
            tail = f.read()[-2000:].decode("utf-8", "replace")
        raise CommandFailed("%s: exit status %d\n%s" % (
            argv if shell else " ".join(argv), p.returncode, tail))
    rss = ru.ru_maxrss / 1024.0
    if wrapped:
        with open(peakfile) as f:
            rss = int(f.read().split()[-1]) / 1024.0
    return elapsed, ru.ru_utime + ru.ru_stime, rss


def written_count(logfile):
    """First number of the program's summary line ("N pages écrites, ...")."""
    with open(logfile, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    for line in reversed(text.splitlines()):
        if "écrite" in line:
            try:
                return int(line.split()[0])
            except ValueError:
                return None
    return None


MEASURES = [
    ("cp", "cp -r + sync"),
    ("floor", "replace floor"),
    ("cat", "cat, 2 cores"),
    ("extraire", "extraire"),
    ("first", "appliquer (first)"),
    ("again", "appliquer (again)"),
    ("txt", "appliquer --txt"),
]


FLOOR_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "replace_floor.cpp")


def build_floor(work):
    """Compiles scripts/replace_floor.cpp into the work folder; returns its path."""
    floor = os.path.join(work, "replace_floor")
    compiler = os.environ.get("CXX", "c++")
    run([compiler, "-O2", "-std=c++17", "-pthread", "-Wall", "-Wextra", "-Werror", "-o", floor, FLOOR_SOURCE],
        os.path.join(work, "build-floor.log"))
    return floor


READING_MEASURES = ("cat", "extraire", "again")

# Every page read by two cat at once, 500 pages each: what reading the site costs both cores.
CAT_BOTH_CORES = "find %s -type f -name '*.htm*' -print0 | xargs -0 -P2 -n 500 cat >/dev/null"


def bench(program, pages, repeats, seed, keep, reading_only):
    work = tempfile.mkdtemp(prefix="zelvoria-bench-")
    try:
        t0 = time.perf_counter()
        site, table = generate(program, work, pages, seed)
        log("generated in %.1f s, in %s" % (time.perf_counter() - t0, work))
        floor = build_floor(work)
        copy = os.path.join(work, "copie")
        floor_copy = os.path.join(work, "plancher")
        txt = os.path.join(work, "txt")
        out_csv = os.path.join(work, "extrait.csv")
        lg = os.path.join(work, "run.log")
        first_page = page_path(0, pages)
        measures = [(k, name) for k, name in MEASURES if not reading_only or k in READING_MEASURES]
        times = {k: [] for k, _ in measures}
        cpu = {k: [] for k, _ in measures}
        rss = {k: 0.0 for k, _ in measures}
        notes = []

        # Warm the page cache so that every reading measure starts alike.
        run("find %s -type f -exec cat {} + >/dev/null" % q(site), lg, shell=True)

        # ext4 skips inodes freed within the last 5 seconds (once flushed) when
        # it creates files, so a measure that creates files right after
        # others were deleted or replaced pays for them: each such measure
        # starts after the deletions before it are flushed and have settled.
        settle_seconds = 6 if pages >= 1000 else 0

        def settle():
            os.sync()
            time.sleep(settle_seconds)

        def record(key, res):
            times[key].append(res[0])
            cpu[key].append(res[1])
            rss[key] = max(rss[key], res[2])

        if reading_only:
            run("cp -r %s %s" % (q(site), q(copy)), lg, shell=True)
            run([program, "appliquer", table, "--site", copy], lg)
        for r in range(repeats):
            if reading_only:
                record("cat", run(CAT_BOTH_CORES % q(site), lg, shell=True))
                record("extraire", run([program, "extraire", site, "-o", out_csv], lg, peak=True))
                record("again", run([program, "appliquer", table, "--site", copy], lg, peak=True))
                n = written_count(lg)
                if n != 0:
                    notes.append("round %d: appliquer again wrote %s pages, not 0" % (r + 1, n))
                log("  round %d/%d: %s" % (r + 1, repeats, "  ".join(
                    "%s %.2fs" % (k, times[k][-1]) for k, _ in measures)))
                continue
            shutil.rmtree(copy, ignore_errors=True)
            shutil.rmtree(floor_copy, ignore_errors=True)
            shutil.rmtree(txt, ignore_errors=True)
            settle()
            # The copy is flushed with syncfs on its file system, the very
            # call the program makes after writing its pages.
            record("cp", run("cp -r %s %s && sync -f %s" % (q(site), q(copy), q(copy)), lg, shell=True))
            # A second fresh copy, made and flushed like the first, for the floor.
            run("cp -r %s %s && sync -f %s" % (q(site), q(floor_copy), q(floor_copy)), lg, shell=True)
            os.sync()
            record("cat", run(CAT_BOTH_CORES % q(site), lg, shell=True))
            record("extraire", run([program, "extraire", site, "-o", out_csv], lg, peak=True))
            os.sync()
            # The floor and the first run each create and replace every page;
            # they take turns going first, and each starts once the other's
            # deletions have settled.
            for key in (("floor", "first") if r % 2 == 0 else ("first", "floor")):
                settle()
                if key == "floor":
                    record("floor", run([floor, floor_copy], lg))
                    grown = (os.path.getsize(os.path.join(floor_copy, first_page)) -
                             os.path.getsize(os.path.join(site, first_page)))
                    if grown != 300:
                        notes.append("round %d: replace floor made %s %d bytes longer, not 300"
                                     % (r + 1, first_page, grown))
                else:
                    # The copy made above is a fresh copy of the original site.
                    record("first", run([program, "appliquer", table, "--site", copy], lg, peak=True))
                    n = written_count(lg)
                    if n != pages:
                        notes.append("round %d: appliquer first run wrote %s pages, not %d" % (r + 1, n, pages))
                os.sync()
            record("again", run([program, "appliquer", table, "--site", copy], lg, peak=True))
            n = written_count(lg)
            if n != 0:
                notes.append("round %d: appliquer again wrote %s pages, not 0" % (r + 1, n))
            os.mkdir(txt)
            settle()
            record("txt", run([program, "appliquer", table, "--txt", txt], lg, peak=True))
            log("  round %d/%d: %s" % (r + 1, repeats, "  ".join(
                "%s %.2fs" % (k, times[k][-1]) for k, _ in MEASURES)))

        result = report(pages, repeats, measures, times, cpu, rss, notes)
        if keep:
            log("kept: %s" % work)
        return result
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


def q(path):
    return "'" + path.replace("'", "'\\''") + "'"


def report(pages, repeats, measures, times, cpu, rss, notes):
    """Prints the medians, ratios and peaks; returns (reading ratios, peaks) for the summary."""
    med = {k: statistics.median(v) for k, v in times.items()}
    log("")
    log("== zelvoria-lot, %d pages, median of %d" % (pages, repeats))
    log("%-20s %10s %10s %10s %12s" % ("", "median s", "min s", "cpu s", "max RSS MB"))
    for k, name in measures:
        r = "%.1f" % rss[k] if k in ("extraire", "first", "again", "txt") else "-"
        log("%-20s %10.3f %10.3f %10.3f %12s" % (name, med[k], min(times[k]), statistics.median(cpu[k]), r))
    log("")
    missed = []

    def ratio(label, a, b, goal):
        if a not in med or b not in med:
            return None
        value = med[a] / med[b] if med[b] > 0 else float("inf")
        if goal is None:
            log("%-40s %6.2f   (no goal)" % (label, value))
            return value
        ok = value <= goal
        log("%-40s %6.2f   goal <= %gx  %s" % (label, value, goal, "ok" if ok else "GOAL MISSED"))
        if not ok:
            missed.append("%s = %.2f (goal <= %gx)" % (label, value, goal))
        return value

    ratio("appliquer first / (cp -r + sync)", "first", "cp", GOAL_RATIO)
    ratio("appliquer first / replace floor", "first", "floor", GOAL_FLOOR_RATIO)
    again = ratio("appliquer again / cat, 2 cores", "again", "cat", GOAL_READING_RATIO)
    extract = ratio("extraire / cat, 2 cores", "extraire", "cat", GOAL_READING_RATIO)
    ratio("appliquer --txt / (cp -r + sync)", "txt", "cp", None)
    for k, name in (("extraire", "extraire"), ("first", "appliquer"), ("again", "appliquer again"),
                    ("txt", "appliquer --txt")):
        if k not in rss:
            continue
        ok = rss[k] < GOAL_RSS_MB
        log("%-40s %6.1f   goal < %.0f MB  %s" % ("peak RSS MB, " + name, rss[k], GOAL_RSS_MB,
                                                   "ok" if ok else "GOAL MISSED"))
        if not ok:
            missed.append("peak RSS of %s = %.1f MB (goal < %.0f MB)" % (name, rss[k], GOAL_RSS_MB))
    if not os.access(GNU_TIME, os.X_OK):
        log("note: no %s here; the peaks above come from wait4 and include this script's own memory"
            % GNU_TIME)
    for n in notes:
        log("warning: " + n)
    for m in missed:
        log("goal missed / objectif manqué: " + m)
    if not missed:
        log("all goals met")
    return {"extraire": extract, "again": again, "rss": {k: rss[k] for k in ("extraire", "again")}}


def summary(results):
    """The reading ratios of every size side by side, and the peaks of the largest."""
    log("")
    log("== reading against cat on both cores (medians)")
    log("%10s %12s %18s %16s %18s" % ("pages", "extraire", "appliquer again", "RSS extraire", "RSS again"))
    for pages, r in results:
        log("%10d %11.2fx %17.2fx %13.1f MB %15.1f MB"
            % (pages, r["extraire"], r["again"], r["rss"]["extraire"], r["rss"]["again"]))


def main():
    ap = argparse.ArgumentParser(description="Speed and memory of zelvoria-lot on a generated site.")
    ap.add_argument("program", help="path of the zelvoria-lot program")
    ap.add_argument("--pages", default="10000", help="the site's size, or several: 10000,40000")
    ap.add_argument("--pages-list", help="the same as --pages with several sizes (kept for older callers)")
    ap.add_argument("--repeats", type=int, default=5)
    ap.add_argument("--seed", type=int, default=20240611)
    ap.add_argument("--keep", action="store_true", help="keep the generated folder")
    ap.add_argument("--reading", action="store_true",
                    help="only cat, extraire and appliquer again (the reading measures)")
    args = ap.parse_args()
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        print("bench-lot: no program at %s" % program, file=sys.stderr)
        return 2
    sizes = [int(x) for x in (args.pages_list or args.pages).split(",")]
    if any(n < 2 for n in sizes) or args.repeats < 1:
        print("bench-lot: need at least 2 pages and 1 repeat", file=sys.stderr)
        return 2

    # Turn SIGTERM into an exception so that the generated folder is removed.
    def on_term(signum, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, on_term)
    try:
        results = [(n, bench(program, n, args.repeats, args.seed, args.keep, args.reading)) for n in sizes]
        if len(results) > 1:
            summary(results)
    except CommandFailed as e:
        print("bench-lot: command failed: %s" % e, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("bench-lot: interrupted", file=sys.stderr)
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main())
