// Takes a screenshot of the web remote for the README, or of the page of
// two linked receivers (URL ending in /pair):
//   node tools/webshot.mjs URL OUT.png
// Uses playwright-core from tests/browser and the chromium found on PATH.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/browser/package.json'));
const { chromium } = require('playwright-core');

const [url, out] = process.argv.slice(2);
if (!url || !out) {
  console.error('usage: node tools/webshot.mjs URL OUT.png');
  process.exit(2);
}
const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const profile = mkdtempSync(path.join(tmpdir(), 'kl-shot-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launchPersistentContext(profile, {
  executablePath, args, headless: true, viewport: { width: 1400, height: 900 },
});
try {
  const page = await browser.newPage();
  await page.goto(url);
  // A remote shows once the first picture of its screen has arrived; the
  // pair's page once that of each pane has.
  const shown = () => {
    const img = document.getElementById('screen');
    return !!img && img.complete && img.naturalWidth === 720;
  };
  if (new URL(url).pathname.replace(/\/+$/, '') === '/pair') {
    await page.locator('.receiver iframe').first().waitFor();
    for (const frame of await page.locator('.receiver iframe').all())
      await (await (await frame.elementHandle()).contentFrame()).waitForFunction(shown);
  } else {
    await page.waitForFunction(shown);
  }
  await page.waitForTimeout(1500);
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
