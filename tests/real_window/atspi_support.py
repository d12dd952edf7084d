# What the AT-SPI scripts share: finding the application, and a node by its accessible name or role.
import time, pyatspi

def find_app(name, tries=300):
    for _ in range(tries):
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == name:
                    return app
        except Exception:
            pass  # an application coming or going while the desktop's list is read
        time.sleep(0.1)
    return None

def find_matching(node, test):
    """The first node, depth first from node, for which test(node) holds; None if none does."""
    try:
        if test(node):
            return node
    except Exception:
        return None
    try:
        children = list(node)
    except Exception:
        return None  # a node going away while it is read
    for child in children:
        if child is not None:
            hit = find_matching(child, test)
            if hit is not None:
                return hit
    return None

def find_role(node, role):
    return find_matching(node, lambda n: n.getRoleName() == role)

def find(node, name):
    return find_matching(node, lambda n: n.name == name)
