// The web remote in a real browser: starts kinolane-sim --web on a free
// loopback port with a fresh demo disk, opens the page in headless
// Chromium, and uses it as a person would.  First with the probe plug-in
// (the remote itself: a long press of the activation key, a recording
// played from the firmware's panel, Stop on the remote), then with
// Kinolane: the long press opens the quick-start list, OK plays the
// item, the picture moves, Stop stores the position, and the list shows
// the item with its progress.
//
//   node remote.test.mjs KINOLANE_SIM PROBE_PLUGIN KINOLANE_PLUGIN
//
// Exits 0 when everything held, 1 on a failure, 77 when Chromium or
// playwright-core is missing (tools/setup.sh installs both).
import assert from 'node:assert/strict';
import {spawn, spawnSync} from 'node:child_process';
import {mkdirSync, writeFileSync} from 'node:fs';
import path from 'node:path';

import {commandLine, loadChromium, Run, sleep} from './support.mjs';

const [simPath, tapPath, kinolanePath] =
    commandLine(3, 'node remote.test.mjs KINOLANE_SIM PROBE_PLUGIN KINOLANE_PLUGIN');
const browser = await loadChromium();
const run = new Run('kl-browser-', 55000);

// Starts the simulator with a plug-in and reads the address it prints.
function startSimulator(disk, plugin) {
  return new Promise((resolve, reject) => {
    run.sim = spawn(simPath, ['--disk', disk, '--tap', plugin, '--web', '127.0.0.1:0'], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '', err = '';
    const timer =
        setTimeout(() => reject(new Error('no address from kinolane-sim: ' + err)), 15000);
    run.sim.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/web remote on (http:\/\/\S+)/);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    run.sim.stderr.on('data', (d) => {
      err += d;
    });
    run.sim.on('exit', (code) => {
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
      JSON.stringify(s && {play: s.play, keys: s.keysToFirmware, texts: texts(s)}));
}

async function screen(base) {
  const r = await fetch(base + 'screen.png');
  assert.equal(r.status, 200);
  return Buffer.from(await r.arrayBuffer());
}

function makeDisk(name) {
  const disk = path.join(run.work, name);
  const made = spawnSync(simPath, ['--make-demo-disk', disk], {encoding: 'utf8'});
  assert.equal(made.status, 0, 'demo disk: ' + made.stderr);
  return disk;
}

// Opens the remote in a fresh browser; script errors of the page are
// collected in pageErrors.  Returns once the event stream is open.
async function openPage(base, profile, pageErrors) {
  const page = await run.openBrowser(browser, profile, {width: 1500, height: 1000});
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await page.goto(base);
  await page.locator('#link.on').waitFor({timeout: 10000});
  return page;
}

// Holds the activation key of the remote for 1.2 seconds.
async function longPress(page) {
  const white = await page.locator('#white').boundingBox();
  await page.mouse.move(white.x + white.width / 2, white.y + white.height / 2);
  await page.mouse.down();
  await sleep(1200);
  await page.mouse.up();
}

async function endSimulator() {
  // The simulator ends cleanly on SIGTERM.
  const end = await run.endSimulator();
  assert.deepEqual(end, {code: 0, signal: null}, 'kinolane-sim ends with status 0 on SIGTERM');
}

async function theRemote() {
  const base = await startSimulator(makeDisk('disk'), tapPath);
  const pageErrors = [];
  const page = await openPage(base, 'profile', pageErrors);
  // Live: the event stream is open and the model's key codes are known.
  await page.waitForFunction(() => document.getElementById('model').textContent !== '–');
  const keys = await (await fetch(base + 'keys')).json();

  // A held activation key: its plain code at once, the long-press code
  // after a second, and no short-press code.
  await longPress(page);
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

  // Every key the README names has its keyboard key: Sat is "t".
  await page.locator('#screen').click();
  await page.keyboard.press('t');
  await waitForStatus(base, (s) => s.keysToFirmware.includes(keys.keys.Sat), 't presses Sat');
  assert.deepEqual(pageErrors, [], 'the page ran without script errors');
  await endSimulator();
}

// The options file: one byte per option.  The simple list style shows the
// progress as a percentage; a playback counts after a second.
function writeOptions(disk) {
  const folder = path.join(disk, 'ProgramFiles/Settings/Kinolane');
  mkdirSync(folder, {recursive: true});
  const options = Buffer.alloc(512);
  // showfiles, deletedialog, forcepause, klactivate, klplayactivate,
  // playprogress, deleteprogress, style, domedia, storeshortplayed,
  // showpreplayed, activelist, mp3screensaver, sortbydate, dataonend
  Buffer.from([1, 2, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 2, 1, 0]).copy(options);
  writeFileSync(path.join(folder, 'Kinolane.ini'), options);
}

const texts = (s) => s.texts.map((t) => t.text);

async function theQuickStartList() {
  const disk = makeDisk('disk2');
  writeOptions(disk);
  const base = await startSimulator(disk, kinolanePath);
  const pageErrors = [];
  const page = await openPage(base, 'profile2', pageErrors);
  // A three-minute recording: a few seconds of it make a percent.
  const film = '/DataFiles/Das Wetter.rec';
  const name = 'Das Wetter';

  // Something watched: played from the firmware's panel, then stopped.
  await page.locator(`.file[data-path="${film}"]`).click();
  await waitForStatus(base, (s) => s.play.mode === 2 && s.play.current > 150, 'the film plays');
  await page.locator('[data-key="Stop"]').click();
  await waitForStatus(base, (s) => s.play.mode === 0, 'Stop ends the playback');

  // The long press opens the quick-start list with the film on line 01.
  await longPress(page);
  let s = await waitForStatus(
      base, (s) => texts(s).includes('Playlist') && texts(s).includes(name),
      'the quick-start list opens with the film');
  assert.ok(texts(s).includes('01'), 'the line is numbered');
  // The remote's colour keys are coloured as on screen, each with what it
  // does in the view shown: the list removes an entry with the yellow key,
  // deletes a file with the blue one, and has nothing on red and green.
  const colourKeys = async () => page.evaluate(() => ['Sort', 'Reset', 'Move', 'Blue'].map((k) => {
    const b = document.querySelector(`[data-key="${k}"]`);
    return [getComputedStyle(b).backgroundImage.match(/rgb\([^)]*\)/)[0], b.textContent,
            b.classList.contains('idle')];
  }));
  const RED = 'rgb(212, 42, 42)', GREEN = 'rgb(46, 158, 62)', YELLOW = 'rgb(227, 194, 28)',
        BLUE = 'rgb(47, 99, 214)';
  const keysSay = (want) => page.waitForFunction(
      (want) => ['Sort', 'Reset', 'Move', 'Blue'].every(
          (k, i) => document.querySelector(`[data-key="${k}"]`).textContent === want[i]),
      want, {timeout: 5000}).catch(async (e) => {
        throw new Error(e.message + ' keys: ' + JSON.stringify(await colourKeys()) + ' caps: ' +
                        await page.evaluate(() => document.getElementById('screen').dataset.caps));
      });
  // The page takes the view from its own status poll.
  await keysSay(['red', 'green', 'Remove entry', 'Delete file']);
  assert.deepEqual(await colourKeys(), [
    [RED, 'red', true], [GREEN, 'green', true], [YELLOW, 'Remove entry', false],
    [BLUE, 'Delete file', false]
  ]);

  // OK plays it (keys wait a moment after the list opened), and the
  // picture moves.
  await sleep(1500);
  await page.locator('[data-key="OK"]').click();
  s = await waitForStatus(base, (s) => s.play.mode === 2, 'OK plays the film');
  assert.equal(s.play.path, film);
  const first = await screen(base);
  await sleep(1500);
  assert.ok(!first.equals(await screen(base)), 'the picture moves on');
  s = await waitForStatus(base, (s) => s.play.current > 450, 'the film plays on');

  // Stop stores the position; the list shows the film with its progress.
  await page.locator('[data-key="Stop"]').click();
  await waitForStatus(base, (s) => s.play.mode === 0, 'Stop ends the playback');
  await longPress(page);
  s = await waitForStatus(
      base, (s) => texts(s).includes(name) && texts(s).some((t) => /^[1-9]\d* %$/.test(t)),
      'the list shows the film with its progress');
  // The recordings' folder view: on its first line, a folder, the red key
  // sorts and the others do nothing; on a recording all four act.
  await sleep(1200);
  await page.keyboard.press(']');
  await waitForStatus(base, (s) => texts(s).includes('Recorded Program'), 'the recordings');
  await keysSay(['Sort', 'green', 'yellow', 'blue']);
  assert.deepEqual(await colourKeys(), [
    [RED, 'Sort', false], [GREEN, 'green', true], [YELLOW, 'yellow', true], [BLUE, 'blue', true]
  ]);
  for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowDown');
  await keysSay(['Sort', 'Reset', 'Move', 'Delete file']);
  assert.deepEqual(await colourKeys(), [
    [RED, 'Sort', false], [GREEN, 'Reset', false], [YELLOW, 'Move', false],
    [BLUE, 'Delete file', false]
  ]);

  // A second viewer at the same time sees the same screen as the first.
  const other = await run.context.newPage();
  other.on('pageerror', (e) => pageErrors.push(String(e)));
  await other.goto(base);
  await other.locator('#link.on').waitFor({timeout: 10000});
  const shown = (p) => p.evaluate(async () => {
    const img = document.getElementById('screen');
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    c.getContext('2d').drawImage(img, 0, 0);
    return c.toDataURL();
  });
  await sleep(500);
  const [a, b] = [await shown(page), await shown(other)];
  assert.ok(a.length > 1000, 'the first viewer shows a picture');
  assert.equal(a, b, 'both viewers show the same screen');
  assert.deepEqual(pageErrors, [], 'the page ran without script errors');
  await endSimulator();
}

async function main() {
  await theRemote();
  await theQuickStartList();
}

await run.finish(main);
