// What the browser tests share: the command line, finding Chromium and
// playwright-core (a missing one skips the test with exit status 77),
// opening the browser, and one run's start-up and clean-up: its work
// folder, the simulator and the browser it started, its time limit and
// its result.
import {accessSync, constants, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The first count arguments of the command line; without them the
// process ends with the usage and exit status 2.
export function commandLine(count, usage) {
  const args = process.argv.slice(2, 2 + count);
  if (args.length < count || args.some((a) => !a)) {
    console.error('usage: ' + usage);
    process.exit(2);
  }
  return args;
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

// {chromium, chromiumPath}, or the process ends with 77.
export async function loadChromium() {
  const chromiumPath = onPath('chromium');
  if (!chromiumPath) {
    console.log('SKIP: chromium is not on PATH');
    process.exit(77);
  }
  try {
    const {chromium} = await import('playwright-core');
    return {chromium, chromiumPath};
  } catch {
    console.log('SKIP: playwright-core is not installed in tests/browser (npm ci)');
    process.exit(77);
  }
}

export function browserArgs() {
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// What one test started: a fresh work folder, the simulator (run.sim,
// set by the test when it spawns one) and the browser context
// (run.context).  Everything ends within timeLimitMs, passed or not.
export class Run {
  constructor(prefix, timeLimitMs) {
    this.work = mkdtempSync(path.join(tmpdir(), prefix));
    this.sim = null;
    this.context = null;
    // Every error or warning that a page of the browser (or a frame in it)
    // wrote to its console (Chromium reports a postMessage to the wrong
    // origin as a warning): a run with one fails.
    this.consoleErrors = [];
    this.deadline = setTimeout(async () => {
      console.error('FAIL: the test took longer than ' + timeLimitMs / 1000 + ' s');
      await this.cleanUp();
      process.exit(1);
    }, timeLimitMs);
  }

  async cleanUp() {
    if (this.context) await this.context.close().catch(() => {});
    this.context = null;
    const sim = this.sim;
    if (sim && sim.exitCode === null && sim.signalCode === null) sim.kill('SIGKILL');
    rmSync(this.work, {recursive: true, force: true});
  }

  // Opens headless Chromium ({chromium, chromiumPath} of loadChromium)
  // with a profile in the work folder; its first page.
  async openBrowser({chromium, chromiumPath}, profile, viewport) {
    this.context = await chromium.launchPersistentContext(path.join(this.work, profile), {
      executablePath: chromiumPath,
      headless: true,
      args: browserArgs(),
      viewport,
    });
    const watch = (page) => {
      page.on('console', (m) => {
        if (m.type() === 'error' || m.type() === 'warning')
          this.consoleErrors.push(page.url() + ': ' + m.text());
      });
      page.on('pageerror', (e) => this.consoleErrors.push(page.url() + ': ' + String(e)));
    };
    this.context.pages().forEach(watch);
    this.context.on('page', watch);
    return this.context.pages()[0] || (await this.context.newPage());
  }

  // Closes the browser and ends the simulator with SIGTERM; how it ended,
  // {code, signal}.
  async endSimulator() {
    await this.context.close();
    this.context = null;
    const sim = this.sim;
    const exited = new Promise((r) => sim.once('exit', (code, signal) => r({code, signal})));
    sim.kill('SIGTERM');
    const end = await exited;
    this.sim = null;
    return end;
  }

  // Runs main, reports its result, cleans up and ends the process: exit
  // status 0 when everything held, 1 on a failure.
  async finish(main) {
    let failed = false;
    try {
      await main();
      if (this.consoleErrors.length)
        throw new Error('errors in the browser\'s console:\n  ' + this.consoleErrors.join('\n  '));
      console.log('1 passed, 0 failed');
    } catch (e) {
      failed = true;
      console.error('FAIL:', e && e.stack ? e.stack : e);
      console.log('0 passed, 1 failed');
    }
    clearTimeout(this.deadline);
    await this.cleanUp();
    process.exit(failed ? 1 : 0);
  }
}
