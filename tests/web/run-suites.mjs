// The Qt Test suites built for the browser, run in headless Chromium.
//   node run-suites.mjs SITE     (SITE: romachika-suites/ in the page's build folder)
// Prints one line per suite and "N passed, N failed"; exits non-zero when a
// suite failed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch } from './cdp.mjs';
import { serve } from './server.mjs';
import { runSuites } from './suites.mjs';

const site = path.resolve(process.argv[2] || '');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(path.join(site, 'suites.html'))) {
    console.error(`test-web: no suites page in ${site}`);
    process.exit(1);
}
if (!fs.existsSync(chromium)) {
    console.error(`test-web: ${chromium} is missing (Debian package chromium)`);
    process.exit(1);
}

const server = await serve(site);
const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'romachika-suites-'));
const browser = await launch({
    executable: chromium,
    userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
});
let result = { ok: false };
try {
    const page = await browser.newPage();
    result = await runSuites(page, `${server.origin}suites.html${process.env.WEB_SUITES ? `?suites=${process.env.WEB_SUITES}` : ''}`);
} catch (error) {
    console.log(`FAIL the suites page: ${error.message}`);
} finally {
    // Closing ends the browser's whole process group, a page whose thread is
    // blocked included.
    await browser.close();
    server.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
}
process.exit(result.ok ? 0 : 1);
