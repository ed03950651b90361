// Opens a served folder page in the installed Chromium (headless) and reports, as one JSON line
// on stdout, what a reader sees: the listed shapes, their legends, the colours the map draws, and
// the popup of a click on a point drawn in the first of the colours asked for that the map shows.
// The test decides.
//
//   node page-test.mjs ADDRESS SCREENSHOT.png "R,G,B" ["R,G,B" ...]
import puppeteer from "puppeteer-core";

const [address, screenshot, ...colours] = process.argv.slice(2);
const wanted = colours.map((text) => text.split(",").map(Number));

const browser = await puppeteer.launch({
  executablePath: process.env.CARTOLIN_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run"],
});
const report = { errors: [], failedRequests: [] };
try {
  const page = await browser.newPage();
  page.on("pageerror", (error) => report.errors.push(String(error.message)));
  page.on("requestfailed", (request) => report.failedRequests.push(request.url()));
  page.on("dialog", async (dialog) => {
    report.errors.push("dialog: " + dialog.message());
    await dialog.dismiss();
  });
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(address, { waitUntil: "load", timeout: 60000 });
  await page.waitForSelector('#status[data-state="ready"]', { timeout: 60000 });
  // The legends are images of their own: every one has arrived (or failed) once the network is idle.
  await page.waitForNetworkIdle({ idleTime: 300, timeout: 30000 });

  Object.assign(
    report,
    await page.evaluate((wantedColours) => {
      const shapes = [...document.querySelectorAll("#shapes .shape")].map((entry) => {
        const legend = entry.querySelector("img");
        return {
          title: entry.querySelector("label") ? entry.querySelector("label").textContent.trim() : null,
          file: entry.querySelector(".file") ? entry.querySelector(".file").textContent : null,
          problem: entry.querySelector(".problem") ? entry.querySelector(".problem").textContent : null,
          legendWidth: legend && legend.complete ? legend.naturalWidth : 0,
          legendHeight: legend && legend.complete ? legend.naturalHeight : 0,
          timeChoices: entry.querySelector("select") ? entry.querySelector("select").options.length : 0,
        };
      });
      // The map's pixels of each colour asked for, and where the first colour's first pixel is.
      const counts = wantedColours.map(() => 0);
      const targets = wantedColours.map(() => null);
      for (const canvas of document.querySelectorAll("#map canvas")) {
        const { width, height } = canvas;
        if (!width || !height) continue;
        const pixels = canvas.getContext("2d").getImageData(0, 0, width, height).data;
        const box = canvas.getBoundingClientRect();
        for (let i = 0; i < pixels.length; i += 4) {
          if (pixels[i + 3] !== 255) continue;
          wantedColours.forEach((colour, k) => {
            if (pixels[i] === colour[0] && pixels[i + 1] === colour[1] && pixels[i + 2] === colour[2]) {
              counts[k] += 1;
              if (!targets[k]) {
                const pixel = i / 4;
                targets[k] = {
                  x: box.left + ((pixel % width) + 0.5) * (box.width / width),
                  y: box.top + (Math.floor(pixel / width) + 0.5) * (box.height / height),
                };
              }
            }
          });
        }
      }
      return {
        title: document.title,
        status: document.getElementById("status").textContent,
        pwned: window.pwned !== undefined,
        shapes,
        colourCounts: counts,
        // The click goes to a point of the first colour drawn.
        target: targets.find((target) => target !== null) || null,
      };
    }, wanted),
  );

  await page.screenshot({ path: screenshot });

  if (report.target) {
    await page.mouse.click(report.target.x, report.target.y);
    await page.waitForSelector("#popup:not([hidden]) iframe", { timeout: 30000 });
    await page.waitForNetworkIdle({ idleTime: 300, timeout: 30000 });
    const frames = [];
    for (const handle of await page.$$("#popup iframe")) {
      const frame = await handle.contentFrame();
      const src = await handle.evaluate((node) => node.src);
      // The same question in GML: the values of the samples the click found, to look for in the frame.
      const gmlAddress = src.replace(/INFO_FORMAT=[^&]*/, "INFO_FORMAT=application%2Fvnd.ogc.gml");
      const values = await page.evaluate(async (gml) => {
        const answer = await fetch(gml);
        const xml = new DOMParser().parseFromString(await answer.text(), "application/xml");
        const features = [...xml.getElementsByTagName("*")].filter((node) => /_feature$/.test(node.localName));
        return features.map((feature) =>
          [...feature.children].filter((field) => field.children.length === 0).map((field) => field.textContent));
      }, gmlAddress);
      frames.push({
        src,
        text: await frame.evaluate(() => document.body ? document.body.innerText : ""),
        contentType: await frame.evaluate(() => document.contentType),
        characterSet: await frame.evaluate(() => document.characterSet),
        rows: await frame.evaluate(() => document.querySelectorAll("tr").length),
        featureValues: values,
      });
    }
    report.popup = frames;
    await page.screenshot({ path: screenshot.replace(/\.png$/, "-popup.png") });
  }
  report.pwned = report.pwned || (await page.evaluate(() => window.pwned !== undefined));
} catch (error) {
  report.errors.push("test: " + String(error && error.stack ? error.stack : error));
} finally {
  await browser.close();
}
process.stdout.write(JSON.stringify(report) + "\n");
