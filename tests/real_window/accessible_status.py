# Listens, as a screen reader does, for the status bar's name field of the running application
# named argv[1] to change its name while "Convert" (pressed through its AT-SPI action) converts
# several logs. Prints the name the field had at the start, then each name a screen reader was
# told of, one a line.
import sys
import pyatspi
from gi.repository import GLib
from atspi_support import find_app, find
app = find_app(sys.argv[1])
field = find(app, sys.argv[2]) if app else None
convert = find(app, "Convert") if app else None
if field is None or convert is None:
    print("no field named", sys.argv[2], "or no Convert"); sys.exit(1)
print("at the start:", field.name)
heard = []
def changed(event):
    # As Orca does: the event says only that the name changed; the name is asked for.
    try:
        if event.source.getRoleName() == "label":
            heard.append(event.source.name)
    except Exception:
        pass
pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-name")
convert.queryAction().doAction(0)
GLib.timeout_add(8000, pyatspi.Registry.stop)
pyatspi.Registry.start()
for name in heard:
    print("told:", name)
print("repeated:", sum(1 for a, b in zip(heard, heard[1:]) if a == b))
