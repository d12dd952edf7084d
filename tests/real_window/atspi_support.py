# What the AT-SPI scripts share: finding the application and a node by its accessible name.
import time, pyatspi

def find_app(name, tries=300):
    for _ in range(tries):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    return None

def find_role(node, role):
    try:
        if node.getRoleName() == role:
            return node
    except Exception:
        return None
    for child in node:
        if child is not None:
            hit = find_role(child, role)
            if hit is not None:
                return hit
    return None

def find(node, name):
    try:
        if node.name == name:
            return node
    except Exception:
        return None
    for child in node:
        if child is not None:
            hit = find(child, name)
            if hit is not None:
                return hit
    return None
