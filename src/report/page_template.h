// The report page around its data: styles and script inline, nothing loaded
// from elsewhere, so that the page opens from a copied folder.
#pragma once

#include <string_view>

// The page's policy allows its one style element and its one script by
// their digests (put between these pieces), and nothing else: no text of an
// input can ever run as script, whatever it holds.
inline constexpr std::string_view kPageOpen = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src )PAGE";
// Sits between the script's hash source and the style's. kPageOpen ends right after script-src, so
// the head reads kPageOpen, script source, this piece, style source, then kPagePolicyEnd. Under
// default-src 'none', a source that is missing or wrong here makes the browser refuse the inline
// element it was meant for, leaving the page unstyled or without its tables and map.
inline constexpr std::string_view kPagePolicyStyle = "; style-src ";
// Ends the policy and the meta element, then opens the style element, so kPageStyle must follow
// with nothing in between. A browser hashes an inline style's text exactly as it stands, including
// its leading and trailing newlines, and any extra byte breaks the match with the digest.
inline constexpr std::string_view kPagePolicyEnd = R"PAGE(; img-src data:">
<title>Peakloom report</title>
<style>)PAGE";

// The style element's text, exactly as its digest is taken.
inline constexpr std::string_view kPageStyle = R"PAGE(
body { font: 14px/1.4 sans-serif; margin: 16px 24px; color: #222; }
h1 { font-size: 22px; margin: 0 0 8px; }
h2 { font-size: 17px; margin: 22px 0 6px; }
table { border-collapse: collapse; }
th, td { padding: 2px 8px; text-align: left; white-space: nowrap; }
#summary th { font-weight: normal; color: #555; }
.grid th { background: #eef; cursor: pointer; user-select: none; border-bottom: 1px solid #99a; }
.grid th.asc::after { content: " \25B2"; }
.grid th.desc::after { content: " \25BC"; }
.grid tr:nth-child(even) td { background: #f6f6f9; }
.grid td.failed { color: #b00; }
.bar { margin: 4px 0; }
.bar input { width: 260px; }
.wrap { overflow-x: auto; max-width: 100%; }
#map { border: 1px solid #aab; display: block; cursor: crosshair; }
#axis { position: relative; height: 18px; font-size: 11px; color: #444; }
#axis span { position: absolute; top: 0; }
#tip { position: fixed; background: #ffe; border: 1px solid #998; padding: 3px 6px; font-size: 12px;
       pointer-events: none; display: none; white-space: pre; }
.note { color: #666; font-size: 12px; }
)PAGE";

// Before the run's summary rows.
inline constexpr std::string_view kPageHead = R"PAGE(</style>
</head>
<body>
<h1>Peakloom report</h1>
<table id="summary">)PAGE";

// Between the summary rows and the data.
inline constexpr std::string_view kPageMiddle = R"PAGE(</table>
<h2>Peak map</h2>
<p class="note">One row per input (top to bottom in list order), chromosomes side by side in genome
order; a dark column is a place where many inputs peak. Point at a mark to name the inputs, click to
show their peaks.</p>
<canvas id="map" width="1100" height="100"></canvas>
<div id="axis"></div>
<div id="tip"></div>
<section id="inputs"><h2>Inputs</h2></section>
<section id="hotspots"><h2>Hotspots</h2></section>
<section id="peaks"><h2>Peaks</h2></section>
<script type="application/json" id="data">)PAGE";

// After the data, before the script.
inline constexpr std::string_view kPageData = R"PAGE(</script>
<script>)PAGE";

// The script's text, exactly as its digest is taken.
inline constexpr std::string_view kPageScript = R"PAGE(
"use strict";
const D = JSON.parse(document.getElementById("data").textContent);
const names = D.inputs.map(r => r[0]);
const PAGE = 100;

function num(v) {
  const x = parseFloat(v);
  if (!isNaN(x)) return x;
  return v === "nan" ? NaN : null;
}

// A table sortable by any column (click its heading) and filterable by text,
// shown a page at a time.
function Grid(id, columns, count_, value, cell) {
  const rows = { length: count_ };
  const box = document.getElementById(id);
  const bar = document.createElement("div");
  bar.className = "bar";
  bar.innerHTML = '<input type="search" class="filter" placeholder="filter"> ' +
    '<button class="prev">&lt;</button> <button class="next">&gt;</button> <span class="count"></span>';
  box.appendChild(bar);
  const wrap = document.createElement("div");
  wrap.className = "wrap";
  const table = document.createElement("table");
  table.className = "grid";
  wrap.appendChild(table);
  box.appendChild(wrap);
  const head = table.createTHead().insertRow();
  const body = table.createTBody();
  const filter = bar.querySelector(".filter"), count = bar.querySelector(".count");
  const all = () => Array.from({ length: count_ }, (_, i) => i);
  let order = all(), shown = order, page = 0, sortCol = -1, asc = true;
  let query = "", texts = null;
  const numeric = columns.map((_, c) => {
    let seen = 0;
    for (let i = 0; i < rows.length && seen < 200; ++i) {
      const v = value(i, c);
      if (v === "" || v === ".") continue;
      if (num(v) === null) return false;
      ++seen;
    }
    return seen > 0;
  });
  columns.forEach((name, c) => {
    const th = document.createElement("th");
    th.textContent = name;
    th.addEventListener("click", () => sortBy(c));
    head.appendChild(th);
  });
  function refresh() {
    shown = query ? order.filter(i => texts[i].includes(query)) : order;
    page = 0;
    draw();
  }
  function sortBy(c) {
    asc = sortCol === c ? !asc : true;
    sortCol = c;
    const keyed = all().map(i => {
      if (!numeric[c]) return value(i, c);
      const x = num(value(i, c));
      return x === null || isNaN(x) ? -Infinity : x;
    });
    order = all();
    order.sort((a, b) => {
      const x = keyed[a], y = keyed[b];
      const d = x < y ? -1 : x > y ? 1 : 0;
      return (asc ? d : -d) || a - b;
    });
    head.querySelectorAll("th").forEach((th, k) => {
      th.className = k === c ? (asc ? "asc" : "desc") : "";
    });
    refresh();
  }
  function applyFilter() {
    query = filter.value.trim().toLowerCase();
    if (query && !texts)
      texts = all().map(i => columns.map((_, c) => value(i, c)).join("\t").toLowerCase());
    refresh();
  }
  filter.addEventListener("input", applyFilter);
  bar.querySelector(".prev").addEventListener("click", () => { if (page > 0) { --page; draw(); } });
  bar.querySelector(".next").addEventListener("click", () => {
    if ((page + 1) * PAGE < shown.length) { ++page; draw(); }
  });
  function draw() {
    body.textContent = "";
    const from = page * PAGE, to = Math.min(shown.length, from + PAGE);
    for (let k = from; k < to; ++k) {
      const tr = body.insertRow();
      const r = shown[k];
      for (let c = 0; c < columns.length; ++c) {
        const td = tr.insertCell(), v = cell(r, c);
        if (v.node) td.appendChild(v.node); else td.textContent = v.text;
        if (v.cls) td.className = v.cls;
      }
    }
    count.dataset.shown = shown.length;
    count.dataset.total = rows.length;
    count.textContent = shown.length === 0 ? "no rows" :
      "rows " + (from + 1) + "\u2013" + to + " of " + shown.length +
      (shown.length < rows.length ? " (" + rows.length + " in all)" : "");
  }
  draw();
  return { setFilter(text) { filter.value = text; applyFilter(); } };
}


// Inputs: name, status (a failed input's with the reason when known), peaks, loci,
// strongest peak, strongest outside, lambda, files.
const inputRows = D.inputs.map(r => [r[0], r[1] ? (r[8] ? "failed: " + r[8] : "failed") : "ok",
  String(r[2]), r[3], r[4], r[5], r[6], r[7]]);
Grid("inputs", ["input", "status", "peaks", "loci", "strongest peak max", "strongest outside peaks", "\u03bbGC", "files"],
  inputRows.length, (i, c) => c === 7 ? inputRows[i][7].map(l => l[0]).join(" ") : inputRows[i][c], (i, c) => {
    const r = inputRows[i];
    if (c === 1) return { text: r[1], cls: r[1] === "ok" ? "" : "failed" };
    if (c !== 7) return { text: r[c] };
    const span = document.createElement("span");
    r[7].forEach(([label, href], k) => {
      if (k) span.appendChild(document.createTextNode(" "));
      const a = document.createElement("a");
      a.textContent = label;
      a.href = href;
      span.appendChild(a);
    });
    return { text: r[7].map(l => l[0]).join(" "), node: span };
  });

const spotRows = D.hotspots.map(s => {
  const f = s.split("\t");
  f[5] = f[5].split(";").map(i => names[+i]).join(";");
  f[6] = names[+f[6]];
  return f;
});
Grid("hotspots", ["chrom", "start", "end", "inputs", "peaks", "input_names", "strongest_input", "strongest_max"],
  spotRows.length, (i, c) => spotRows[i][c],
  (i, c) => ({ text: c === 5 && spotRows[i][5].length > 120 ? spotRows[i][5].slice(0, 117) + "..." : spotRows[i][c] }));

// Peaks are split into their fields only when needed.
const peakInput = new Int32Array(D.peaks.length);
D.peaks.forEach((s, i) => { peakInput[i] = parseInt(s, 10); });
let split = new Array(D.peaks.length);
function peakCells(i) {
  let f = split[i];
  if (!f) {
    f = split[i] = D.peaks[i].split("\t");
    f[0] = names[peakInput[i]];
  }
  return f;
}
const peakValue = (i, c) => peakCells(i)[c];
const peakGrid = Grid("peaks", D.columns, D.peaks.length, peakValue, (i, c) => ({ text: peakValue(i, c) }));

// The map: every peak a mark at its place, inputs as rows; marks on one
// pixel are merged and drawn darker the more inputs share it.
(function map() {
  const canvas = document.getElementById("map"), axis = document.getElementById("axis");
  const tip = document.getElementById("tip");
  const n = Math.max(1, names.length);
  const W = canvas.width, H = Math.max(60, Math.min(600, n * 4));
  canvas.height = H;
  // A column for every chromosome (however its labels are written); each
  // peak row names its column (-1 for none).
  const offset = [];
  let total = 0;
  D.chroms.forEach(([, len]) => { offset.push(total); total += Math.max(len, 1); });
  total = Math.max(total, 1);
  const xOf = pos => Math.min(W - 1, Math.floor(pos / total * W));
  const ctx = canvas.getContext("2d");
  D.chroms.forEach(([, len, short], k) => {
    const x0 = xOf(offset[k]), x1 = xOf(offset[k] + len);
    ctx.fillStyle = k % 2 ? "#f3f3f8" : "#ffffff";
    ctx.fillRect(x0, 0, x1 - x0 + 1, H);
    if (x1 - x0 > 14 || k % 2 === 0) {
      const s = document.createElement("span");
      s.textContent = short;
      s.style.left = x0 + "px";
      axis.appendChild(s);
    }
  });
  const counts = new Uint32Array(W * H);
  const marks = D.peaks.map((s, i) => {
    const t1 = s.indexOf("\t"), t2 = s.indexOf("\t", t1 + 1), t3 = s.indexOf("\t", t2 + 1);
    const k = D.peakChroms[i];
    const m = /^(\d+)-(\d+)$/.exec(s.slice(t2 + 1, t3));
    if (!m || k < 0) return null;
    const a = Math.min(+m[1], +m[2]), b = Math.max(+m[1], +m[2]);
    const x0 = xOf(offset[k] + a), x1 = Math.max(x0 + 1, xOf(offset[k] + b));
    const input = peakInput[i];
    const y0 = Math.floor(input * H / n), y1 = Math.max(y0, Math.ceil((input + 1) * H / n) - 1);
    for (let y = y0; y <= y1; ++y) for (let x = x0; x <= Math.min(W - 1, x1); ++x) counts[y * W + x]++;
    return { x0, x1, input, row: i };
  });
  let most = 1;
  for (const c of counts) if (c > most) most = c;
  const img = ctx.getImageData(0, 0, W, H);
  for (let p = 0; p < counts.length; ++p) {
    if (!counts[p]) continue;
    const t = 0.45 + 0.55 * Math.log1p(counts[p]) / Math.log1p(most);
    img.data[p * 4] = Math.round(200 * (1 - t));
    img.data[p * 4 + 1] = Math.round(60 * (1 - t));
    img.data[p * 4 + 2] = Math.round(120 + 100 * (1 - t));
    img.data[p * 4 + 3] = 255;
  }
  ctx.putImageData(img, 0, 0);
  const byInput = names.map(() => []);
  marks.forEach(m => { if (m) byInput[m.input].push(m); });
  function under(ev) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor(ev.clientX - r.left), y = Math.floor(ev.clientY - r.top);
    const i0 = Math.floor(y * n / H), i1 = Math.min(n - 1, Math.max(i0, Math.ceil((y + 1) * n / H) - 1));
    const hits = [];
    for (let i = i0; i <= i1 && i < names.length; ++i)
      for (const m of byInput[i]) if (m.x0 - 1 <= x && x <= m.x1 + 1) hits.push(m);
    let where = "";
    const g = x / W * total;
    D.chroms.forEach(([label, len], k) => {
      if (g >= offset[k] && g < offset[k] + Math.max(len, 1)) where = label + ":" + Math.round(g - offset[k]);
    });
    return { i0, i1, hits, where };
  }
  canvas.addEventListener("mousemove", ev => {
    const u = under(ev);
    let text = (u.i0 === u.i1 ? names[u.i0] : "inputs " + (u.i0 + 1) + "\u2013" + (u.i1 + 1)) +
      (u.where ? "  " + u.where : "");
    u.hits.slice(0, 6).forEach(m => {
      const f = peakCells(m.row);
      text += "\n" + names[m.input] + "  " + f[1] + ":" + f[2] + "  max " + f[3];
    });
    if (u.hits.length > 6) text += "\n... " + (u.hits.length - 6) + " more";
    tip.textContent = text;
    tip.style.left = (ev.clientX + 14) + "px";
    tip.style.top = (ev.clientY + 14) + "px";
    tip.style.display = "block";
  });
  canvas.addEventListener("mouseleave", () => { tip.style.display = "none"; });
  canvas.addEventListener("click", ev => {
    const u = under(ev);
    const i = u.hits.length ? u.hits[0].input : u.i0;
    if (i < names.length) {
      peakGrid.setFilter(names[i]);
      document.getElementById("peaks").scrollIntoView();
    }
  });
})();
)PAGE";

// Closes the script element that kPageData opens, so the inline script's text is kPageScript
// alone, as its digest requires. The JSON element before it needs no digest: a script element of
// type application/json is never run, and is only read by the page script through JSON.parse of
// its text.
inline constexpr std::string_view kPageTail = R"PAGE(</script>
</body>
</html>
)PAGE";
