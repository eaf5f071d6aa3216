#!/usr/bin/env python3
"""Checks the manual pages and the bash completions against the programs.

usage: check_manuals.py MANDIR COMPLETIONDIR NAME[?]=PROGRAM|-:OPTION,OPTION ...
For each NAME: MANDIR/NAME.1 renders with man -l without a warning; every option of the
program (taken from PROGRAM --help, or the list after "-:") appears in the page and in
COMPLETIONDIR/NAME; and bash reads the completion file and registers it for NAME.
"""
import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?:^|[\s,\[|(])(--?[A-Za-z][A-Za-z0-9-]*=?)")


def options_of(program):
    if program.startswith("-:"):
        return set(program[2:].split(","))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, timeout=30).stdout
    if not out and os.path.basename(program) == "spoolex":
        out = subprocess.run([program, "-h"], capture_output=True, text=True, timeout=30).stdout
    return set(OPTION.findall(out))


def page_text(page):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    rendered = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True, env=env, timeout=30)
    return rendered.stdout, rendered.stderr


def main():
    mandir, compdir = sys.argv[1], sys.argv[2]
    failures = []
    for arg in sys.argv[3:]:
        name, program = arg.split("=", 1)
        # NAME? : the page may not be written yet; then only the completion is checked.
        page_optional = name.endswith("?")
        name = name.rstrip("?")
        options = options_of(program)
        if not options:
            failures.append(f"{name}: no options found in its --help")
        page = os.path.join(mandir, name + ".1")
        check_page = not (page_optional and not os.path.exists(page))
        text, warnings = page_text(page) if check_page else ("", "")
        if warnings.strip():
            failures.append(f"{name}.1: man warns: {warnings.strip()}")
        # man may hyphenate or break lines: compare without soft hyphens and line breaks.
        flat = re.sub(r"\u2010|\u2011|\u00ad", "-", text)
        completion_path = os.path.join(compdir, name)
        with open(completion_path) as f:
            completion = f.read()
        for option in sorted(options):
            bare = option.rstrip("=")
            if check_page and not re.search(r"(?<![A-Za-z0-9-])" + re.escape(bare) + r"(?![A-Za-z0-9-])", flat):
                failures.append(f"{name}.1: option {option} is not in the page")
            if not re.search(r"(?<![A-Za-z0-9-])" + re.escape(option) + r"(?![A-Za-z0-9])", completion):
                failures.append(f"completion {name}: option {option} is not offered")
        script = (
            "source /usr/share/bash-completion/bash_completion 2>/dev/null; "
            f"source '{completion_path}' && complete -p '{name}'"
        )
        registered = subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=30)
        if registered.returncode != 0 or name not in registered.stdout:
            failures.append(f"completion {name}: not registered: {registered.stderr.strip()}")
            continue
        # Completing leaves the user's shell variables as they were, whatever is completed.
        function = re.search(r"complete -F (\S+)", registered.stdout).group(1)
        kept = "cur prev words cword split path prefix"
        for line in ([name, ""], [name, "-"], [name, "--logs", "main,"], [name, "-D="], [name, "--format="]):
            words = " ".join("'" + w + "'" for w in line)
            script = (
                "source /usr/share/bash-completion/bash_completion 2>/dev/null; "
                f"source '{completion_path}' || exit 9; "
                f"for v in {kept}; do printf -v \"$v\" '%s' mine; done; "
                f"COMP_WORDS=({words}); COMP_CWORD={len(line) - 1}; COMP_LINE=\"${{COMP_WORDS[*]}}\"; "
                "COMP_POINT=${#COMP_LINE}; "
                f"{function} '{name}' \"${{COMP_WORDS[COMP_CWORD]}}\" \"${{COMP_WORDS[COMP_CWORD-1]}}\"; "
                f"for v in {kept}; do [ \"${{!v}}\" = mine ] || echo \"$v\"; done"
            )
            changed = subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=30)
            if changed.returncode != 0 or changed.stdout.strip():
                failures.append(f"completion {name} on {line[1:]}: changed the shell's {changed.stdout.split()} "
                                f"{changed.stderr.strip()}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
