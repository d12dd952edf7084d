#!/usr/bin/python3
# A small stand-in for a desktop's notification service: owns org.freedesktop.Notifications
# on the session bus, answers GetCapabilities with the capabilities given, and writes each
# Notify call as "APP|SUMMARY|BODY|ICON" (one line, "\n" in the body written as "\\n") to the
# file given. Prints "ready" once it owns the name.
# Usage: fake_notifications.py OUT_FILE CAPABILITY,...
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""

out_file = sys.argv[1]
capabilities = [c for c in sys.argv[2].split(",") if c]


def call(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (capabilities,)))
    elif method == "Notify":
        app, _, icon, summary, body = parameters.unpack()[:5]
        with open(out_file, "a", encoding="utf-8") as out:
            out.write("|".join([app, summary, body.replace("\n", "\\n"), icon]) + "\n")
        invocation.return_value(GLib.Variant("(u)", (1,)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "quorvel tests", "1", "1.2")))


def acquired(connection, name):
    print("ready", flush=True)


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
bus.register_object("/org/freedesktop/Notifications", node.interfaces[0], call, None, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications",
                               Gio.BusNameOwnerFlags.NONE, acquired, None)
GLib.MainLoop().run()
