#!/usr/bin/env bash
# Encoding detection on a corpus of real Japanese text: downloads Debian packages that ship
# Japanese files (manual pages, the SKK dictionary), derives short files from them (one or two
# words, one line, half-width katakana lists), writes every file in UTF-8, EUC-JP, Shift_JIS
# and ISO-2022-JP, and prints how often zib's detector, its seven counting rules alone,
# `nkf --guess` and `uchardet` name the right encoding, by encoding, by kind of file and by
# length. nkf and uchardet are installed from Debian when missing.
#
#   bench/detect_corpus.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR holds the detect_files program (default build-test), WORK_DIR the downloads and the
# corpus (default bench/out/detect).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-test}
work=${2:-$here/bench/out/detect}
detect=$build/detect_files
[ -x "$detect" ] || cmake --build "$build" --target detect_files
mkdir -p "$work/deb" "$work/root"

missing=()
command -v nkf >/dev/null || missing+=(nkf)
command -v uchardet >/dev/null || missing+=(uchardet)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq && apt-get install -y -qq "${missing[@]}"
fi

cd "$work/deb"
for pkg in manpages-ja skkdic; do
    ls ${pkg}_*.deb >/dev/null 2>&1 || apt-get download "$pkg"
    dpkg-deb -x ${pkg}_*.deb "$work/root"
done

python3 - "$work" "$detect" <<'PY'
import collections, gzip, os, random, subprocess, sys
work, detect = sys.argv[1], sys.argv[2]
root = os.path.join(work, "root")
corpus = os.path.join(work, "corpus")
rng = random.Random(int(os.environ.get("DETECT_SEED", "19")))

# ---- Sources (UTF-8 text) --------------------------------------------------------------------
mandir = os.path.join(root, "usr/share/man/ja")
pages = []
for sec in sorted(os.listdir(mandir)):
    for f in sorted(os.listdir(os.path.join(mandir, sec))):
        if f.endswith(".gz"):
            try:
                pages.append(gzip.open(os.path.join(mandir, sec, f)).read().decode("utf-8"))
            except (UnicodeDecodeError, OSError):
                pass
skk = open(os.path.join(root, "usr/share/skk/SKK-JISYO.L"), "rb").read().decode("euc-jp", "replace")
words, kata = [], []
for line in skk.splitlines():
    if line.startswith(";") or " /" not in line:
        continue
    reading, cands = line.split(" /", 1)
    for c in cands.split("/"):
        c = c.split(";")[0]
        if not c or c.startswith("(") or "\ufffd" in c:
            continue
        words.append(c)
        if all("\u30a1" <= ch <= "\u30fc" for ch in c):
            kata.append(c)
    if reading and all("\u3041" <= ch <= "\u3093" or ch == "\u30fc" for ch in reading):
        words.append(reading)
lines = [l for p in pages for l in p.splitlines() if not l.startswith(".") and any(ord(c) > 0x3000 for c in l)]

def half(s):
    return subprocess.run(["nkf", "-w", "-Z4", "-x"], input=s.encode(), capture_output=True).stdout.decode()

samples = []  # (kind, UTF-8 text)
for p in rng.sample(pages, min(300, len(pages))):
    samples.append(("page", p))
for _ in range(400):
    samples.append(("word", " ".join(rng.sample(words, rng.choice([1, 2]))) + "\n"))
for l in rng.sample(lines, min(400, len(lines))):
    samples.append(("line", l + "\n"))
for _ in range(300):
    samples.append(("halfkana", half("\n".join(rng.sample(kata, rng.randint(1, 6))) + "\n")))

# ---- Files in every encoding -----------------------------------------------------------------
codecs = {"UTF-8": "utf-8", "EUC": "euc-jp", "ShiftJIS": "cp932", "JIS": "iso2022_jp"}
os.makedirs(corpus, exist_ok=True)
files = []  # (path, kind, truth, length)
for n, (kind, text) in enumerate(samples):
    for enc, codec in codecs.items():
        if enc == "JIS":
            data = subprocess.run(["nkf", "-j", "-x", "-W"], input=text.encode(), capture_output=True).stdout
            if subprocess.run(["nkf", "-w", "-J", "-x"], input=data, capture_output=True).stdout != text.encode():
                continue
        else:
            try:
                data = text.encode(codec)
            except UnicodeEncodeError:
                continue
        if all(b < 0x80 for b in data) and enc != "JIS":
            continue  # plain ASCII reads the same in every encoding
        if enc == "JIS" and b"\x1b" not in data:
            continue
        path = os.path.join(corpus, "%04d-%s.%s" % (n, kind, enc))
        open(path, "wb").write(data)
        files.append((path, kind, enc, len(data)))

# ---- Guessers --------------------------------------------------------------------------------
def norm(name):
    u = name.upper().replace("_", "-")
    if u.startswith("EUC") or u in ("CP51932", "EUCJP-MS"):
        return "EUC"
    if u.startswith("SHIFT") or u in ("CP932", "WINDOWS-31J", "SJIS"):
        return "ShiftJIS"
    if u.startswith("ISO-2022-JP"):
        return "JIS"
    if u.startswith("UTF-8"):
        return "UTF-8"
    return u or "?"

def run_zib(args):
    out = {}
    paths = [f[0] for f in files]
    for i in range(0, len(paths), 500):
        r = subprocess.run([detect] + args + paths[i:i + 500], capture_output=True, text=True, check=True)
        for line in r.stdout.splitlines():
            p, e = line.split("\t")
            out[p] = norm(e)
    return out

answers = {"zib": run_zib([]), "zib (counting rules alone)": run_zib(["--rules"]), "nkf --guess": {}, "uchardet": {}}
for path, *_ in files:
    g = subprocess.run(["nkf", "--guess", path], capture_output=True, text=True).stdout.strip()
    answers["nkf --guess"][path] = norm(g.split(" (")[0])
    u = subprocess.run(["uchardet", path], capture_output=True, text=True).stdout.strip()
    answers["uchardet"][path] = norm(u)

def bucket(n):
    for limit, name in ((16, "1-16 B"), (64, "17-64 B"), (512, "65-512 B"), (8192, "513 B-8 KiB")):
        if n <= limit:
            return name
    return "> 8 KiB"

groups = collections.OrderedDict()
for title, key in (("by encoding", lambda f: f[2]), ("by kind of file", lambda f: f[1]), ("by length", lambda f: bucket(f[3]))):
    order = []
    for f in files:
        if key(f) not in order:
            order.append(key(f))
    if title == "by length":
        order = [b for b in ("1-16 B", "17-64 B", "65-512 B", "513 B-8 KiB", "> 8 KiB") if b in order]
    groups[title] = (key, order)

with open(os.path.join(work, "misses.txt"), "w") as m:
    for name, ans in answers.items():
        for path, kind, truth, n in files:
            if ans[path] != truth:
                m.write("%s\t%s\t%s\t%s\n" % (name, path, truth, ans[path]))
print("Corpus: %d files from %d texts (manpages-ja, skkdic), in %s;" % (len(files), len(samples), work))
print("wrong answers listed in misses.txt there")
for title, (key, order) in groups.items():
    print("\nAccuracy %s" % title)
    print("| guesser | " + " | ".join("%s (%d)" % (o, sum(1 for f in files if key(f) == o)) for o in order) + " | all |")
    print("|---" * (len(order) + 2) + "|")
    for name, ans in answers.items():
        cells = []
        for o in order:
            sel = [f for f in files if key(f) == o]
            cells.append("%.1f%%" % (100.0 * sum(ans[f[0]] == f[2] for f in sel) / len(sel)))
        cells.append("%.1f%%" % (100.0 * sum(ans[f[0]] == f[2] for f in files) / len(files)))
        print("| %s | %s |" % (name, " | ".join(cells)))
PY
