#!/usr/bin/env python3
"""Builds the emoji catalogue and the per-language emoji name tables.

Source: the npm package emojibase-data, pinned below (its data covers Unicode
Emoji 17.0, with the CLDR names and keywords of each language). The package is
fetched with `npm pack` unless a folder holding its unpacked contents is given:

    generate.py [--package DIR]

Writes, beside this script:
  catalogue.tsv   Portuguese catalogue: "#" comment, "@group<TAB>icon" group
                  lines, and "emoji<TAB>name<TAB>keywords<TAB>version<TAB>skins"
                  lines, CR LF line ends
  names-XX.tsv    for en, es, ja, ru, de, fr: "emoji<TAB>name<TAB>keywords", LF
"""

import argparse
import json
import os
import subprocess
import tarfile
import tempfile

PACKAGE = "emojibase-data"
VERSION = "17.0.0"
LANGUAGES = ["en", "es", "ja", "ru", "de", "fr"]

# Source group number, Portuguese name, icon, in the order shown.
GROUPS = [
    (0, "Carinhas e emoções", "😀"),
    (1, "Pessoas", "👋"),
    (3, "Animais e natureza", "🐶"),
    (4, "Comida e bebida", "🍔"),
    (5, "Viagens e lugares", "✈️"),
    (6, "Atividades", "⚽"),
    (7, "Objetos", "💡"),
    (8, "Símbolos", "❤️"),
    (9, "Bandeiras", "🏁"),
]

# A line beginning with "#" is a comment in both formats, so the keycap number
# sign cannot be listed.
LEFT_OUT = {"#️⃣", "#⃣"}


def clean(text):
    return " ".join(text.replace("\t", " ").split())


def version_text(v):
    major = int(v)
    minor = round((v - major) * 10)
    return f"{major}.{minor}"


def load(package_dir, language):
    with open(os.path.join(package_dir, language, "data.json"), encoding="utf-8") as f:
        return json.load(f)


def catalogue_entries(package_dir):
    shown = {group for group, _, _ in GROUPS}
    entries = [e for e in load(package_dir, "pt") if e.get("group") in shown and e["emoji"] not in LEFT_OUT]
    rank = {group: i for i, (group, _, _) in enumerate(GROUPS)}
    entries.sort(key=lambda e: (rank[e["group"]], e["order"]))
    return entries


def write_catalogue(out_dir, entries):
    lines = [f"# Emoji catalogue from {PACKAGE} {VERSION} (Unicode Emoji 17.0, Portuguese names of the Unicode CLDR)"]
    for group, name, icon in GROUPS:
        lines.append(f"@{name}\t{icon}")
        for e in (e for e in entries if e["group"] == group):
            skins = " ".join(s["emoji"] for s in e.get("skins", []))
            keywords = " ".join(clean(t) for t in e.get("tags", []))
            fields = [e["emoji"], clean(e["label"]), keywords, version_text(e["version"])]
            if skins:
                fields.append(skins)
            lines.append("\t".join(fields))
    with open(os.path.join(out_dir, "catalogue.tsv"), "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def write_names(out_dir, package_dir, language, entries):
    by_emoji = {e["emoji"]: e for e in load(package_dir, language)}
    lines = [f"# Emoji names ({language}) from {PACKAGE} {VERSION}, from the Unicode CLDR annotations"]
    for e in entries:
        named = by_emoji.get(e["emoji"])
        if not named:
            continue
        keywords = " ".join(clean(t) for t in named.get("tags", []))
        lines.append("\t".join([e["emoji"], clean(named["label"]), keywords]))
    with open(os.path.join(out_dir, f"names-{language}.tsv"), "w", encoding="utf-8", newline="") as f:
        f.write("\n".join(lines) + "\n")


def fetch(into):
    subprocess.run(["npm", "pack", "--silent", f"{PACKAGE}@{VERSION}", "--pack-destination", into], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with tarfile.open(os.path.join(into, f"{PACKAGE}-{VERSION}.tgz")) as tar:
        tar.extractall(into, filter="data")
    return os.path.join(into, "package")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--package", help="folder of the unpacked package")
    args = parser.parse_args()
    out_dir = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        package_dir = args.package or fetch(tmp)
        entries = catalogue_entries(package_dir)
        write_catalogue(out_dir, entries)
        for language in LANGUAGES:
            write_names(out_dir, package_dir, language, entries)


if __name__ == "__main__":
    main()
