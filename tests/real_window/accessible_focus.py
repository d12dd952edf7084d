# Listens as a screen reader does, from before the window opens: starts the program (argv[1])
# on the logs that follow, then prints, in order, each activation of one of its windows and
# each control of it that gains the focus, with its role, its name and whether it is checked.
import os, subprocess, sys
import pyatspi
from gi.repository import GLib

program, logs = sys.argv[1], sys.argv[2:]
heard = []

def told(event):
    try:
        if event.host_application is None or event.host_application.name != "quorvel":
            return
        source = event.source
        if event.type.startswith("window:activate"):
            heard.append("activated: %s" % source.name)
        elif event.type.startswith("object:state-changed:focused") and event.detail1 == 1:
            checked = " checked" if source.getState().contains(pyatspi.STATE_CHECKED) else ""
            heard.append("focused: %s '%s'%s" % (source.getRoleName(), source.name, checked))
    except Exception:
        pass

pyatspi.Registry.registerEventListener(told, "window:activate", "object:state-changed:focused")
environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
started = subprocess.Popen([program] + logs, env=environment, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
GLib.timeout_add(6000, pyatspi.Registry.stop)
pyatspi.Registry.start()
for line in heard:
    print(line)
started.terminate()
started.wait()
