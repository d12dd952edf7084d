# Prints the accessibility tree (AT-SPI) of the running application named argv[1], one node a
# line: role, name and description, indented by depth, as a screen reader gets them.
import sys
from atspi_support import find_app
def walk(node, depth, out):
    try:
        out.append((depth, node.getRoleName(), node.name, node.description))
    except Exception as e:
        return
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)
app = find_app(sys.argv[1])
if app is None:
    print("no application named", sys.argv[1]); sys.exit(1)
out = []
walk(app, 0, out)
for depth, role, name, description in out:
    print("  " * depth + f"{role}: {name!r}" + (f" ({description})" if description else ""))
