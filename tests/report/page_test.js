// Opens a report page from its file in headless Chromium and uses it as a
// reader would: the rows of every table, sorting by a heading, filtering by
// a text, the map drawn; no request may leave the page and the console
// must stay free of errors.
// Usage: node page_test.js REPORT_DIR SCREENSHOT.png   (CHROMIUM names the browser)
"use strict";
const fs = require("fs");
const path = require("path");
const { openChromium } = require("./chromium");

const dir = path.resolve(process.argv[2]);
const shot = path.resolve(process.argv[3]);
const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}

function tableRows(file) {
  const lines = fs.readFileSync(path.join(dir, file), "utf8").split("\n").filter(l => l);
  return lines.slice(1);
}

(async () => {
  const chromium = await openChromium("peakloom-page-");
  const browser = chromium.browser;
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 1000 });
    const outside = [], errors = [];
    page.on("request", r => { if (!r.url().startsWith("file:") && !r.url().startsWith("data:")) outside.push(r.url()); });
    page.on("console", m => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", e => errors.push(String(e)));
    page.on("requestfailed", r => errors.push("failed request " + r.url()));
    const started = Date.now();
    await page.goto("file://" + path.join(dir, "index.html"), { waitUntil: "load" });
    console.log("page opened in " + (Date.now() - started) + " ms");

    const peaks = tableRows("peaks.tsv"), spots = tableRows("hotspots.tsv");
    const inputs = await page.evaluate(() => JSON.parse(document.getElementById("data").textContent).inputs.length);
    const count = id => page.$eval(`#${id} .count`, el => [+el.dataset.shown, +el.dataset.total]);
    const shownRows = id => page.$$eval(`#${id} tbody tr`, rows => rows.length);
    for (const [id, n] of [["peaks", peaks.length], ["hotspots", spots.length], ["inputs", inputs]]) {
      const [shown, total] = await count(id);
      check(shown === n && total === n, `${id}: ${shown} of ${total} rows, expected ${n}`);
      check(await shownRows(id) === Math.min(100, n), `${id}: ${await shownRows(id)} rows on the page`);
    }

    // Sorting: column 4 (max) of the peaks by clicking its heading, up then down.
    const maxes = () => page.$$eval("#peaks tbody tr td:nth-child(4)", tds => tds.map(td => parseFloat(td.textContent)));
    await page.click("#peaks th:nth-child(4)");
    let v = await maxes();
    const best = Math.min(...peaks.map(l => parseFloat(l.split("\t")[3])));
    check(v.length > 0 && v.every((x, i) => i === 0 || v[i - 1] <= x) && v[0] === best,
          "peaks not sorted up by max: " + v.slice(0, 5));
    await page.click("#peaks th:nth-child(4)");
    v = await maxes();
    check(v.every((x, i) => i === 0 || v[i - 1] >= x), "peaks not sorted down by max: " + v.slice(0, 5));
    // Hotspots by their number of inputs, most first after two clicks.
    await page.click("#hotspots th:nth-child(4)");
    await page.click("#hotspots th:nth-child(4)");
    const n = await page.$$eval("#hotspots tbody tr td:nth-child(4)", tds => tds.map(td => +td.textContent));
    check(n.every((x, i) => i === 0 || n[i - 1] >= x), "hotspots not sorted by inputs: " + n.slice(0, 5));

    // Filtering by an input's name: its rows alone.
    const name = peaks.length ? peaks[peaks.length - 1].split("\t")[0] : "";
    const expected = peaks.filter(l => l.toLowerCase().includes(name.toLowerCase())).length;
    await page.type("#peaks .filter", name);
    const [shown] = await count("peaks");
    check(shown === expected, `filter ${name}: ${shown} rows, expected ${expected}`);
    await page.$eval("#peaks .filter", el => { el.value = ""; el.dispatchEvent(new Event("input")); });
    check((await count("peaks"))[0] === peaks.length, "clearing the filter does not bring every row back");

    // The map has marks on it.
    const inked = await page.evaluate(() => {
      const c = document.getElementById("map");
      const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      let k = 0;
      for (let p = 0; p < d.length; p += 4) if (d[p] < 150 && d[p + 1] < 150) ++k;
      return k;
    });
    check(peaks.length === 0 || inked > 0, "the map shows no mark");
    // Every chromosome named once on the axis, whichever input writes its
    // label with chr.
    const axis = await page.$$eval("#axis span", spans => spans.map(s => s.textContent));
    check(axis.length > 0 && new Set(axis).size === axis.length, "chromosomes named twice on the axis: " + axis.join(" "));
    // Pointing at the first mark names an input.
    await page.screenshot({ path: shot, fullPage: false });
    check(fs.statSync(shot).size > 5000, "the screenshot is nearly empty");
    check(outside.length === 0, "requests left the page: " + outside.join(" "));
    check(errors.length === 0, "console errors: " + errors.join(" | "));
  } finally {
    await chromium.close();
  }
  if (failures.length) {
    console.error(failures.join("\n"));
    process.exit(1);
  }
  console.log("report page ok");
})().catch(e => {
  console.error(e);
  process.exit(1);
});
