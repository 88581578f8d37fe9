#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the project's CHANGELOG.md in the two forms that the package carries.

    changelog.py debian CHANGELOG.md PACKAGE "NAME <ADDRESS>" OUT.gz
        the Debian changelog, compressed as Debian packages keep it (gzip -9, no time stamp);
    changelog.py appstream CHANGELOG.md TEMPLATE.xml OUT.xml
        TEMPLATE with its line "<!-- RELEASES -->" replaced by one <release> element per version;
    changelog.py epoch CHANGELOG.md
        prints the newest version's date (noon, UTC) in seconds since 1970, to date what the
        build makes from it.

CHANGELOG.md holds one heading "## VERSION (YYYY-MM-DD)" per version, newest first, each followed
by bullets "- text" whose text may go on over indented lines. Anything else is ignored. Exits 1
with a message when the file holds no version or a heading that does not read.
"""

import datetime
import email.utils
import gzip
import re
import sys
import textwrap
from xml.sax.saxutils import escape

HEADING = re.compile(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)\s*$")


def read_versions(path):
    """[(version, date, [change, ...]), ...] in the order of the file."""
    versions = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("## "):
                m = HEADING.match(line)
                if not m:
                    sys.exit(f"{path}:{number}: expected '## VERSION (YYYY-MM-DD)', got: {line}")
                date = datetime.date.fromisoformat(m.group(2))
                versions.append((m.group(1), date, []))
            elif versions and line.startswith("- "):
                versions[-1][2].append(line[2:].strip())
            elif versions and versions[-1][2] and line.startswith("  ") and line.strip():
                versions[-1][2][-1] += " " + line.strip()
    if not versions:
        sys.exit(f"{path}: no version heading '## VERSION (YYYY-MM-DD)'")
    return versions


def plain(text):
    """The change as plain text: Markdown code marks dropped."""
    return text.replace("`", "")


def noon(date):
    return datetime.datetime.combine(date, datetime.time(12), datetime.timezone.utc)


def write_debian(versions, package, maintainer, out):
    entries = []
    for version, date, changes in versions:
        lines = [f"{package} ({version}) unstable; urgency=medium", ""]
        for change in changes:
            lines += textwrap.wrap(plain(change), 78, initial_indent="  * ",
                                   subsequent_indent="    ")
        lines += ["", f" -- {maintainer}  {email.utils.format_datetime(noon(date))}"]
        entries.append("\n".join(lines) + "\n")
    data = "\n".join(entries).encode("utf-8")
    # No file name and no time in the header, so that the same changelog gives the same bytes.
    with open(out, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw,
                                               compresslevel=9, mtime=0) as f:
        f.write(data)


def write_appstream(versions, template, out):
    releases = []
    for version, date, changes in versions:
        items = "".join(f"\n          <li>{escape(plain(c))}</li>" for c in changes)
        releases.append(f'    <release version="{escape(version)}" date="{date.isoformat()}">\n'
                        f"      <description>\n        <ul>{items}\n        </ul>\n"
                        f"      </description>\n    </release>")
    with open(template, encoding="utf-8") as f:
        text = f.read()
    if text.count("<!-- RELEASES -->") != 1:
        sys.exit(f"{template}: expected one line <!-- RELEASES -->")
    text = re.sub(r"^[ \t]*<!-- RELEASES -->[ \t]*$", lambda _: "\n".join(releases), text, flags=re.M)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) == 6 and argv[1] == "debian":
        write_debian(read_versions(argv[2]), argv[3], argv[4], argv[5])
    elif len(argv) == 5 and argv[1] == "appstream":
        write_appstream(read_versions(argv[2]), argv[3], argv[4])
    elif len(argv) == 3 and argv[1] == "epoch":
        print(int(noon(read_versions(argv[2])[0][1]).timestamp()))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
