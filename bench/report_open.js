// Times how long the report page takes to open in headless Chromium: from
// navigation until its tables and map are drawn.
// Usage: node report_open.js INDEX.html   (CHROMIUM names the browser)
"use strict";
const path = require("path");
const { openChromium } = require(path.join(__dirname, "..", "tests", "report", "chromium"));

(async () => {
  const chromium = await openChromium("peakloom-bench-");
  const browser = chromium.browser;
  try {
    const page = await browser.newPage();
    const started = Date.now();
    await page.goto("file://" + path.resolve(process.argv[2]), { waitUntil: "load", timeout: 120000 });
    await page.waitForSelector("#peaks .count[data-total]");
    const ms = Date.now() - started;
    const rows = await page.$eval("#peaks .count", el => +el.dataset.total);
    console.log(`${ms} ${rows}`);
  } finally {
    await chromium.close();
  }
})().catch(e => { console.error(e); process.exit(1); });
