// Opens a report page whose inputs have hostile names and follows every link
// of its inputs table: no dialog may open, no console error or policy
// violation may be seen, every link must be a relative path that resolves to
// the file: URL of its own file, and following it must open that file.
// Usage: node page_links_test.js REPORT_DIR LIST   (CHROMIUM names the browser)
"use strict";
const fs = require("fs");
const path = require("path");
const { fileURLToPath, pathToFileURL } = require("url");
const { openChromium } = require("./chromium");

const dir = path.resolve(process.argv[2]);
const inputs = fs.readFileSync(process.argv[3], "utf8").split("\n").filter(l => l);
const sides = { results: ".out", bed: ".out.bed", picture: ".out.svg", QQ: ".out.qq.svg", loci: ".out.loci.tsv" };
const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}

(async () => {
  const chromium = await openChromium("peakloom-links-");
  const dialogs = [], errors = [];
  const report = pathToFileURL(path.join(dir, "index.html")).href;
  // The report in a tab of its own, every dialog and error of it kept; the
  // files its links offer as downloads refused.
  async function openReport() {
    const page = await chromium.browser.newPage();
    page.on("dialog", async d => { dialogs.push(d.message()); await d.dismiss(); });
    page.on("console", m => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", e => errors.push(String(e)));
    await page.evaluateOnNewDocument(() => {
      document.addEventListener("securitypolicyviolation",
        e => console.error("policy violation: " + e.violatedDirective + " " + e.blockedURI));
    });
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "deny" });
    await page.goto(report, { waitUntil: "load" });
    return page;
  }
  try {
    const page = await openReport();

    // Every input by its name as column 1 writes it, with its five links.
    const rows = await page.$$eval("#inputs tbody tr", trs => trs.map(tr => ({
      name: tr.cells[0].textContent,
      links: Array.from(tr.querySelectorAll("a"), a => [a.textContent, a.getAttribute("href"), a.href]),
    })));
    check(rows.length === inputs.length, `inputs table: ${rows.length} rows, expected ${inputs.length}`);
    const links = [];
    for (const input of inputs) {
      const shown = input.replace(/\t/g, "\\t");
      const row = rows.find(r => r.name === shown);
      if (!row) { failures.push(`no row for ${JSON.stringify(shown)}`); continue; }
      check(row.links.length === Object.keys(sides).length, `${shown}: ${row.links.length} links`);
      for (const [label, href, resolved] of row.links) {
        check(href.startsWith("./"), `${shown} ${label}: link ${href} does not start with ./`);
        check(resolved.startsWith("file:"), `${shown} ${label}: ${resolved} is no file: URL`);
        const want = path.join(dir, input + sides[label]);
        let got = "";
        try { got = fileURLToPath(resolved); } catch (e) { got = String(e); }
        check(got === want, `${shown} ${label}: resolves to ${got}, expected ${want}`);
        check(fs.existsSync(want), `${want} missing`);
        links.push({ shown, label, resolved });
      }
    }

    await page.close();

    // Clicking each link (in a tab of its own) asks for its file, shown or
    // offered as a download; nothing runs on the way.
    for (const link of links) {
      const tab = await openReport();
      const asked = [];
      tab.on("request", r => { if (r.isNavigationRequest()) asked.push(r.url()); });
      const anchors = await tab.$$("#inputs tbody a");
      const target = await Promise.all(anchors.map(a => a.evaluate(el => el.href)));
      const at = target.indexOf(link.resolved);
      if (at < 0) {
        failures.push(`link ${link.resolved} not on the page`);
      } else {
        await anchors[at].click();
        // Up to ten seconds for the request: a link that asks for nothing fails.
        for (let wait = 0; wait < 200 && !asked.includes(link.resolved); ++wait)
          await new Promise(done => setTimeout(done, 50));
        check(asked.includes(link.resolved),
              `${link.shown} ${link.label}: clicking asked for ${asked.join(" ") || "nothing"}`);
      }
      // Closing a tab whose download was just refused can wait forever: a
      // tab not closed within two seconds is left to the browser's close.
      await Promise.race([tab.close(), new Promise(done => setTimeout(done, 2000))]);
    }
    check(dialogs.length === 0, "dialogs opened: " + dialogs.join(" | "));
    check(errors.length === 0, "console errors: " + errors.join(" | "));
  } finally {
    await chromium.close();
  }
  if (failures.length) {
    console.error(failures.join("\n"));
    process.exit(1);
  }
  console.log("report links ok");
})().catch(e => {
  console.error(e);
  process.exit(1);
});
