#!/usr/bin/env bash
# Writes examples/track_day.csv, the sample log the README shows: three laps of a track day
# logged by a ZT-2 at 100 rows a second (9,000 rows), from a small model of a car on a circuit.
# Each lap is two straights and three corners: full throttle through the gears on the
# straights (RPM climbing to the shift, falling back a gear's worth), off the throttle under
# braking (RPM falling into the corner), part throttle through it. With the throttle:
# manifold pressure; lambda and AFR rich under load and lean on lift-off; exhaust temperature
# following the load, and climbing over the laps; an oil-pressure sender on the first 0-5 V
# input following RPM; the second 0-5 V input flat (an unplugged sensor); oil temperature
# warming slowly. Every value lies inside its channel's built-in range. Deterministic: the
# same bytes on every run (a small integer generator gives the noise).
set -euo pipefail
cd "$(dirname "$0")/.."
LC_ALL=C awk -v laps=3 -v lapSeconds=30 'BEGIN {
  ORS = "\r\n"
  print "ZT-2 data log"
  print "\"Time\",\"AFR\",\"RPM\",\"MAP\",\"EGT\",\"TPS\",\"Oil P\",\"Input 2\",\"AFR\",\"Oil - Temp\""
  # The lap: from each second on, the throttle the driver holds (percent).
  n = split("0 100 8 0 10 30 13 100 19 0 21 15 24 100", plan, " ")
  rows = laps * lapSeconds * 100
  seed = 4242
  dt = 0.01
  rpm = 4200; gear = 2; gearTop = 7200; throttle = 100; lambda = 0.88; egt = 520; oilVolts = 2.5
  for (i = 0; i <= rows; i++) {
    t = i * dt
    lap = int(t / lapSeconds)
    inLap = t - lap * lapSeconds
    wanted = 0
    for (k = 1; k < n; k += 2) if (inLap >= plan[k]) wanted = plan[k + 1]
    # The pedal moves at most 500 % a second.
    step = 5
    throttle += (wanted > throttle) ? ((wanted - throttle < step) ? wanted - throttle : step) \
                                    : ((throttle - wanted < step) ? wanted - throttle : -step)
    # The engine: under load RPM climbs (slower in each higher gear) to the shift, then falls a
    # gear; off the throttle it falls towards 3,000 under braking, down to second gear; part
    # throttle holds it.
    if (throttle > 80) {
      rpm += 2600 / gear * dt
      if (rpm >= gearTop) { rpm -= 1900; gear++ }
    } else if (throttle < 5) {
      rpm += (3000 - rpm) * dt * 1.4
      gear = 2
    } else {
      rpm += (2600 + throttle * 40 - rpm) * dt * 0.8
    }
    # Lambda follows the load within a tenth of a second: rich at full throttle, lean on the
    # overrun, near stoichiometric in between.
    target = (throttle > 80) ? 0.86 : (throttle < 5) ? 1.32 : 0.99
    lambda += (target - lambda) * dt * 10
    # Exhaust temperature follows load and speed over seconds, and creeps up lap by lap.
    egtTarget = 430 + 3.2 * throttle + rpm / 25 + 35 * lap
    egt += (egtTarget - egt) * dt * 0.6
    oilVolts += (0.6 + 3.6 * rpm / 7500 - oilVolts) * dt * 3
    oilTemp = 68 + 26 * (1 - exp(-t / 70))
    map = -68 + 0.62 * throttle + (throttle > 80 ? (rpm - 3000) / 4000 * 45 : 0)

    ms = 9 * 3600000 + i * 10
    s = int(ms / 1000)
    printf "%02d:%02d:%02d.%03d", int(s / 3600) % 24, int(s / 60) % 60, s % 60, ms % 1000
    printf ",%.3f,%d,%d,%d,%d", lambda + noise(0.004), rpm + noise(12), map + noise(1.5), \
      egt + noise(2), throttle < 0 ? 0 : throttle
    printf ",%.2f,0.00,%.1f,%.1f\r\n", oilVolts + noise(0.02), 14.7 * lambda + noise(0.05), oilTemp
  }
}
# Noise within plus or minus amplitude, from a small integer generator (the same in every awk).
function noise(amplitude) {
  seed = (seed * 75 + 74) % 65537
  return (seed / 65537 - 0.5) * 2 * amplitude
}' >examples/track_day.csv
