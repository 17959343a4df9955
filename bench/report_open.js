// Times how long the report page takes to open in headless Chromium: from
// navigation until its tables and map are drawn.
// Usage: node report_open.js INDEX.html   (CHROMIUM names the browser)
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require(path.join(__dirname, "..", "tests", "report", "node_modules", "puppeteer-core"));

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "peakloom-bench-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  try {
    const page = await browser.newPage();
    const started = Date.now();
    await page.goto("file://" + path.resolve(process.argv[2]), { waitUntil: "load", timeout: 120000 });
    await page.waitForSelector("#peaks .count[data-total]");
    const ms = Date.now() - started;
    const rows = await page.$eval("#peaks .count", el => +el.dataset.total);
    console.log(`${ms} ${rows}`);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
})().catch(e => { console.error(e); process.exit(1); });
