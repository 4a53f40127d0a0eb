#!/usr/bin/env python3
"""Runs every command line README.md shows in a code block, in a fresh clone, as a newcomer
would run it from the clone's top folder, and fails when one fails.

    ReadmeCommandsTest.py SOURCE BUILD_TREE

The clone is made with git from SOURCE, with SOURCE's uncommitted changes laid over it, so that
a change is tested before it is committed too; it holds no build folder and nothing a run left.

Its scripts build and run from BUILD_TREE, the plain build tree the test belongs to, named to
them in VORLUND_BUILD_TREE (scripts/run.sh honours it): that tree is these same sources built,
and building the clone from nothing again would double the cost of the plain build. So the test
shows that the commands, their arguments, the files and folders they name and what they leave
behind are right in a fresh clone; the build itself is CI's own stage.

Left out, by one rule: command lines that run scripts/test.sh. README's test command runs this
test among the others, so it would run itself again without end, and its variants are CI's
own stages.

Each command runs without a display (DISPLAY and WAYLAND_DISPLAY unset), so that every program
runs headless and ends by itself after its default second or its given frames or readings; HOME
and the XDG folders lie in a temporary folder, so that nothing the programs keep touches the
user's. A command still running after five minutes fails. Afterwards git must show no file in
the clone that it did not show before: the programs' default outputs are ignored.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

COMMAND_TIMEOUT = 300


def code_lines(readme):
    """The lines of README's code blocks: indented by four spaces after a blank line, or fenced
    with ```. Blank lines and comments are no commands."""
    lines = []
    fenced = False
    indented = False
    previous_blank = True
    for line in readme.splitlines():
        if line.lstrip().startswith("```"):
            fenced = not fenced
            previous_blank = False
            continue
        if fenced:
            lines.append(line.strip())
        elif line.startswith("    ") and (indented or previous_blank):
            indented = True
            lines.append(line.strip())
        elif line.strip():
            indented = False
        previous_blank = not line.strip()
    return [line for line in lines if line and not line.startswith("#")]


def runs_the_tests(command):
    return re.search(r"(^|[\s/])scripts/test\.sh\b", command) is not None


def git(folder, *arguments):
    return subprocess.run(["git", "-C", folder, *arguments], check=True, capture_output=True,
                          text=True).stdout


def clone_with_changes(source, clone):
    """Clones source and copies its uncommitted changes (tracked files changed or removed, new
    files git does not ignore) over the clone."""
    subprocess.run(["git", "clone", "--quiet", source, clone], check=True)
    changed = git(source, "diff", "--name-only", "-z", "HEAD").split("\0")
    new = git(source, "ls-files", "--others", "--exclude-standard", "-z").split("\0")
    for name in filter(None, changed + new):
        original = os.path.join(source, name)
        copy = os.path.join(clone, name)
        if os.path.lexists(original):
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copy2(original, copy, follow_symlinks=False)
        elif os.path.lexists(copy):
            os.remove(copy)


def untracked_and_changed(clone):
    return set(git(clone, "status", "--porcelain", "--untracked-files=all").splitlines())


def run(command, folder, environment):
    """The command's exit status (or why it has none) and its output. A command that runs too
    long is ended with everything it started (its own process group)."""
    process = subprocess.Popen(["bash", "-c", command], cwd=folder, env=environment,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=COMMAND_TIMEOUT)
        return process.returncode, output.decode(errors="replace")
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        return f"still running after {COMMAND_TIMEOUT} s", output.decode(errors="replace")


def main():
    source, build_tree = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="readme-commands-") as folder:
        clone = os.path.join(folder, "clone")
        clone_with_changes(source, clone)
        with open(os.path.join(clone, "README.md"), encoding="utf-8") as readme:
            commands = code_lines(readme.read())
        if not commands:
            print("README shows no command in a code block")
            return 1

        environment = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        home = os.path.join(folder, "home")
        environment.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_STATE_HOME": os.path.join(home, "state"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "VORLUND_BUILD_TREE": build_tree,
        })
        os.makedirs(home)

        before = untracked_and_changed(clone)
        failures = []
        for command in commands:
            if runs_the_tests(command):
                print(f"left out (runs the tests, this one among them): {command}")
                continue
            print(f"running: {command}", flush=True)
            status, output = run(command, clone, environment)
            if status != 0:
                failures.append(command)
                print(f"FAILED ({status}): {command}\n{output}")
        left = sorted(untracked_and_changed(clone) - before)
        if left:
            failures.append("the commands left files that git shows")
            print("the commands left files that git shows:\n  " + "\n  ".join(left))
        if failures:
            print("failed:\n  " + "\n  ".join(failures))
            return 1
        print("README's commands ran in a fresh clone")
        return 0


if __name__ == "__main__":
    sys.exit(main())
