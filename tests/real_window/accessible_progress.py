# Presses "Convert" of the running application named argv[1] as a screen reader does (its
# action over AT-SPI), then reads the progress bar while the log converts, as a screen reader
# reading the bar would. Prints how many reads there were, the slowest read in seconds, how many
# different values were read, the last value, whether the first row's check box was reported
# disabled meanwhile (the window takes no input during Convert), and the bar's name.
import sys, time
import pyatspi
from atspi_support import find_app, find, find_role
app = find_app(sys.argv[1])
convert = find(app, "Convert") if app else None
# Found by its role: its name follows its job ("Reading the log", "Converting").
progress = find_role(app, "progress bar") if app else None
box = find(app, "Channel 1 in use") if app else None
if convert is None or progress is None or box is None:
    print("no Convert, progress bar or check box"); sys.exit(1)
convert.queryAction().doAction(0)
values, slowest, start, named, disabled = [], 0.0, time.time(), "-", "no"
while time.time() - start < 30:
    try:
        before = time.time()
        value = progress.queryValue()
        current, maximum = value.currentValue, value.maximumValue
        slowest = max(slowest, time.time() - before)
        named = progress.name.replace(" ", "_") or "-"
        if not box.getState().contains(pyatspi.STATE_ENABLED):
            disabled = "yes"
    except Exception:
        break  # the window closed at the end of the export
    values.append(current)
    if maximum > 1 and current >= maximum:
        break
    time.sleep(0.05)
print(f"reads {len(values)} slowest {slowest:.3f} values {len(set(values))} last {values[-1] if values else -1} disabled {disabled} named {named}")
