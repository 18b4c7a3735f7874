// Two linked receivers in one page, in a real browser: starts
// kinolane-sim --pair on free loopback ports with fresh demo disks (A's
// without the short clips, so that the clips A lists can only be B's),
// opens the pair's page in headless Chromium and uses it as a person
// would.  On A: the long press opens the list, "[" steps to the peer's
// view with B's recordings, one plays from the buffer and its picture
// moves, another downloads and arrives whole in A's Incoming, and the
// page shows both transfers as finished.  On B, with the keys passed on by
// the page itself: the shutdown question switches A off.
//
//   node pair.test.mjs KINOLANE_SIM KINOLANE_PLUGIN
//
// Exits 0 when everything held, 1 on a failure, 77 when Chromium,
// playwright-core or the namespaces the pair needs are missing.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdirSync, readFileSync, rmSync, statSync} from 'node:fs';
import path from 'node:path';

import {longPress, openPairPage, startPair, status, waitFor, waitForStatus} from './pairsupport.mjs';
import {commandLine, loadChromium, Run, sleep} from './support.mjs';

const [simPath, kinolanePath] =
    commandLine(2, 'node pair.test.mjs KINOLANE_SIM KINOLANE_PLUGIN');
const browser = await loadChromium();
const run = new Run('kl-pair-', 80000);

const disks = path.join(run.work, 'disks');
const CLIP_PLAYED = 'Tagesschau in 100 Sekunden';
const CLIP_FETCHED = 'Sandmann';

function makeDisks() {
  mkdirSync(disks);
  for (const side of ['A', 'B']) {
    const made = spawnSync(simPath, ['--make-demo-disk', path.join(disks, side)], {encoding: 'utf8'});
    assert.equal(made.status, 0, 'demo disk: ' + made.stderr);
  }
  rmSync(path.join(disks, 'A/DataFiles/Clips'), {recursive: true});
}

// What the pair printed on its standard output and error.
const printed = {out: '', err: ''};

async function screen(base) {
  return Buffer.from(await (await fetch(base + 'screen.png')).arrayBuffer());
}

// Waits until the page lists a finished transfer of file the way given.
async function finished(page, way, file) {
  const name = new RegExp('^' + way + ' .*/' + file.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$');
  await page.locator('.transfer.finished')
      .filter({has: page.locator('p.mono', {hasText: name})})
      .first()
      .waitFor({timeout: 15000});
}

// Waits until the page says that the transfer of file goes where given.
async function goesTo(page, file, where) {
  const name = new RegExp('/' + file.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$');
  await page.locator('.transfer')
      .filter({has: page.locator('p.mono', {hasText: name})})
      .filter({has: page.locator('.where', {hasText: where})})
      .first()
      .waitFor({timeout: 10000});
}

async function main() {
  makeDisks();
  const at = await startPair(run, simPath, kinolanePath, disks, printed);
  const {page, pageErrors, paneA, paneB} = await openPairPage(run, browser, at);
  for (const pane of [paneA, paneB]) await pane.locator('#link.on').waitFor({timeout: 10000});
  // tools/webshot.mjs takes a picture of the pair's page too: a PNG of its
  // window, once both panes show their screens.
  const shot = path.join(run.work, 'pair.png');
  const webshot = spawnSync(process.execPath, ['../../tools/webshot.mjs', at.page, shot],
                            {encoding: 'utf8', timeout: 30000});
  assert.equal(webshot.status, 0, 'webshot: ' + webshot.stderr);
  const png = readFileSync(shot);
  assert.equal(png.toString('latin1', 1, 4), 'PNG');
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1400, 900]);

  // Beside the transfers, what to try the link with, and why not with the
  // large recordings.
  const note = await page.locator('#clips-note').innerText();
  assert.match(note, /\/DataFiles\/Clips/);
  assert.match(note, /gigabytes of real data/);
  // Each hears the other's presence over the cable.
  for (const name of ['A', 'B'])
    await page.locator(`.present.on[data-name="${name}"]`).waitFor({timeout: 15000});
  // A presence that came before the other receiver listened was lost;
  // from the second one on, each receiver counts the other as connected.
  await waitFor(async () => (await (await fetch(at.a + 'link')).json()).kinds,
                (kinds) => ['A', 'B'].every((name) => kinds.some(
                    (k) => k.from === name && k.text === '1' && k.count >= 2)),
                'two presences each way', 15000);

  // On A: the list, then the peer's view, where B's clips are.
  await longPress(page, paneA);
  await waitForStatus(at.a, (s) => s.texts.includes('Playlist'), 'the list opens on A');
  assert.equal(await page.locator('#active').textContent(), 'receiver A');
  await sleep(1200);
  await page.keyboard.press('[');
  await waitForStatus(at.a, (s) => s.texts.includes('Duplink') && s.texts.includes('Clips'),
                      'the peer\'s view shows B\'s folders');
  await page.keyboard.press('Enter');
  await waitForStatus(at.a, (s) => s.texts.includes(CLIP_PLAYED) && s.texts.includes(CLIP_FETCHED),
                      'B\'s clips are listed');

  // One plays from the buffer, and its picture moves.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const played = `/DataFiles/Duplink/${CLIP_PLAYED}.rec`;
  let s = await waitForStatus(at.a, (s) => s.play.mode === 2 && s.play.path === played,
                              'the clip plays from the buffer', 20000);
  const first = await screen(at.a);
  await sleep(600);
  assert.ok(!first.equals(await screen(at.a)), 'the picture moves on');
  assert.ok((await status(at.a)).play.current > s.play.current, 'the playback goes on');
  await page.keyboard.press('s');
  await waitForStatus(at.a, (s) => s.play.mode === 0, 'Stop ends the playback');

  // The other one downloads into Incoming, whole.
  await longPress(page, paneA);
  await waitForStatus(at.a, (s) => s.texts.includes(CLIP_FETCHED), 'the list opens on the clips');
  await sleep(1200);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('v');
  const source = path.join(disks, `B/DataFiles/Clips/${CLIP_FETCHED}.rec`);
  const target = path.join(disks, `A/DataFiles/Incoming/${CLIP_FETCHED}.rec`);
  const size = statSync(source).size;
  await waitFor(() => {
    try {
      return statSync(target).size;
    } catch {
      return -1;
    }
  }, (n) => n === size, 'the download arrives whole in Incoming', 20000);
  assert.ok(readFileSync(target).equals(readFileSync(source)), 'the download is B\'s clip');
  // The page shows both transfers from B to A as finished.
  for (const clip of [CLIP_PLAYED, CLIP_FETCHED]) await finished(page, 'B → A', `${clip}.rec`);
  // and where each went: the played one into the buffer, the other into
  // Incoming.
  await goesTo(page, `${CLIP_PLAYED}.rec`, 'into the buffer for playing (/DataFiles/Duplink)');
  await goesTo(page, `${CLIP_FETCHED}.rec`, 'into Incoming (/DataFiles/Incoming)');

  // On B: the pane is clicked, then the page itself has the focus and
  // passes the keys on.  The shutdown question of the peer's view, "Yes".
  await longPress(page, paneB);
  await waitForStatus(at.b, (s) => s.texts.includes('Playlist'), 'the list opens on B');
  assert.equal(await page.locator('#active').textContent(), 'receiver B');
  await page.locator('#presence').click();
  await sleep(1200);
  await page.keyboard.press('[');
  await waitForStatus(at.b, (s) => s.texts.includes('Duplink'), 'B shows A\'s view');
  await finished(page, 'A → B', 'DataFiles.idx');
  await paneB.locator('[data-key="Sat"]').click();
  await waitForStatus(at.b, (s) => s.texts.includes('Yes') && s.texts.includes('No'),
                      'the shutdown question');
  await page.locator('#presence').click();
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Enter');
  await waitForStatus(at.a, (s) => s.shutdown !== 0, 'A is switched off');
  await paneA.locator('#power:not([hidden])').waitFor({timeout: 5000});
  assert.equal((await status(at.b)).shutdown, 0, 'B stays on');
  assert.deepEqual(pageErrors, [], 'the page ran without script errors');

  assert.deepEqual(await run.endSimulator(), {code: 0, signal: null},
                   'the pair ends with status 0');
  // The terminal shows the pair's own lines only: what the receivers'
  // shells print (wget's progress above all) is in each one's log, named
  // once at start.
  assert.equal(printed.err, '', 'nothing on standard error');
  const lines = printed.out.trim().split('\n');
  assert.equal(lines.length, 3, printed.out);
  for (const name of ['A', 'B']) {
    const log = printed.out.match(new RegExp(`receiver ${name} .*shell output (\\S+)\\) on `));
    assert.ok(log, 'the start line of ' + name + ' names its log: ' + printed.out);
    if (name === 'A') assert.match(readFileSync(log[1], 'utf8'), /ftp:\/\/10\.77\.1\.2:60\//);
  }
}

await run.finish(main);
