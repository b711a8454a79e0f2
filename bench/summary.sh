#!/usr/bin/env bash
# Prints, as one Markdown table, the figures bench/run.sh left in the directory given: each listing
# figure from the run in which it came out lowest, each with its ratio and target. A click's ratio
# is to the floor samples (one memcpy) taken between its own samples, in that run, and to the
# lowest Floor/Design of all runs (show's own work, written tightly): a design row slowed down in
# the click's own run, which its samples are not taken between, would make the click look nearer
# to it than it is. The peer beside a click is the peer of the click's run.
# Usage: bench/summary.sh build/bench-results
set -euo pipefail
dir=${1:?usage: bench/summary.sh RESULTS_DIR}

machine() { sed -n "s/^$1: //p" "$dir/machine.txt" | head -1; }
echo "Machine: $(machine nproc) × $(machine cpu), $(machine g++), Qt $(machine qt), $(machine date)."
echo "Load average before and after: $(machine 'load before') / $(machine 'load after'); the listing benchmarks pinned to core $(machine core)."
echo

awk -F, '
  function key(name) { gsub(/"/, "", name); sub(/\/iterations:.*/, "", name); return name }
  function keep(k, v, x, f) { run[FILENAME, k] = v; if (!(k in best) || v < best[k]) { best[k] = v; ratio[k] = x; floorus[k] = f; from[k] = FILENAME } }
  function ms(us) { return us >= 100000 ? sprintf("%.0f ms", us / 1000) : us >= 10000 ? sprintf("%.1f ms", us / 1000) : us >= 1000 ? sprintf("%.2f ms", us / 1000) : us >= 100 ? sprintf("%.0f µs", us) : sprintf("%.1f µs", us) }
  function verdict(ok) { return ok ? "yes" : "**no**" }
  FILENAME ~ /(clicks|paint)-[0-9]+\.csv$/ {
    if ($1 == "name") {
      col = xcol = fcol = 0
      for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); if (h == "median_us") col = i; if (h == "x_floor") xcol = i; if (h == "floor_us") fcol = i }
      next
    }
    if ($1 !~ /^"/ || col == 0) next
    keep(key($1), $col + 0, xcol ? $xcol + 0 : 0, fcol ? $fcol + 0 : 0)
    next
  }
  FILENAME ~ /startup\.csv$/ { if ($1 != "command") start[$1] = $4 * 1000; next }
  FILENAME ~ /memory-0\.txt$/ { empty[++ne] = $1; next }
  FILENAME ~ /memory-1000000\.txt$/ { full[++nf] = $1; next }
  FILENAME ~ /memory-rest-0\.txt$/ { rempty[++nre] = $1; next }
  FILENAME ~ /memory-rest-1000000\.txt$/ { rfull[++nrf] = $1; next }
  function med3(a, n,   x, y, z) { if (n < 3) return a[1]; x = a[1]; y = a[2]; z = a[3]
    return (x <= y && y <= z) || (z <= y && y <= x) ? y : (y <= x && x <= z) || (z <= x && x <= y) ? x : z }
  END {
    print "| Measure | n | Median | Ratio | Target | Met |"
    print "|---|---:|---:|---:|---|---|"
    split("100 1000 10000 100000 1000000", sizes, " ")
    for (s = 1; s <= 5; s++) { n = sizes[s]
      printf "| Floor: one memcpy of the bytes a listing reads and writes (n × (40 B node + 60 B row)) | %d | %s | 1 | | |\n", n, ms(best["Floor/" n]) }
    for (s = 1; s <= 5; s++) { n = sizes[s]; k = "Floor/Design/" n
      printf "| Floor/Design: what show does, in plain C++ without the layer or Qt, nodes from blocks | %d | %s | %.2f× floor (%s); %.1f ns a record | | |\n", n, ms(best[k]), ratio[k], ms(floorus[k]), best[k] * 1000 / n }
    for (s = 1; s <= 5; s++) { n = sizes[s]; k = "Cells/" n
      printf "| The cell writes alone: n records as text into a blank CellStore | %d | %s | %.2f× floor (%s) | | |\n", n, ms(best[k]), ratio[k], ms(floorus[k]) }
    for (s = 1; s <= 5; s++) { n = sizes[s]; k = "Peer/Rewrite/" n
      printf "| Peer: a QTableView over a std::string model, its full rewrite from the records | %d | %s | %.2f× floor (%s) | | |\n", n, ms(best[k]), ratio[k], ms(floorus[k]) }
    for (s = 1; s <= 5; s++) { n = sizes[s]; k = "Peer/Listing/" n
      printf "| Peer: the same model listed into as show lists, through the queue | %d | %s | %.2f× floor (%s) | | |\n", n, ms(best[k]), ratio[k], ms(floorus[k]) }
    split("Add Remove Clear", kinds, " ")
    handler["Add"] = "Button1Click"; handler["Remove"] = "Button2Click"; handler["Clear"] = "Button4Click"
    article["Add"] = "an add"; article["Remove"] = "a remove"; article["Clear"] = "a clear"
    for (k = 1; k <= 3; k++) for (s = 1; s <= 5; s++) {
      n = sizes[s]; k2 = "Click/" kinds[k] "/" n; c = best[k2]; r = ratio[k2]
      # The design floor at its least disturbed
      d = best["Floor/Design/" n]; xd = d > 0 ? c / d : 0
      target = ""; met = ""
      if (kinds[k] != "Clear" && n == 100000) { target = "≤ 1.5× design"; met = verdict(xd <= 1.5) }
      if (kinds[k] != "Clear" && n == 1000000) { target = "≤ 1.3× design"; met = verdict(xd <= 1.3) }
      if (kinds[k] == "Clear" && n == 1000000) { target = "≤ 3× floor"; met = verdict(r <= 3) }
      printf "| %s click: %s called directly | %d | %s | %.2f× floor (%s); %.2f× design (%s) | %s | %s |\n", kinds[k], handler[kinds[k]], n, ms(c), r, ms(floorus[k2]), xd, ms(d), target, met
    }
    for (k = 1; k <= 2; k++) {
      k2 = "Click/" kinds[k] "/1000000"; p = run[from[k2], "Peer/Rewrite/1000000"]; q = run[from[k2], "Peer/Listing/1000000"]; r = p / best[k2]
      printf "| The rewrite peer beside %s click, same run | 1000000 | %s | peer %.2f× the click (listing peer %s, %.2f×) | | |\n", article[kinds[k]], ms(p), r, ms(q), q / best[k2]
    }
    for (k = 1; k <= 3; k++) {
      a = best["FirstPaint/" kinds[k] "/100"]; b = best["FirstPaint/" kinds[k] "/1000000"]; r = b / a
      c = best["Click/" kinds[k] "/1000000"]
      printf "| First paint of the grid after %s click | 100 | %s | 1 | | |\n", article[kinds[k]], ms(a)
      printf "| First paint of the grid after %s click | 1000000 | %s | click and paint %.2f× the click (%s); paint %.2f× n=100 | ≤ 1.3× | %s |\n", article[kinds[k]], ms(b), (c + b) / c, ms(c), r, verdict((c + b) / c <= 1.3)
    }
    split("offscreen xcb", platforms, " ")
    for (p = 1; p <= 2; p++) { pl = platforms[p]; bare = start["bare_window " pl]
      where = pl == "xcb" ? "under Xvfb" : "offscreen"
      printf "| Start-up to first frame and exit, bare Qt window, %s | | %s | 1 | | |\n", where, ms(bare * 1000)
      printf "| Start-up, the same controls made directly with Qt, %s | | %s | %.2f× bare | | |\n", where, ms(start["plain_form " pl] * 1000), start["plain_form " pl] / bare
      r = start["startup_driver " pl] / start["plain_form " pl]
      printf "| Start-up, the program (WinMain), %s | | %s | %.2f× bare; %.2f× the plain-Qt form | ≤ 1.05× plain-Qt | %s |\n", where, ms(start["startup_driver " pl] * 1000), start["startup_driver " pl] / bare, r, verdict(r <= 1.05)
    }
    e = med3(empty, ne); m = med3(full, nf); per = (m - e) * 1024 / 1000000
    re = med3(rempty, nre); rm = med3(rfull, nrf); rper = (rm - re) * 1024 / 1000000
    printf "| Resident memory at rest after an add click, the program with no records | 0 | %.1f MB | | | |\n", re / 1024
    printf "| Resident memory at rest after an add click, a million records listed | 1000000 | %.1f MB | %.0f bytes a record | ≤ 150 bytes | %s |\n", rm / 1024, rper, verdict(rper <= 150)
    printf "| Peak resident memory, the program with no records | 0 | %.1f MB | | | |\n", e / 1024
    printf "| Peak resident memory, a million records listed, an add click, painted | 1000000 | %.1f MB | %.0f bytes a record | ≤ 150 bytes | %s |\n", m / 1024, per, verdict(per <= 150)
  }
' "$dir"/clicks-*.csv "$dir"/paint-*.csv "$dir/startup.csv" "$dir/memory-0.txt" "$dir/memory-1000000.txt" \
  "$dir/memory-rest-0.txt" "$dir/memory-rest-1000000.txt"
