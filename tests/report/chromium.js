// Debian's Chromium, headless, through puppeteer-core (which downloads no
// browser), with a profile of its own that close() removes. Used by the
// page test and by the report benchmark.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

async function openChromium(prefix) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { openChromium };
