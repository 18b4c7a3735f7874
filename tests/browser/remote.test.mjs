// The web remote in a real browser: starts kinolane-sim --web on a free
// loopback port with a fresh demo disk, opens the page in headless
// Chromium, and uses it as a person would: a long press of the activation
// key, a recording played from the firmware's panel, Stop on the remote.
//
//   node remote.test.mjs KINOLANE_SIM PLUGIN
//
// Exits 0 when everything held, 1 on a failure, 77 when Chromium or
// playwright-core is missing (tools/setup.sh installs both).
import assert from 'node:assert/strict';
import {spawn, spawnSync} from 'node:child_process';
import {accessSync, constants, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

const TIME_LIMIT_MS = 55000;
const [simPath, tapPath] = process.argv.slice(2);
if (!simPath || !tapPath) {
  console.error('usage: node remote.test.mjs KINOLANE_SIM PLUGIN');
  process.exit(2);
}

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir || '.', name);
    try {
      accessSync(p, constants.X_OK);
      return p;
    } catch {
      // not in this folder
    }
  }
  return null;
}

const chromiumPath = onPath('chromium');
if (!chromiumPath) {
  console.log('SKIP: chromium is not on PATH');
  process.exit(77);
}
let chromium;
try {
  ({chromium} = await import('playwright-core'));
} catch {
  console.log('SKIP: playwright-core is not installed in tests/browser (npm ci)');
  process.exit(77);
}

const work = mkdtempSync(path.join(tmpdir(), 'kl-browser-'));
let sim = null;
let context = null;

// Everything this test started ends within the time limit, passed or not.
const deadline = setTimeout(async () => {
  console.error('FAIL: the test took longer than ' + TIME_LIMIT_MS / 1000 + ' s');
  await cleanUp();
  process.exit(1);
}, TIME_LIMIT_MS);

async function cleanUp() {
  if (context) await context.close().catch(() => {});
  context = null;
  if (sim && sim.exitCode === null && sim.signalCode === null) sim.kill('SIGKILL');
  rmSync(work, {recursive: true, force: true});
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the simulator and reads the address it prints.
function startSimulator(disk) {
  return new Promise((resolve, reject) => {
    sim = spawn(simPath, ['--disk', disk, '--tap', tapPath, '--web', '127.0.0.1:0'], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '', err = '';
    const timer =
        setTimeout(() => reject(new Error('no address from kinolane-sim: ' + err)), 15000);
    sim.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/web remote on (http:\/\/\S+)/);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    sim.stderr.on('data', (d) => {
      err += d;
    });
    sim.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error('kinolane-sim ended with ' + code + ': ' + err));
    });
  });
}

// Polls the status until `done` holds; the last status.
async function waitForStatus(base, done, what, ms = 8000) {
  const until = Date.now() + ms;
  let s;
  while (Date.now() < until) {
    s = await (await fetch(base + 'status')).json();
    if (done(s)) return s;
    await sleep(50);
  }
  assert.fail(
      what + '; last status: ' +
      JSON.stringify(s && {play: s.play, keys: s.keysToFirmware, injected: s.injected}));
}

async function screen(base) {
  const r = await fetch(base + 'screen.png');
  assert.equal(r.status, 200);
  return Buffer.from(await r.arrayBuffer());
}

async function main() {
  const disk = path.join(work, 'disk');
  const made = spawnSync(simPath, ['--make-demo-disk', disk], {encoding: 'utf8'});
  assert.equal(made.status, 0, 'demo disk: ' + made.stderr);
  const base = await startSimulator(disk);

  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath: chromiumPath,
    headless: true,
    args,
    viewport: {width: 1500, height: 1000},
  });
  const page = context.pages()[0] || (await context.newPage());
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await page.goto(base);
  // Live: the event stream is open and the model's key codes are known.
  await page.locator('#link.on').waitFor({timeout: 10000});
  await page.waitForFunction(() => document.getElementById('model').textContent !== '–');
  const keys = await (await fetch(base + 'keys')).json();

  // A held activation key: its plain code at once, the long-press code
  // after a second, and no short-press code.
  const white = await page.locator('#white').boundingBox();
  await page.mouse.move(white.x + white.width / 2, white.y + white.height / 2);
  await page.mouse.down();
  await sleep(1200);
  await page.mouse.up();
  const seen = (s) => [...s.keysToFirmware, ...s.injected];
  let s = await waitForStatus(
      base, (s) => seen(s).includes(keys.white.long), 'the long press reaches the plug-in');
  assert.ok(seen(s).includes(keys.white.plain), 'plain activation code');
  assert.ok(!seen(s).includes(keys.white.short), 'no short-press code after a long press');
  assert.ok(s.keysToFirmware.indexOf(keys.white.plain) < s.keysToFirmware.indexOf(keys.white.long));

  // A recording from the firmware's panel.
  const film = '/DataFiles/Tagesschau.rec';
  await page.locator(`.file[data-path="${film}"]`).click();
  s = await waitForStatus(base, (s) => s.play.mode === 2, 'the recording plays');
  assert.equal(s.play.path, film);
  const first = await screen(base);
  await sleep(500);
  const second = await screen(base);
  assert.ok(!first.equals(second), 'the picture moves on while the recording plays');
  // The page follows the events: its progress bar and title show the film.
  await page.waitForFunction(
      (film) => document.getElementById('np-title').textContent === film &&
          parseFloat(document.getElementById('np-progress').style.width) > 0,
      film);

  // Stop on the remote.
  await page.locator('[data-key="Stop"]').click();
  s = await waitForStatus(base, (s) => s.play.mode === 0, 'Stop ends the playback');
  assert.equal(s.play.path, '');
  assert.deepEqual(pageErrors, [], 'the page ran without script errors');

  await context.close();
  context = null;
  // The simulator ends cleanly on SIGTERM.
  const exited = new Promise((r) => sim.once('exit', (code, signal) => r({code, signal})));
  sim.kill('SIGTERM');
  const end = await exited;
  assert.deepEqual(end, {code: 0, signal: null}, 'kinolane-sim ends with status 0 on SIGTERM');
}

let failed = false;
try {
  await main();
  console.log('1 passed, 0 failed');
} catch (e) {
  failed = true;
  console.error('FAIL:', e && e.stack ? e.stack : e);
  console.log('0 passed, 1 failed');
}
clearTimeout(deadline);
await cleanUp();
process.exit(failed ? 1 : 0);
