#!/usr/bin/env python3
"""Writes the manual page of varnelctl from its own --help texts, so that the
page says what the program does: the overview, every command and every action
of a command, with their options. The sections the help has no place for come
from a template, where comment lines such as `.\\" <generated: COMMANDS>`
stand for the generated parts: SYNOPSIS, DESCRIPTION, OPTIONS, COMMANDS and
NOTES.

Usage: varnelctl-manpage.py VARNELCTL TEMPLATE OUTPUT"""

import re
import subprocess
import sys

ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}(\S.*))?$")
SECTION = re.compile(r"^(Positionals|Options|Subcommands):$")
KEYWORDS = {"REQUIRED", "Excludes:", "Needs:"}


def help_of(program, path):
    return subprocess.run([program, *path, "--help"], check=True, capture_output=True,
                          text=True).stdout


def parse(text):
    """The parts of one help text: the description, the usage, the entries of
    its sections, and the paragraphs after them."""
    parsed = {"description": [], "usage": "", "Positionals": [], "Options": [],
              "Subcommands": [], "paragraphs": []}
    section = None
    paragraph = []
    for line in text.splitlines():
        if line.startswith("Usage: "):
            parsed["usage"] = line[len("Usage: "):]
            section = "after usage"
        elif SECTION.match(line):
            section = SECTION.match(line).group(1)
        elif section is None:
            parsed["description"].append(line)
        elif section in ("Positionals", "Options", "Subcommands") and ENTRY.match(line):
            name, text_ = ENTRY.match(line).groups()
            parsed[section].append((name.split(), text_ or ""))
        elif line.strip():
            section = "paragraphs"
            paragraph.append(line.strip())
        elif paragraph:
            parsed["paragraphs"].append(" ".join(paragraph))
            paragraph = []
    if paragraph:
        parsed["paragraphs"].append(" ".join(paragraph))
    return parsed


def roff(text):
    """Text for a roff line: backslashes and hyphens escaped, no leading dot."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def option(words, text):
    names = words[0].split(",")
    values = [w for w in words[1:] if w not in KEYWORDS]
    head = ", ".join(f"\\fB{roff(n)}\\fR" for n in names)
    if values:
        head += " \\fI" + roff(" ".join(values)) + "\\fR"
    required = " (required)" if "REQUIRED" in words else ""
    return f".TP\n{head}\n{roff(text)}{required}\n"


def positional(words, text):
    return f".TP\n\\fI{roff(words[0])}\\fR\n{roff(text)}\n"


def commands(program, typed=(), shown=(), names=()):
    """Every command below the one typed, depth first: what is shown for it (an
    action follows its command's positionals, as it is typed), its names, and
    its parsed help."""
    found = []
    parent = parse(help_of(program, list(typed)))
    placeholders = [words[0] for words, _ in parent["Positionals"]]
    for words, _ in parent["Subcommands"]:
        child_typed = (*typed, *("x" for _ in placeholders), words[0])
        child_shown = (*shown, *placeholders, words[0])
        child_names = (*names, words[0])
        parsed = parse(help_of(program, list(child_typed)))
        found.append((child_shown, child_names, parsed))
        if parsed["Subcommands"]:
            found.extend(commands(program, child_typed, child_shown, child_names))
    return found


def main():
    program, template, output = sys.argv[1:4]
    top = parse(help_of(program, []))
    found = commands(program)
    normal = lambda text: " ".join(text.split())  # noqa: E731

    # Paragraphs of the overview are said there only; paragraphs that several
    # commands share are said once, in NOTES, naming the commands.
    said = {normal(p) for p in top["paragraphs"]}
    sharing = {}
    for path, _, parsed in found:
        for paragraph in parsed["paragraphs"]:
            sharing.setdefault(normal(paragraph), []).append(" ".join(path))
    shared = {p for p, users in sharing.items() if len(users) > 1 and p not in said}
    common = {(" ".join(words), text) for words, text in top["Options"]}

    synopsis = ".B varnelctl\n.RI [ OPTIONS ]\n.I COMMAND\n.RI [ ARGUMENTS ]\n"
    description = "".join(roff(line) + "\n" if line else ".PP\n" for line in top["description"])
    description += "".join(f".PP\n{roff(p)}\n" for p in top["paragraphs"])
    options = "".join(option(w, t) for w, t in top["Options"])

    sections = []
    for path, names, parsed in found:
        # The usage names the command without its parents' positionals.
        usage = " ".join(["varnelctl", *path, *parsed["usage"].split()[1 + len(names):]])
        body = [f".SS {roff(' '.join(path))}\n", f".B {roff(usage)}\n", ".PP\n"]
        body += [roff(line) + "\n" for line in parsed["description"] if line]
        body += [positional(w, t) for w, t in parsed["Positionals"]]
        body += [option(w, t) for w, t in parsed["Options"] if (" ".join(w), t) not in common]
        body += [f".TP\n\\fB{roff(w[0])}\\fR\n{roff(t)}\n" for w, t in parsed["Subcommands"]]
        body += [f".PP\n{roff(p)}\n" for p in parsed["paragraphs"]
                 if normal(p) not in said and normal(p) not in shared]
        sections.append("".join(body))
    notes = "".join(f".PP\n{roff(p)}\n\\fI({roff(', '.join(sharing[p]))})\\fR\n"
                    for p in sorted(shared, key=lambda p: list(sharing).index(p)))

    page = open(template, encoding="utf-8").read()
    for part, text in (("SYNOPSIS", synopsis), ("DESCRIPTION", description),
                       ("OPTIONS", options), ("COMMANDS", "".join(sections)), ("NOTES", notes)):
        marker = f'.\\" <generated: {part}>\n'
        if not text:  # nothing to say: no heading either
            page = page.replace(f".SH {part}\n{marker}", "")
        page = page.replace(marker, text)
    with open(output, "w", encoding="utf-8") as out:
        out.write(page)


main()
