# Prints the accessibility tree (AT-SPI) of the running application named argv[1], one node a
# line: role, name and description, indented by depth, as a screen reader gets them, then the
# actions a node offers ("[actions: Press]") and where it lies on the screen ("@ x,y wxh").
import sys
import pyatspi
from atspi_support import find_app

def actions(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except Exception:
        return []

def extents(node):
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)
    except Exception:
        return None

def walk(node, depth, out):
    try:
        out.append((depth, node.getRoleName(), node.name, node.description, actions(node),
                    extents(node)))
    except Exception:
        return
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)

app = find_app(sys.argv[1])
if app is None:
    print("no application named", sys.argv[1]); sys.exit(1)
out = []
walk(app, 0, out)
for depth, role, name, description, offered, box in out:
    line = "  " * depth + f"{role}: {name!r}" + (f" ({description})" if description else "")
    if offered:
        line += " [actions: " + ", ".join(offered) + "]"
    if box:
        line += " @ %d,%d %dx%d" % box
    print(line)
