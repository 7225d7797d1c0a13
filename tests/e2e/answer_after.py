"""Runs a command on a pseudo-terminal, and when it asks its yes/no question, points the link
LINK at TARGET before answering yes: a drive named by a link that moved while the question
waited. Prints what the command printed; exits with its exit code.
   answer_after.py LINK TARGET COMMAND..."""
import os
import pty
import select
import sys

link, target, command = sys.argv[1], sys.argv[2], sys.argv[3:]
pid, fd = pty.fork()
if pid == 0:
    os.execv(command[0], command)
out = b""
while b"[y/N]" not in out:
    ready, _, _ = select.select([fd], [], [], 30)
    if not ready:
        break
    try:
        out += os.read(fd, 4096)
    except OSError:
        break
os.unlink(link)
os.symlink(target, link)
os.write(fd, b"y\n")
while True:
    try:
        data = os.read(fd, 4096)
    except OSError:
        break
    if not data:
        break
    out += data
_, status = os.waitpid(pid, 0)
sys.stdout.write(out.decode(errors="replace").replace("\r\n", "\n"))
sys.exit(os.waitstatus_to_exitcode(status))
