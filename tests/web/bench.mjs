// The page's size and load time.
//   node bench.mjs SITE
// Transfer size: the files the page loads before its window is painted, and
// all that a first visit fetches (the service worker then stores every file
// of the folder for offline use), each compressed as a web server would send
// it (gzip -9, brotli -q 11), and as they are. Load time:
// from navigation to the window painted on the page, in headless Chromium
// from 127.0.0.1 with nothing cached (a new browser context each time),
// median of 5.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { launch } from './cdp.mjs';
import { serve } from './server.mjs';

const site = path.resolve(process.argv[2] || '');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
for (const [file, what] of [[path.join(site, 'index.html'), `no page in ${site} (make web builds it)`],
                            [chromium, `${chromium} is missing (Debian package chromium)`]]) {
    if (!fs.existsSync(file)) {
        console.error(`bench-web: ${what}`);
        process.exit(1);
    }
}

const server = await serve(site);
const { origin, served } = server;

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'romachika-bench-'));
const browser = await launch({
    executable: chromium, userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
});

const times = [];
let needed = null;
for (let i = 0; i < 5; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(origin);
    // The first frame in which the window's surface holds pixels.
    const painted = await page.evaluate(() => new Promise((resolve, reject) => {
        const limit = performance.now() + 60000;
        const look = () => {
            const host = document.querySelector('#screen #qt-shadow-container');
            const canvas = host && host.shadowRoot && host.shadowRoot.querySelector('.qt-window canvas');
            if (canvas && canvas.width > 0) {
                const context = canvas.getContext('2d');
                const [r, g, b, a] = context.getImageData(20, 20, 1, 1).data;
                if (a === 255 && r === 0xc0 && g === 0xc0 && b === 0xc0)
                    return resolve(performance.now());
            }
            if (performance.now() > limit)
                return reject(new Error('the window was not painted within 60 s'));
            requestAnimationFrame(look);
        };
        look();
    }));
    times.push(painted);
    if (!needed) {
        needed = await page.evaluate(() => [new URL(location.href).pathname,
            ...performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)]);
        needed = [...new Set(needed.map((p) => p.slice(1) || 'index.html'))];
    }
    await context.close();
}
await browser.close();
server.close();
fs.rmSync(userDataDir, { recursive: true, force: true });

function sizes(names) {
    let raw = 0, gzip = 0, brotli = 0;
    const rows = [];
    for (const name of [...names].sort()) {
        const data = fs.readFileSync(path.join(site, name));
        const g = zlib.gzipSync(data, { level: 9 }).length;
        const b = zlib.brotliCompressSync(data, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                            [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length } }).length;
        raw += data.length;
        gzip += g;
        brotli += b;
        rows.push(`  ${name.padEnd(34)} ${String(data.length).padStart(10)} ${String(g).padStart(10)} ${String(b).padStart(10)}`);
    }
    return { raw, gzip, brotli, rows };
}
const mb = (n) => (n / 1e6).toFixed(2);
const start = sizes(needed.filter((name) => served.has(name)));
const all = sizes(served);
console.log('Web page: the files loaded before the window is painted (bytes: as is, gzip -9, brotli -q 11)');
console.log(start.rows.join('\n'));
console.log(`Web page transfer size to the painted window: ${mb(start.raw)} MB as is, ${mb(start.gzip)} MB gzip, `
            + `${mb(start.brotli)} MB brotli`);
console.log(`Web page first visit in all, with the files the service worker stores for offline use: `
            + `${mb(all.raw)} MB as is, ${mb(all.gzip)} MB gzip, ${mb(all.brotli)} MB brotli`);
times.sort((a, b) => a - b);
console.log(`Web page load, navigation to painted window, 5 cold loads from 127.0.0.1: `
            + `median ${Math.round(times[2])} ms (${times.map(Math.round).join(', ')} ms)`);
