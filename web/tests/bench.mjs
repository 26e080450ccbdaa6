// The crowd benchmark (web/bench/crowd.cpp) in the page and on the desktop,
// one after the other, ROUNDS times, in one run:
//   make -f web/Makefile OUT=build-web bench   (after ./web.sh build)
//   node web/tests/bench.mjs                   (the site served at QB_WEB_URL)
// Prints each side's CROWD line and the ratios of the browser's work per
// frame to the desktop's at p50 and p99. Not a test: a measure.
import puppeteer from 'puppeteer-core';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(process.env.QB_REPO || path.join(here, '..', '..'));
const base = process.env.QB_WEB_URL || 'http://127.0.0.1:8000/';
const scenes = Number(process.env.SCENES || 20);
const rounds = Number(process.env.ROUNDS || 3);
const desktopBin = path.join(repo, 'build-web', 'desktop', 'crowd');

const parse = (line) => Object.fromEntries(line.split(' ').slice(1).map((kv) => kv.split('=')));

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  for (let round = 1; round <= rounds; round++) {
    const out = execFileSync(desktopBin, {
      cwd: repo,
      env: { ...process.env, SCENES: String(scenes), SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
    }).toString();
    const desktopLine = out.split('\n').find((l) => l.startsWith('CROWD '));
    const page = await browser.newPage();
    await page.goto(`${base}bench.html?scenes=${scenes}`);
    await page.waitForFunction(() => document.body.dataset.result, { timeout: 600_000 });
    const webLine = await page.evaluate(() => document.body.dataset.result);
    await page.close();
    const d = parse(desktopLine);
    const w = parse(webLine);
    console.log(`round ${round}\n  desktop ${desktopLine}\n  browser ${webLine}`);
    console.log(`  ratio browser/desktop p50=${(w.work_us_p50 / d.work_us_p50).toFixed(2)} ` +
                `p99=${(w.work_us_p99 / d.work_us_p99).toFixed(2)} same_frames=${d.hash === w.hash}`);
    if (w.work_us_mean !== undefined) {
      console.log(`  mean work desktop=${d.work_us_mean} browser=${w.work_us_mean} ` +
                  `ratio=${(w.work_us_mean / d.work_us_mean).toFixed(2)}`);
    }
    if (w.flip_us_p50 !== undefined) {
      const whole = (x) => Number(x.work_us_p50) + Number(x.flip_us_p50);
      console.log(`  flip p50 desktop=${d.flip_us_p50} browser=${w.flip_us_p50}; ` +
                  `work+flip p50 ratio=${(whole(w) / whole(d)).toFixed(2)}`);
    }
  }
} finally {
  await browser.close();
}
