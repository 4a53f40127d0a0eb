#!/usr/bin/python3
# gpsd as gpsfake is to start it (GpsFake.h places this as "gpsd" in the folder GPSD_HOME names):
# the real daemon, whose control socket appears where gpsfake looks only once it takes
# connections.
#
# gpsfake waits for the control socket's file to exist and then hands its device over through
# it, once; gpsd binds the socket (the file appears) before it listens, and a connection in
# between is refused, which gpsfake passes over without a word: its daemon then serves no device,
# for good. So the daemon is given a socket of another name, and a watcher links the name gpsfake
# knows to it once a connection is taken. The daemon keeps this process's id, as gpsfake expects
# of the program it started.
import os
import shutil
import socket
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
path = [folder for folder in (os.environ.get("PATH", "") + ":/usr/sbin").split(":")
        if folder and os.path.abspath(folder) != here]
daemon = shutil.which("gpsd", path=":".join(path))
if daemon is None:
    sys.exit("gpsd-listening-first: no gpsd on PATH or in /usr/sbin")

arguments = sys.argv[1:]
if "-F" not in arguments[:-1]:
    os.execv(daemon, [daemon] + arguments)
known = arguments[arguments.index("-F") + 1]
hidden = known + ".listening"
arguments[arguments.index("-F") + 1] = hidden
daemon_id = os.getpid()

# The watcher is a grandchild, so that no child of the daemon is left unreaped.
child = os.fork()
if child == 0:
    if os.fork() != 0:
        os._exit(0)
    while True:
        try:
            os.kill(daemon_id, 0)
        except ProcessLookupError:
            os._exit(0)
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                probe.connect(hidden)
            break
        except OSError:
            time.sleep(0.01)
    # Made under a passing name and renamed: gpsfake sees no name or the whole link.
    passing = known + ".link"
    os.symlink(hidden, passing)
    os.rename(passing, known)
    os._exit(0)
os.waitpid(child, 0)
os.execv(daemon, [daemon] + arguments)
