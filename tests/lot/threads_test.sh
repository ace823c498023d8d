#!/usr/bin/env bash
# The pages read on one thread or on several (--fils): what each command
# prints, its exit code, the table, the report and the pages it writes are
# the same, byte for byte.
#   bash tests/lot/threads_test.sh PROGRAM [RUNNER]      (RUNNER: wine for the Windows exe)
. "$(dirname "$0")/lib.sh" "$@"

# A few hundred varied pages (make_site.py), two refused among them, and what
# takes a page's turn out of the common way: a file under a second name, a
# read-only page, and natively a dangling link, a loop of links and a FIFO.
/usr/bin/python3 "$tests/make_site.py" .
mv site origine
cp origine/rubrique-1/section-1/page-001.htm origine/rubrique-1/lecture-seule.htm
chmod a-w origine/rubrique-1/lecture-seule.htm
ln origine/rubrique-0/section-0/page-000.html origine/rubrique-2/zz-meme.html
if native; then
  ln -s nulle-part.htm origine/rubrique-0/perdue.htm
  ln -s boucle.htm origine/boucle.htm
  mkfifo origine/rubrique-2/tube.html
else
  skip "links and a FIFO among the pages" "Unix links and FIFOs: the native program only"
fi
# Beside the good rows, rows the site refuses: a page without a head, a page
# in an encoding not handled, a missing page, a second name, a read-only page.
{
  cat table.csv
  for page in sans-tete.htm japonais.html absente.htm rubrique-2/zz-meme.html rubrique-1/lecture-seule.htm; do
    printf '%s;T;http://www.a.fr;D;K;;;;;;;;;\r\n' "$page"
  done
} >refus.csv

# Runs one command, keeping its output, errors and exit code as files of kept/NAME.
keep() {
  local name=$1; shift
  lot "$@"
  mkdir -p "kept/$name"
  mv out.txt err.txt err.clean "kept/$name/"
  echo "$status" >"kept/$name/status"
}

# Every command, on a fresh copy of the site named site (the messages name it), with these options.
run_all() {
  rm -rf kept site lu.csv rapport.html
  cp -a origine site
  keep extraire extraire site -o lu.csv --rapport rapport.html "$@"
  mv lu.csv rapport.html kept/extraire/
  keep extraire-tout extraire site --tout --exclure 'rubrique-1/**' "$@"
  keep verifier verifier refus.csv --site site "$@"
  keep essai appliquer refus.csv --site site --essai "$@"
  keep refus appliquer refus.csv --site site "$@"
  # A walk that cannot read every name writes no page's second name: the writing needs none of those.
  rm -f site/boucle.htm site/rubrique-0/perdue.htm site/rubrique-2/tube.html
  keep appliquer appliquer table.csv --site site "$@"
  keep encore appliquer table.csv --site site "$@"
  mv site kept/site
}

run_all --fils 1
mv kept un
run_all --fils 3
mv kept trois
run_all
mv kept defaut

# The same bytes in every file the runs kept, or the files that differ and how.
same_runs() {
  local other
  for other in trois defaut; do
    diff -r --no-dereference "un/$1" "$other/$1" >differ.txt || { echo "  one thread and $other differ:"; head -20 differ.txt; return 1; }
  done
}
check "the runs did something: a table, a report, 300 pages written (one under two names), then none" \
  bash -c 'grep -q "^Audit du site : 303 pages, dont 2 refusées.$" un/extraire/err.clean &&
           [ -s un/extraire/lu.csv ] && [ -s un/extraire/rapport.html ] && [ "$(cat un/refus/status)" = 1 ] &&
           grep -q "lecture-seule.htm : page en lecture seule" un/refus/err.clean &&
           grep -q "^300 pages écrites, 0 inchangée, 0 refusée.$" un/appliquer/err.clean &&
           grep -q "^0 page écrite, 300 inchangées, 0 refusée.$" un/encore/err.clean &&
           cmp -s un/site/rubrique-0/section-0/page-000.html un/site/rubrique-2/zz-meme.html'
check "extraire -o --rapport: the same table, report, messages and exit code on 1, 3 or every core" same_runs extraire
check "extraire --tout to standard output: the same" same_runs extraire-tout
check "verifier --site: the same messages and audit" same_runs verifier
check "appliquer --essai: the same" same_runs essai
check "appliquer with refused rows: the same messages, nothing written" same_runs refus
check "appliquer: the same messages and the same pages written, byte for byte" same_runs appliquer
check "appliquer again: the same, nothing written" same_runs encore
check "the sites after every command: the same files, the same bytes" same_runs site

finish
