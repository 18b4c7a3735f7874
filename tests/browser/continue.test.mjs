// Continuing on the other receiver, in a real browser: kinolane-sim --pair
// with "Continue on Peer=1" in both receivers' link settings, driven
// through the pair's page.  B plays a film of its own for a few seconds
// and stops; A's quick-start list then shows it marked as the peer's, OK
// plays it from the buffer a little before where B stopped, and A's list
// file keeps A's later position of B's film; B's list, opened next, takes
// that position back for its own film.
//
//   node continue.test.mjs KINOLANE_SIM KINOLANE_PLUGIN
//
// Exits 0 when everything held, 1 on a failure, 77 when Chromium,
// playwright-core or the namespaces the pair needs are missing.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {copyFileSync, mkdirSync, readFileSync, truncateSync, writeFileSync} from 'node:fs';
import path from 'node:path';

import {longPress, openPairPage, startPair, status, waitFor, waitForStatus} from './pairsupport.mjs';
import {commandLine, loadChromium, Run, sleep} from './support.mjs';

const [simPath, kinolanePath] =
    commandLine(2, 'node continue.test.mjs KINOLANE_SIM KINOLANE_PLUGIN');
const browser = await loadChromium();
const run = new Run('kl-continue-', 80000);

const disks = path.join(run.work, 'disks');
const BLOCK = 9024;         // bytes of a recording block
const FILM_BLOCKS = 2000;   // long enough to resume in, short to buffer
const MARGIN = 300;         // blocks a recording restarts before its position
const settingsOf = (side) => path.join(disks, side, 'ProgramFiles/Settings/Kinolane');

// Options of a first start, except that a playback of a second is stored.
function options() {
  const o = Buffer.alloc(512);
  // showfiles, deletedialog, forcepause, klactivate, klplayactivate,
  // playprogress, deleteprogress, style, domedia, storeshortplayed,
  // showpreplayed, activelist, mp3screensaver, sortbydate, dataonend
  [1, 2, 1, 1, 1, 3, 1, 1, 1, 1, 0, 0, 2, 1, 0].forEach((v, i) => o.writeInt8(v, i));
  return o;
}

function makeDisks() {
  mkdirSync(disks);
  for (const side of ['A', 'B']) {
    const made = spawnSync(simPath, ['--make-demo-disk', path.join(disks, side)], {encoding: 'utf8'});
    assert.equal(made.status, 0, 'demo disk: ' + made.stderr);
    mkdirSync(settingsOf(side), {recursive: true});
    writeFileSync(path.join(settingsOf(side), 'Duplink.ini'), 'Continue on Peer=1\r\n');
    writeFileSync(path.join(settingsOf(side), 'Kinolane.ini'), options());
  }
  const clips = path.join(disks, 'B/DataFiles/Clips');
  writeFileSync(path.join(clips, 'Film.rec'), '');
  truncateSync(path.join(clips, 'Film.rec'), BLOCK * FILM_BLOCKS);
  copyFileSync(path.join(clips, 'Sandmann.rec.inf'), path.join(clips, 'Film.rec.inf'));
}

// The first record of a receiver's list file: name, folder, position and
// whether it is marked as the peer's.
function firstRecord(side) {
  let f;
  try {
    f = readFileSync(path.join(settingsOf(side), 'Kinolane.lst'));
  } catch {
    return null;
  }
  if (f.length < 1440) return null;
  const text = (at, size) => f.subarray(at, at + size).toString('latin1').split('\0')[0];
  return {
    peer: f.subarray(4, 8).toString('latin1') === 'DLNK',
    resume: f.readInt32LE(16),
    name: text(284, 128),
    folder: text(412, 1024),
  };
}

async function command(base, line) {
  const r = await fetch(base + 'command', {method: 'POST', body: line});
  assert.equal(r.status, 204, line);
}

async function main() {
  makeDisks();
  const at = await startPair(run, simPath, kinolanePath, disks);
  const {page, pageErrors, paneA, paneB} = await openPairPage(run, browser, at);
  await waitFor(async () => (await (await fetch(at.a + 'link')).json()).kinds,
                (kinds) => ['A', 'B'].every((name) => kinds.some(
                    (k) => k.from === name && k.text === '1' && k.count >= 2)),
                'two presences each way', 15000);

  // B watches its film for a while and stops.
  await command(at.b, 'play /DataFiles/Clips/Film.rec');
  await waitForStatus(at.b, (s) => s.play.mode === 2, 'the film plays on B');
  // A few seconds in, however fast this machine runs the receiver.
  await waitForStatus(at.b, (s) => s.play.current > 2 * MARGIN + 50, 'B plays a few seconds', 20000);
  await command(at.b, 'stop');
  const onB = await waitFor(() => firstRecord('B'), (r) => r && r.name === 'Film.rec',
                            'B keeps its film in its list');
  assert.ok(onB.resume > 2 * MARGIN, 'B stopped a few seconds in: ' + onB.resume);

  // A's list shows B's film as the peer's; OK plays it from the buffer,
  // a little before where B stopped.
  await longPress(page, paneA);
  await waitForStatus(at.a, (s) => s.texts.includes('Duplink: Film'),
                      'A\'s list shows B\'s film, marked');
  await sleep(1200);
  await page.keyboard.press('Enter');
  const played = '/DataFiles/Duplink/Film.rec';
  await waitForStatus(at.a, (s) => s.play.mode === 2 && s.play.path === played,
                      'the film plays from the buffer on A', 20000);
  const resumed = await waitForStatus(at.a, (s) => s.play.current >= onB.resume - MARGIN,
                                      'A resumes where B stopped', 5000);
  assert.ok(resumed.play.current < onB.resume + 200, 'from the margin before: ' +
            resumed.play.current + ' for ' + onB.resume);
  await sleep(3000);
  await page.keyboard.press('s');
  await waitForStatus(at.a, (s) => s.play.mode === 0, 'Stop ends the playback on A');
  const onA = await waitFor(() => firstRecord('A'), (r) => r && r.name === 'Film.rec',
                            'A keeps B\'s film in its list');
  assert.equal(onA.peer, true, 'marked as the peer\'s');
  assert.equal(onA.folder, '/DataFiles/Clips', 'in B\'s folder');
  assert.ok(onA.resume > onB.resume, 'A stopped later in the film');

  // B opens its list: its film takes A's later position.
  await longPress(page, paneB);
  await waitForStatus(at.b, (s) => s.texts.includes('Film'), 'B\'s list shows its film');
  const back = await waitFor(() => firstRecord('B'), (r) => r && r.resume === onA.resume,
                             'B takes A\'s position of its film', 5000);
  assert.equal(back.peer, false, 'B\'s own film');
  const shown = await status(at.b);
  assert.ok(!shown.texts.some((t) => t.text === 'Duplink: Film'), 'not shown as A\'s on B');
  assert.deepEqual(pageErrors, [], 'the page ran without script errors');

  assert.deepEqual(await run.endSimulator(), {code: 0, signal: null},
                   'the pair ends with status 0');
}

await run.finish(main);
