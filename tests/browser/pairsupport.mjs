// What the tests of two linked receivers share: starting kinolane-sim
// --pair, reading a receiver's status and waiting for it, and the long
// press of a pane's activation key.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';

import {sleep} from './support.mjs';

// Starts the pair of run (a Run) on the disks folder; the addresses of A,
// B and the page.  What the pair prints goes on into printed (out and err).
// Ends the process with 77 when the namespaces the pair needs cannot be
// made.
export function startPair(run, simPath, kinolanePath, disks, printed = {out: '', err: ''}) {
  return new Promise((resolve, reject) => {
    run.sim = spawn(simPath, ['--disk', disks, '--tap', kinolanePath, '--pair', '0'],
                {stdio: ['ignore', 'pipe', 'pipe']});
    let started = false;
    const timer = setTimeout(() => reject(new Error('no addresses from kinolane-sim: ' + printed.err)),
                             15000);
    run.sim.stdout.on('data', (d) => {
      printed.out += d;
      const out = printed.out;
      const a = out.match(/receiver A .* on (http:\/\/\S+)/);
      const b = out.match(/receiver B .* on (http:\/\/\S+)/);
      const page = out.match(/both in one page: (http:\/\/\S+)/);
      if (a && b && page) {
        clearTimeout(timer);
        started = true;
        resolve({a: a[1], b: b[1], page: page[1]});
      }
    });
    run.sim.stderr.on('data', (d) => {
      printed.err += d;
    });
    run.sim.on('exit', (code) => {
      clearTimeout(timer);
      const err = printed.err;
      if (!started && /user namespace|network namespace|ip tool/.test(err)) {
        console.log('SKIP: ' + err.trim().split('\n').pop());
        process.exit(77);
      }
      reject(new Error('kinolane-sim ended with ' + code + ': ' + err));
    });
  });
}

// Opens the pair's page in the browser: the page, the frames of A's and
// B's panes, and the script errors it raises, collected while it runs.
export async function openPairPage(run, browser, at) {
  const page = await run.openBrowser(browser, 'profile', {width: 1900, height: 1300});
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await page.goto(at.page);
  return {
    page,
    pageErrors,
    paneA: page.frameLocator('.receiver[data-name="A"] iframe'),
    paneB: page.frameLocator('.receiver[data-name="B"] iframe'),
  };
}

export const texts = (s) => s.texts.map((t) => t.text);

export async function status(base) {
  return (await fetch(base + 'status')).json();
}

export async function waitFor(get, done, what, ms = 10000) {
  const until = Date.now() + ms;
  let last;
  while (Date.now() < until) {
    last = await get();
    if (done(last)) return last;
    await sleep(50);
  }
  assert.fail(what + '; last: ' + JSON.stringify(last));
}

export const waitForStatus = (base, done, what, ms) =>
    waitFor(async () => {
      const s = await status(base);
      return {texts: texts(s), play: s.play, shutdown: s.shutdown};
    }, done, what, ms);

// Holds a pane's activation key for 1.2 seconds; the keys that follow
// wait the second in which the list holds keys back.
export async function longPress(page, frame) {
  const white = await frame.locator('#white').boundingBox();
  await page.mouse.move(white.x + white.width / 2, white.y + white.height / 2);
  await page.mouse.down();
  await sleep(1200);
  await page.mouse.up();
}
