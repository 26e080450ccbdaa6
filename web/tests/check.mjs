// The browser build checked in the system's Chromium, as a player meets it.
//   node check.mjs [--only NAME,NAME]
// Environment: QB_WEB_URL (the served site, default http://127.0.0.1:8000/),
// QB_REPO (the repository root, default ../..), QB_SHOTS (a folder for the
// screenshots it takes), QB_DESKTOP_GAME (a desktop build of the game: each
// replay's lines are then compared with the desktop's), CHROMIUM.
// Every wait is for something the page shows; the budgets are generous.
import puppeteer from 'puppeteer-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(process.env.QB_REPO || path.join(here, '..', '..'));
const base = process.env.QB_WEB_URL || 'http://127.0.0.1:8000/';
const shots = process.env.QB_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'qb-web-shots-'));
fs.mkdirSync(shots, { recursive: true });
const only = (() => {
  const i = process.argv.indexOf('--only');
  return i > 0 ? new Set(process.argv[i + 1].split(',')) : null;
})();

const LOAD_BUDGET = 60_000;
const REPLAY_BUDGET = 600_000;
const STEP_BUDGET = 30_000;

// The menus' rows (the game's menu layout): line i from y = 132 + 32 i.
const ROW_Y = (i) => 132 + 32 * i;
const ROW_H = 30;

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
  return ok;
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  // Chromium's sandbox cannot start as root.
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});

// A page with its console collected: lines, and what counts as an error.
async function openPage(query = '', context = browser.defaultBrowserContext()) {
  const page = await context.newPage();
  await page.setViewport({ width: 800, height: 900 });
  const log = { lines: [], errors: [] };
  page.on('console', (m) => {
    if (m.type() === 'error') log.errors.push(m.text());
    else if (m.type() === 'log') log.lines.push(m.text());
  });
  page.on('pageerror', (e) => log.errors.push('page error: ' + e.message));
  page.on('requestfailed', (r) => log.errors.push('request failed: ' + r.url()));
  // The sounds as the browser decodes and starts them.
  await page.evaluateOnNewDocument(() => {
    window.qbSound = { decoded: 0, failed: 0, started: 0, contexts: [] };
    const Native = window.AudioContext;
    window.AudioContext = class extends Native {
      constructor(...args) {
        super(...args);
        window.qbSound.contexts.push(this);
      }
      decodeAudioData(data, ok, bad) {
        return super.decodeAudioData(data,
          (buffer) => { window.qbSound.decoded++; if (ok) ok(buffer); },
          (e) => { window.qbSound.failed++; if (bad) bad(e); });
      }
    };
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.qbSound.started++;
      return start.apply(this, args);
    };
  });
  await page.goto(base + query);
  return { page, log };
}

const waitFirstFrame = (page) =>
  page.waitForFunction(() => document.body.dataset.firstFrameMs, { timeout: LOAD_BUDGET });
const waitEnded = (page, timeout = STEP_BUDGET) =>
  page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout });

// Waits for n of the browser's frames (the game draws one each).
const frames = (page, n) =>
  page.evaluate((count) => new Promise((resolve) => {
    let seen = 0;
    const step = () => (++seen >= count ? resolve() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);

// A key held for some frames, as a player presses it: the game reads held
// keys from its key table once a frame, and a menu's opening fade (12
// frames) reads none, so the next key waits until it is over.
async function press(page, key, holdFrames = 6) {
  await page.keyboard.down(key);
  await frames(page, holdFrames);
  await page.keyboard.up(key);
  await frames(page, 20);
}

// What the game's canvas shows: text rows, the red ball, a few colours.
async function canvasFacts(page) {
  return page.evaluate(analyse, null, await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const t = document.createElement('canvas');
    t.width = 640;
    t.height = 480;
    t.getContext('2d').drawImage(c, 0, 0);
    return t.toDataURL('image/png');
  }));
}

// Runs in the page: reads a 640 x 480 picture (a data: URL) and describes it.
async function analyse(_, url) {
  const img = new Image();
  img.src = url;
  await img.decode();
  const t = document.createElement('canvas');
  t.width = 640;
  t.height = 480;
  const ctx = t.getContext('2d', { willReadFrequently: true });
  ctx.drawImage(img, 0, 0);
  const px = ctx.getImageData(0, 0, 640, 480).data;
  const at = (x, y) => px.subarray((y * 640 + x) * 4, (y * 640 + x) * 4 + 3);
  const white = (p) => p[0] > 170 && p[1] > 170 && p[2] > 170;
  const rows = [];
  for (let i = 0; i < 11; i++) {
    const y0 = 132 + 32 * i;
    let box = null;
    let sum = [0, 0, 0];
    let n = 0;
    for (let y = y0; y < Math.min(480, y0 + 30); y++) {
      for (let x = 0; x < 640; x++) {
        const p = at(x, y);
        if (!white(p)) continue;
        n++;
        sum = [sum[0] + p[0], sum[1] + p[1], sum[2] + p[2]];
        if (!box) box = { left: x, right: x, top: y, bottom: y };
        box.left = Math.min(box.left, x);
        box.right = Math.max(box.right, x);
        box.top = Math.min(box.top, y);
        box.bottom = Math.max(box.bottom, y);
      }
    }
    rows.push(n > 20 ? { ...box, pixels: n, colour: sum.map((v) => Math.round(v / n)) } : null);
  }
  let rx = 0, ry = 0, rn = 0;
  for (let y = 24; y < 480; y++) {
    for (let x = 0; x < 640; x++) {
      const p = at(x, y);
      if (p[0] > 120 && p[0] > 2.5 * p[1] && p[0] > 2.5 * p[2]) { rx += x; ry += y; rn++; }
    }
  }
  const background = [at(600, 20), at(20, 460), at(320, 300)].map((p) => Array.from(p));
  return { rows, red: rn ? { x: rx / rn, y: ry / rn, pixels: rn } : null, background };
}

const textRows = (facts) => facts.rows.filter(Boolean).length;
const shot = async (page, name) => {
  const file = path.join(shots, name);
  await (await page.$('#canvas')).screenshot({ path: file });
  return file;
};

// The menu after its fade: both lines drawn and the picture still.
async function waitMainMenu(page) {
  await waitFirstFrame(page);
  let last = '';
  for (const started = Date.now(); Date.now() - started < LOAD_BUDGET;) {
    await frames(page, 10);
    const facts = await canvasFacts(page);
    const now = JSON.stringify(facts.rows.slice(0, 2));
    if (facts.rows[0] && facts.rows[1] && now === last) return facts;
    last = now;
  }
  throw new Error('the main menu never settled');
}

// ---------------------------------------------------------------------------
const tests = {
  // The page loads, shows the menu where the desktop draws it, and is quiet.
  async menu() {
    const t0 = Date.now();
    const { page, log } = await openPage();
    check(await page.$eval('#audio-note', (e) => !e.hidden), 'the page says sound starts with the first key or click');
    const facts = await waitMainMenu(page);
    const firstFrame = await page.evaluate(() => Number(document.body.dataset.firstFrameMs));
    console.log(`     first menu frame ${firstFrame} ms after the page opened (${Date.now() - t0} ms here)`);
    await shot(page, 'web_main_menu.png');
    const desktopPng = fs.readFileSync(path.join(repo, 'docs', 'screenshots', 'main_menu.png'));
    const desktop = await page.evaluate(analyse, null, 'data:image/png;base64,' + desktopPng.toString('base64'));
    for (const [i, name] of [[0, 'Play'], [1, 'Exit']]) {
      const w = facts.rows[i];
      const d = desktop.rows[i];
      if (!check(w && d, `"${name}" is drawn in its row on both`)) continue;
      const near = (a, b, by) => Math.abs(a - b) <= by;
      check(near(w.left, d.left, 4) && near(w.top, d.top, 5) && near(w.bottom, d.bottom, 5) &&
            near(w.right - w.left, d.right - d.left, Math.max(6, 0.15 * (d.right - d.left))),
            `"${name}" stands where the desktop draws it (web ${JSON.stringify([w.left, w.top, w.right, w.bottom])},` +
            ` desktop ${JSON.stringify([d.left, d.top, d.right, d.bottom])})`);
      check(w.colour.every((c, k) => near(c, d.colour[k], 30)),
            `"${name}" has the desktop's colour (web ${w.colour}, desktop ${d.colour})`);
    }
    check(facts.background.every((p, i) => p.every((c, k) => Math.abs(c - desktop.background[i][k]) <= 12)),
          'the background matches the desktop menu');
    check(textRows(facts) === 2, 'the main menu has two lines');
    await page.click('#canvas');
    check(await page.$eval('#audio-note', (e) => e.hidden), 'the sound line goes once the player clicks');
    check(await page.evaluate(() => document.activeElement.id) === 'canvas', 'the canvas has the keyboard');
    check(log.errors.length === 0, 'no error in the console' + (log.errors.length ? ': ' + log.errors.join(' | ') : ''));
    await page.close();
  },

  // Keys take the game into the first level, and the ball obeys them.
  async play() {
    const { page, log } = await openPage();
    await waitMainMenu(page);
    await page.focus('#canvas');
    await press(page, 'Enter');  // Play
    await press(page, 'Enter');  // the first level of the list
    let before = null;
    for (const started = Date.now(); !before && Date.now() - started < STEP_BUDGET;) {
      await frames(page, 5);
      const f = await canvasFacts(page);
      if (f.red && f.red.pixels > 20) before = f.red;
    }
    if (!check(before, 'Enter, Enter starts the first level (the red ball is on show)')) {
      await shot(page, 'failed_play.png');
      return;
    }
    await shot(page, 'web_playing.png');
    await press(page, 'ArrowRight', 30);
    await press(page, 'ArrowDown', 30);
    const after = (await canvasFacts(page)).red;
    check(after && after.x - before.x > 8 && after.y - before.y > 8,
          `the arrow keys move the ball (from ${before.x.toFixed(0)},${before.y.toFixed(0)} to ` +
          `${after ? after.x.toFixed(0) + ',' + after.y.toFixed(0) : 'nowhere'})`);
    // Fire next to the first enemy until the sounds have started.
    const sounds = () => page.evaluate(() => ({ ...window.qbSound, contexts: window.qbSound.contexts.map((c) => c.state) }));
    await page.keyboard.down('Space');
    await page.waitForFunction(() => window.qbSound.started > 0, { timeout: STEP_BUDGET }).catch(() => {});
    await page.keyboard.up('Space');
    const heard = await sounds();
    check(heard.started > 0 && heard.contexts.includes('running') && heard.failed === 0,
          `sounds play once a key has been pressed (${JSON.stringify(heard)})`);
    const playing = await canvasFacts(page);
    await press(page, 'Escape');  // the pause menu
    await frames(page, 10);
    const paused = await canvasFacts(page);
    check(textRows(paused) >= 3, 'Escape in play shows the pause menu');
    // The pause menu stands over a darkened picture of play, as on the desktop
    // (the wall at the bottom left corner, where no text is drawn).
    const light = (p) => p[0] + p[1] + p[2];
    check(light(paused.background[1]) < 0.8 * light(playing.background[1]),
          `the pause menu darkens the picture of play (wall ${playing.background[1]} -> ${paused.background[1]})`);
    check(log.errors.length === 0, 'no error in the console while playing' + (log.errors.length ? ': ' + log.errors.join(' | ') : ''));
    await page.close();
  },

  // Every recorded session ends with the hash its file recorded.
  async replays() {
    const dir = path.join(repo, 'tests', 'replays');
    const files = fs.readdirSync(dir).filter((f) => f.endsWith('.replay')).sort();
    check(files.length > 0, `${files.length} recorded sessions to play`);
    for (const file of files) {
      const text = fs.readFileSync(path.join(dir, file), 'utf8');
      const end = text.split('\n').map((l) => l.trim().split(/\s+/)).find((t) => t[0] === 'end');
      if (!check(end && end.length === 4, `${file} has an end line`)) continue;
      const [, count, hash] = end;
      const started = Date.now();
      const { page, log } = await openPage('?replay=replays/' + encodeURIComponent(file));
      try {
        await waitEnded(page, REPLAY_BUDGET);
      } catch (e) {
        check(false, `${file} finishes in the page (${e.message})`);
        await page.close();
        continue;
      }
      const status = await page.evaluate(() => document.body.dataset.exitStatus);
      if (file === 'map1.replay') {
        const sound = await page.evaluate(() => window.qbSound);
        check(sound.decoded === 7 && sound.failed === 0, `the seven sounds are decoded (${sound.decoded}, ${sound.failed} failed)`);
      }
      const want = `Replay "replays/${file}": ${count} frames, final hash ${hash}, every recorded hash matches`;
      check(log.lines.includes(want) && status === '0',
            `${file}: ${count} frames end with ${hash} in the browser (${Date.now() - started} ms)` +
            (log.lines.includes(want) ? '' : '; it printed: ' + log.lines.filter((l) => l.startsWith('Replay')).join(' | ')));
      if (process.env.QB_DESKTOP_GAME) {
        const desktop = desktopReplay(path.join(dir, file), file);
        check(JSON.stringify(desktop) === JSON.stringify(log.lines),
              `${file}: the page prints the desktop replay's ${desktop.length} lines`);
      }
      check(log.errors.length === 0, `${file}: no error in the console` + (log.errors.length ? ': ' + log.errors.slice(0, 3).join(' | ') : ''));
      await page.close();
    }
  },

  // A player's level: added with the button, listed after the shipped
  // ones, played, still there after a reload, and removable.
  async ownLevel() {
    const context = await browser.createBrowserContext();
    const { page, log } = await openPage('', context);
    await waitMainMenu(page);
    await page.focus('#canvas');
    await press(page, 'Enter');
    await frames(page, 10);
    const shipped = textRows(await canvasFacts(page));
    await press(page, 'Escape');

    // The hero far down on the right: a place no shipped level starts it.
    const level = [
      '====================',
      ...Array.from({ length: 13 }, (_, r) =>
        '=' + (r === 2 ? '  x' + ' '.repeat(15) : r === 11 ? ' '.repeat(15) + '@  ' : ' '.repeat(18)) + '='),
      '====================',
    ].join('\n') + '\n';
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'qb-level-')), 'map9.txt');
    fs.writeFileSync(file, level);
    await (await page.$('#files')).uploadFile(file);
    await page.waitForFunction(() => document.getElementById('own-list').textContent.includes('yours/map9.txt') ||
                                     !document.getElementById('refused').hidden, { timeout: STEP_BUDGET });
    if (!check(await page.$eval('#refused', (e) => e.hidden), 'a good level is taken without a message')) {
      console.log('     ' + await page.$eval('#refused', (e) => e.textContent));
    }

    const listed = async () => {
      await waitMainMenu(page);
      await page.focus('#canvas');
      await press(page, 'Enter');
      await frames(page, 10);
      return canvasFacts(page);
    };
    let list = await listed();
    check(textRows(list) === shipped + 1, `the level list shows it after the ${shipped} shipped levels`);
    await shot(page, 'web_level_list_own.png');
    await press(page, 'ArrowUp');  // from the first line round to the last
    await press(page, 'Enter');
    let ball = null;
    for (const started = Date.now(); !ball && Date.now() - started < STEP_BUDGET;) {
      await frames(page, 5);
      const f = await canvasFacts(page);
      if (f.red && f.red.pixels > 20) ball = f.red;
    }
    check(ball && ball.x > 460 && ball.y > 340, `the added level plays (the ball starts at ${ball ? ball.x.toFixed(0) + ',' + ball.y.toFixed(0) : 'nowhere'})`);

    await page.reload();
    await page.waitForFunction(() => document.getElementById('own-list').textContent.includes('yours/map9.txt'),
                               { timeout: LOAD_BUDGET });
    list = await listed();
    check(textRows(list) === shipped + 1, 'after a reload it is still kept and listed');

    await page.evaluate(() => document.querySelector('#own-list li button').click());
    await page.waitForFunction(() => !document.getElementById('own-list').textContent.includes('map9.txt'),
                               { timeout: STEP_BUDGET });
    await press(page, 'Escape');
    await press(page, 'Enter');
    await frames(page, 10);
    check(textRows(await canvasFacts(page)) === shipped, 'removed, it leaves the list');
    check(log.errors.length === 0, 'no error in the console' + (log.errors.length ? ': ' + log.errors.join(' | ') : ''));
    await context.close();
  },

  // Files the game refuses: its own message on the page, and play goes on.
  async refused() {
    const context = await browser.createBrowserContext();
    const { page, log } = await openPage('', context);
    await waitMainMenu(page);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qb-refused-'));
    const cases = [
      // a level without a hero, with a tab in it
      { name: 'mapq.txt', text: '=====\n=x\t =\n=====\n', says: /^mapq\.txt:\d+:\d+: .+/m },
      // bindings that do not parse
      { name: 'keys.txt', text: 'input { up { method = KEY keycode = 273 }\n', says: /Error while laoding "yours\/keys\.txt"/ },
    ];
    for (const c of cases) {
      const file = path.join(dir, c.name);
      fs.writeFileSync(file, c.text);
      await (await page.$('#files')).uploadFile(file);
      await page.waitForFunction(() => !document.getElementById('refused').hidden, { timeout: STEP_BUDGET });
      const message = await page.$eval('#refused', (e) => e.textContent);
      check(c.says.test(message), `${c.name} is refused with the game's message: ${JSON.stringify(message)}`);
      check(!(await page.$eval('#own-list', (e) => e.textContent)).includes(c.name), `${c.name} is not kept`);
      await page.evaluate(() => { document.getElementById('refused').hidden = true; });
    }
    await page.focus('#canvas');
    await press(page, 'Enter');
    await frames(page, 10);
    check(textRows(await canvasFacts(page)) >= 2, 'the page still works: Enter opens the level list');
    check(log.errors.length === 0, 'no error in the console' + (log.errors.length ? ': ' + log.errors.join(' | ') : ''));
    await context.close();
  },

  // A player's bindings: taken, kept, and used from the next start.
  async ownBindings() {
    const context = await browser.createBrowserContext();
    const { page, log } = await openPage('', context);
    await waitMainMenu(page);
    const shipped = fs.readFileSync(path.join(repo, 'data', 'config.txt'), 'utf8');
    check(/keycode\s*=\s*274\b/.test(shipped), 'the shipped bindings have "down" on the down arrow (274)');
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'qb-keys-')), 'mykeys.txt');
    fs.writeFileSync(file, shipped.replace(/keycode\s*=\s*274\b/, 'keycode = 115'));  // "down" on s
    await (await page.$('#files')).uploadFile(file);
    await page.waitForFunction(() => document.getElementById('own-list').textContent.includes('mykeys.txt') ||
                                     !document.getElementById('refused').hidden, { timeout: STEP_BUDGET });
    check(await page.$eval('#refused', (e) => e.hidden), 'good bindings are taken without a message');
    await page.reload();
    await waitMainMenu(page);
    await page.focus('#canvas');
    await press(page, 's');      // "down", as the player's file says
    await press(page, 'Enter');  // "Exit"
    await waitEnded(page).catch(() => {});
    check(await page.evaluate(() => document.body.dataset.state) === 'ended',
          'after a reload the player\'s key moves the menu (s, Enter chose "Exit")');
    check(log.errors.length === 0, 'no error in the console' + (log.errors.length ? ': ' + log.errors.join(' | ') : ''));
    await context.close();
  },

  // "Exit" ends the game; the page offers to start it again, and does.
  async exit() {
    const { page, log } = await openPage();
    await waitMainMenu(page);
    await page.focus('#canvas');
    await press(page, 'ArrowDown');
    await press(page, 'Enter');
    await waitEnded(page);
    check(await page.$eval('#ended', (e) => !e.hidden && e.textContent.includes('ended')), 'Exit ends the game and the page says so');
    check(await page.evaluate(() => document.body.dataset.exitStatus) === '0', 'the game ended with status 0');
    await Promise.all([page.waitForNavigation(), page.click('#restart')]);
    const facts = await waitMainMenu(page);
    check(facts.rows[0] && facts.rows[1], '"Start again" brings the main menu back');
    check(log.errors.length === 0, 'no error in the console' + (log.errors.length ? ': ' + log.errors.join(' | ') : ''));
    await page.close();
  },
};

// The desktop game's lines for a replay, run as the page runs it: from a
// folder with data/ and replays/.
function desktopReplay(file, name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qb-desktop-'));
  fs.symlinkSync(path.join(repo, 'data'), path.join(dir, 'data'));
  fs.mkdirSync(path.join(dir, 'replays'));
  fs.copyFileSync(file, path.join(dir, 'replays', name));
  const out = execFileSync(path.resolve(process.env.QB_DESKTOP_GAME), {
    cwd: dir,
    env: { ...process.env, QUIBBLETON_REPLAY: 'replays/' + name, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  }).toString();
  return out.split('\n').filter((l) => l !== '');
}

try {
  for (const [name, run] of Object.entries(tests)) {
    if (only && !only.has(name)) continue;
    console.log(`-- ${name}`);
    try {
      await run();
    } catch (e) {
      check(false, `${name}: ${e.stack || e}`);
    }
  }
} finally {
  await browser.close();
}
console.log(`screenshots in ${shots}`);
console.log(failures ? `${failures} checks failed` : 'every check passed');
process.exit(failures ? 1 : 0);
