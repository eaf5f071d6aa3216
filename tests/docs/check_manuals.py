#!/usr/bin/env python3
"""Checks the manual pages and the bash completions against the programs.

usage: check_manuals.py MANDIR COMPLETIONDIR NAME[?]=PROGRAM|-:OPTION,OPTION ...
For each NAME: MANDIR/NAME.1 renders with man -l without a warning; every option of the
program (taken from PROGRAM --help, or the list after "-:") appears in the page and in
COMPLETIONDIR/NAME; and bash reads the completion file and registers it for NAME. The programs
run with a HOME, settings folder and segment names of the check's own, and the check fails when
a segment under a product name appears all the same.
"""
import os
import re
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?:^|[\s,\[|(])(--?[A-Za-z][A-Za-z0-9-]*=?)")


def private_world(work):
    """An environment whose HOME, fixed settings folder and segment names are the check's own
    (the test variants of the programs read the last two), and the suffix its segments carry."""
    suffix = f"_man{os.getpid()}"
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=home, HVX_TEST_ROOT=os.path.join(work, "root"),
               HVX_TEST_SEGMENT_SUFFIX=suffix)
    return env, suffix


# Segments under the product's own names: the machine's logs and entry counter.
PRODUCT_SEGMENT = re.compile(r"^(Global\\)?(Tavrin|TRMemVw|UMemVw|HvxLogEntryId)[A-Za-z]*$")


def product_segments():
    return {name for name in os.listdir("/dev/shm") if PRODUCT_SEGMENT.match(name)}


def remove_segments(suffix):
    for name in os.listdir("/dev/shm"):
        if suffix in name:
            os.unlink(os.path.join("/dev/shm", name))


def options_of(program, env):
    if program.startswith("-:"):
        return set(program[2:].split(","))
    out = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, timeout=30).stdout
    if not out and os.path.basename(program).startswith("spoolex"):
        out = subprocess.run([program, "-h"], capture_output=True, text=True, env=env, timeout=30).stdout
    return set(OPTION.findall(out))


def page_text(page):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    rendered = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True, env=env, timeout=30)
    return rendered.stdout, rendered.stderr


def main():
    before = product_segments()
    with tempfile.TemporaryDirectory(prefix="hvx-manuals-") as work:
        env, suffix = private_world(work)
        try:
            status = check(sys.argv[1], sys.argv[2], sys.argv[3:], env)
        finally:
            remove_segments(suffix)
    for name in sorted(product_segments() - before):
        print(f"asking for the help made the segment {name} under a product name")
        status = 1
    return status


def check(mandir, compdir, programs, env):
    failures = []
    for arg in programs:
        name, program = arg.split("=", 1)
        # NAME? : the page may not be written yet; then only the completion is checked.
        page_optional = name.endswith("?")
        name = name.rstrip("?")
        options = options_of(program, env)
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
