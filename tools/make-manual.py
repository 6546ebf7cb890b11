#!/usr/bin/env python3
"""Makes a program's manual from its one text source (docs/man/*.txt): the
man page, and for clivora-cli also the C++ source of its --help texts and its
bash completion. The markup is described at the top of docs/man/clivora-cli.txt.

Usage: make-manual.py SOURCE --version VERSION [--man OUT.1] [--cpp OUT.cpp]
                      [--completion OUT]
"""
import argparse
import re
import sys
import textwrap

WIDTH = 79


class Option:
    def __init__(self, term):
        self.term = term  # "--profile INDEX", "-h, --help"
        self.lines = []

    @property
    def names(self):
        return [part.split()[0] for part in self.term.split(", ")]

    @property
    def value(self):
        """The placeholder of the option's value, or None."""
        words = self.term.split(", ")[-1].split(maxsplit=1)
        return words[1] if len(words) > 1 else None

    @property
    def text(self):
        return " ".join(self.lines)


class Block:
    """A paragraph of running text, or lines shown as they are."""

    def __init__(self, literal):
        self.literal = literal
        self.lines = []


class Section:
    def __init__(self, title):
        self.title = title
        self.blocks = []  # Block or Option, in order


class Command(Section):
    def __init__(self, name):
        super().__init__(name)
        self.synopses = []

    @property
    def options(self):
        return [b for b in self.blocks if isinstance(b, Option)]

    @property
    def first_sentence(self):
        text = " ".join(next(b for b in self.blocks if isinstance(b, Block)).lines)
        return re.split(r"(?<=\.)\s", text, maxsplit=1)[0]


class Manual:
    def __init__(self):
        self.fields = {}
        self.sections = []
        self.commands = []

    def section(self, title):
        return next((s for s in self.sections if s.title == title), None)


def parse(path, version):
    manual = Manual()
    current = None
    block = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        def fail(message):
            sys.exit(f"{path}:{number}: {message}")

        if line.startswith("#"):
            continue
        if line.startswith("@"):
            key, _, value = line[1:].partition(" ")
            manual.fields[key] = value.replace("@VERSION@", version)
            continue
        if line.startswith("== "):
            name, _, synopsis = line[3:].partition(" ")
            command = next((c for c in manual.commands if c.title == name), None)
            if command is None:
                command = Command(name)
                manual.commands.append(command)
            command.synopses.append(synopsis)
            current, block = command, None
            continue
        if line.startswith("= "):
            current, block = Section(line[2:]), None
            manual.sections.append(current)
            continue
        if current is None:
            if line.strip():
                fail("text before the first section")
            continue
        next_line = lines[number] if number < len(lines) else ""
        if not line.strip():
            block = None
        elif line.startswith("-") or (line[0] != " " and next_line.startswith("    ")):
            block = Option(line)
            current.blocks.append(block)
        elif line.startswith("    ") and isinstance(block, Option):
            block.lines.append(line.strip())
        elif line.startswith("  "):
            if not (isinstance(block, Block) and block.literal):
                block = Block(literal=True)
                current.blocks.append(block)
            block.lines.append(line[2:])
        else:
            if not (isinstance(block, Block) and not block.literal):
                block = Block(literal=False)
                current.blocks.append(block)
            block.lines.append(line)
    for key in ("name", "summary"):
        if key not in manual.fields:
            sys.exit(f"{path}: no @{key}")
    return manual


# ---------------------------------------------------------------- plain text

def wrap(text, indent=""):
    return textwrap.fill(text, WIDTH, initial_indent=indent, subsequent_indent=indent,
                         break_on_hyphens=False, break_long_words=False)


def options_text(options):
    out = []
    for option in options:
        term = "  " + option.term
        if len(term) <= 24:
            filled = textwrap.fill(option.text, WIDTH, initial_indent=" " * 26,
                                   subsequent_indent=" " * 26, break_on_hyphens=False)
            out.append(term.ljust(26) + filled[26:])
        else:
            out.append(term)
            out.append(wrap(option.text, " " * 26))
    return "\n".join(out)


def blocks_text(blocks):
    out = []
    for block in blocks:
        if isinstance(block, Block):
            out.append("\n".join("  " + l for l in block.lines) if block.literal
                       else wrap(" ".join(block.lines)))
    return "\n\n".join(out)


def usage_lines(manual, synopses):
    name = manual.fields["name"]
    lines = []
    for i, synopsis in enumerate(synopses):
        head = ("usage: " if i == 0 else "       ") + name + " "
        # A bracketed option stays on one line.
        kept = re.sub(r"\[[^\]]*\]", lambda m: m[0].replace(" ", "\0"), synopsis)
        lines.append(textwrap.fill(kept, WIDTH, initial_indent=head,
                                   subsequent_indent=" " * (len(head) + 4),
                                   break_on_hyphens=False, break_long_words=False)
                     .replace("\0", " "))
    return "\n".join(lines)


def general_help(manual):
    synopses = [f"{c.title} {s}" for c in manual.commands for s in c.synopses]
    synopses.append("-h | --help | --version")
    parts = [usage_lines(manual, synopses)]
    summary = manual.fields["summary"]
    parts.append(f"{manual.fields['name']}: {summary}.")
    description = manual.section("DESCRIPTION")
    if description:
        parts.append(blocks_text(description.blocks))
    width = max(len(c.title) for c in manual.commands) + 4
    parts.append("Commands:\n" + "\n".join(
        wrap(c.first_sentence, " " * (width + 2)).replace(" " * (width + 2),
                                                         "  " + c.title.ljust(width), 1)
        for c in manual.commands))
    options = manual.section("OPTIONS")
    if options:
        parts.append("Options:\n" + options_text([b for b in options.blocks
                                                  if isinstance(b, Option)]))
    parts.append(wrap(f"The manual page {manual.fields['name']}(1) has every option, the exit "
                      "statuses, the JSON keys and examples."))
    return "\n\n".join(parts) + "\n"


def command_help(manual, command):
    parts = [usage_lines(manual, [f"{command.title} {s}" for s in command.synopses])]
    parts.append(blocks_text(command.blocks))
    if command.options:
        parts.append("Options:\n" + options_text(command.options))
    return "\n\n".join(parts) + "\n"


# ---------------------------------------------------------------- man page

def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def roff_blocks(blocks):
    out = []
    for block in blocks:
        if isinstance(block, Option):
            out += [".TP", "\\fB" + roff(block.term) + "\\fR", roff(block.text)]
        elif block.literal:
            out += [".PP", ".RS 4", ".nf"] + [roff(l) for l in block.lines] + [".fi", ".RE"]
        else:
            out += [".PP"] + [roff(l) for l in block.lines]
    return out


def man_page(manual, version):
    name = manual.fields["name"]
    out = [f'.\\" Made by tools/make-manual.py from docs/man/{name}.txt; edit that file.',
           f'.TH {roff(name.upper())} 1 "" "Clivora {version}" "User Commands"',
           ".nh", ".ad l",
           ".SH NAME", f"{roff(name)} \\- {roff(manual.fields['summary'])}",
           ".SH SYNOPSIS"]
    if manual.commands:
        for command in manual.commands:
            for synopsis in command.synopses:
                out += [".HP 4", f"\\fB{roff(name)} {roff(command.title)}\\fR {roff(synopsis)}"]
        out += [".HP 4", f"\\fB{roff(name)}\\fR \\-\\-help | \\-\\-version"]
    else:
        out += [".HP 4", f"\\fB{roff(name)}\\fR {roff(manual.fields.get('synopsis', ''))}"]
    for section in manual.sections:
        out.append(".SH " + roff(section.title))
        if section.title == "COMMANDS":
            out += roff_blocks(section.blocks)
            for command in manual.commands:
                out.append(".SS " + roff(command.title))
                for synopsis in command.synopses:
                    out += [".HP 4",
                            f"\\fB{roff(name)} {roff(command.title)}\\fR {roff(synopsis)}"]
                out += roff_blocks(command.blocks)
        else:
            out += roff_blocks(section.blocks)
    if "see-also" in manual.fields:
        out += [".SH SEE ALSO", roff(manual.fields["see-also"])]
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- C++ texts

def c_string(text, indent="    "):
    """`text` (ending in a newline) as adjacent C++ string literals, one a line."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"')
    return "\n".join(f'{indent}"{line}\\n"' for line in escaped.split("\n")[:-1])


def cpp_source(manual):
    out = ["// Made by tools/make-manual.py from docs/man/clivora-cli.txt; edit that file.",
           '#include "HelpText.h"', "", "namespace clivora::cli {", "",
           "std::string_view GeneralHelp() {", "    return", c_string(general_help(manual)) + ";",
           "}", "", "std::string_view VersionText() {", "    return",
           c_string(manual.fields["version-text"] + "\n") + ";", "}", "",
           "std::optional<std::string_view> CommandHelp(std::string_view command) {"]
    for command in manual.commands:
        out += [f'    if (command == "{command.title}") {{', "        return",
                c_string(command_help(manual, command), " " * 12) + ";", "    }"]
    out += ["    return std::nullopt;", "}", "",
            "std::string_view CommandUsage(std::string_view command) {"]
    for command in manual.commands:
        usage = usage_lines(manual, [f"{command.title} {s}" for s in command.synopses]) + "\n"
        out += [f'    if (command == "{command.title}") {{', "        return",
                c_string(usage, " " * 12) + ";", "    }"]
    synopses = [f"{c.title} {s}" for c in manual.commands for s in c.synopses]
    out += ["    return", c_string(usage_lines(manual, synopses) + "\n", " " * 8) + ";", "}", "",
            "}  // namespace clivora::cli", ""]
    return "\n".join(out)


# ---------------------------------------------------------------- completion

def value_words(value):
    """The words the completion offers for an option's value, or a special
    kind: "@profile", "@file", "@dir", or None (nothing to offer)."""
    if value == "INDEX":
        return "@profile"
    if value in ("FILE", "SOURCE"):
        return "@file"
    if value == "DIR":
        return "@dir"
    if "|" in value or re.fullmatch(r"\d+\.\.\d+", value):
        words = []
        for choice in value.split("|"):
            bounds = re.fullmatch(r"(\d+)\.\.(\d+)", choice)
            words += ([str(n) for n in range(int(bounds[1]), int(bounds[2]) + 1)] if bounds
                      else [choice])
        return " ".join(words)
    return None


def completion(manual):
    name = manual.fields["name"]
    commands = " ".join(c.title for c in manual.commands)
    general = " ".join(n for o in manual.section("OPTIONS").blocks if isinstance(o, Option)
                       for n in o.names)
    option_cases = []
    value_cases = {}
    for command in manual.commands:
        names = []
        for option in command.options:
            names += option.names
            if option.value:
                kind = value_words(option.value)
                for n in option.names:
                    # An option whose value differs between commands (--output
                    # DIR or FILE) is offered files and folders.
                    if value_cases.setdefault(n, kind) != kind:
                        value_cases[n] = "@file"
        option_cases.append(f'        {command.title}) options="{" ".join(names)} --help" ;;')
    value_lines = []
    for option, kind in sorted(value_cases.items()):
        if kind == "@profile":
            action = "_clivora_cli_profiles"
        elif kind == "@file":
            action = "_clivora_cli_files -f"
        elif kind == "@dir":
            action = "_clivora_cli_files -d"
        elif kind:
            action = f'COMPREPLY=($(compgen -W "{kind}" -- "$cur"))'
        else:
            action = "COMPREPLY=()"
        value_lines.append(f"        {option}) {action}; return ;;")
    return f"""# bash completion for {name}: its commands, their options, the choices of
# an option's value and the profile numbers of `{name} profiles`.
# Made by tools/make-manual.py from docs/man/{name}.txt; edit that file.

_clivora_cli_files() {{
    local IFS=$'\\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen "$1" -- "$cur"))
}}

_clivora_cli_profiles() {{
    COMPREPLY=($(compgen -W "$("${{COMP_WORDS[0]}}" profiles 2>/dev/null | awk '{{print $1}}')" \\
        -- "$cur"))
}}

_clivora_cli() {{
    local cur="${{COMP_WORDS[COMP_CWORD]}}"
    local prev="${{COMP_WORDS[COMP_CWORD-1]}}"
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "{commands} {general}" -- "$cur"))
        return
    fi
    case "$prev" in
{chr(10).join(value_lines)}
    esac
    local options=""
    case "${{COMP_WORDS[1]}}" in
{chr(10).join(option_cases)}
        *) return ;;
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        _clivora_cli_files -f
    fi
}}
complete -F _clivora_cli {name}
"""


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("--version", required=True)
    parser.add_argument("--man")
    parser.add_argument("--cpp")
    parser.add_argument("--completion")
    args = parser.parse_args()
    manual = parse(args.source, args.version)
    if args.man:
        write(args.man, man_page(manual, args.version))
    if args.cpp:
        write(args.cpp, cpp_source(manual))
    if args.completion:
        write(args.completion, completion(manual))


if __name__ == "__main__":
    main()
