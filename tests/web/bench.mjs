// The page's figures, printed (nothing here passes or fails: the goals are
// printed beside the figures).
//   node bench.mjs SITE          (scripts/bench-web runs it, on Debian 13)
// SITE is the page's folder (build-web/romachika-1.00-web). The browsers are
// driven as the checks drive them (engines.mjs), with the puppeteer-core of
// WEB_TOOLS (tests/web's node_modules); BENCH_TOOLS names bench/web's
// (Lighthouse). scripts/bench-web installs both with scripts/web-tools;
// without Lighthouse its part says so and is left out.
// WEB_BENCH=weight,loads,lighthouse,advance runs only the parts named.
//
//   weight      every file the service worker stores (what the page needs to
//               paint its window and to work offline), as is, gzip -9 and
//               brotli -q 11;
//   loads       navigation to the window painted: 5 cold loads and 5 repeat
//               visits at a phone's speed (Lighthouse's slow 4G, CPU 4x
//               slower, 390 x 844 at ratio 3, touch), and the same unthrottled
//               at a desktop's size;
//   lighthouse  Lighthouse's mobile and desktop presets;
//   advance     press to answer and to advance in the frames the page draws,
//               in Chromium, Firefox ESR and WebKitGTK.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch } from './engines.mjs';
import { brotli, filesOf, gzip, serve } from './server.mjs';
import { measureAdvance, report } from './bench-frames.mjs';

const site = path.resolve(process.argv[2] || '');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const tools = process.env.BENCH_TOOLS || '';
if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`bench-web: no page in ${site} (make web builds it)`);
    process.exit(1);
}
const parts = new Set((process.env.WEB_BENCH || 'weight,loads,lighthouse,advance').split(','));

const kB = (n) => (n / 1000).toFixed(1);
const seconds = (ms) => (ms / 1000).toFixed(2);
const median = (values) => {
    const v = [...values].sort((a, b) => a - b);
    return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};

const server = await serve(site, { compress: true });
const { origin } = server;

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'romachika-bench-'));
let browser;
try {
    browser = await launch('chromium', { tools: process.env.WEB_TOOLS });
} catch (error) {
    console.error(`bench-web: ${error.message}`);
    process.exit(1);
}
const version = await (async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const agent = await page.evaluate(() => navigator.userAgent);
    await context.close();
    return agent;
})();
console.log(`machine: ${os.cpus().length} cores, load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')};`
            + ` ${browser.label}; the page ${site}`);

// ---- Loads

// Lighthouse's slow 4G (its mobile preset): 150 ms round trip, 1.6 Mbit/s
// down, 750 kbit/s up, as DevTools applies them to each request. Throughputs
// in bytes per second, from Lighthouse's kbit/s (1 kbit = 1024 bits).
const SLOW_4G = { offline: false, latency: 150, downloadThroughput: 1.6 * 1024 * 1024 / 8,
                  uploadThroughput: 750 * 1024 / 8 };
const PHONE = {
    name: 'phone (slow 4G, CPU 4x slower, 390 x 844 at ratio 3, touch)',
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    network: SLOW_4G, cpu: 4,
    userAgent: (desktop) => desktop.replace(/\([^)]*\)/, '(Linux; Android 11; moto g power (2022))')
        .replace('HeadlessChrome', 'Chrome').replace(/ Safari\//, ' Mobile Safari/'),
};
const DESKTOP = {
    name: 'desktop (127.0.0.1 unthrottled, 1280 x 800)',
    viewport: { width: 1280, height: 800 }, network: null, cpu: 1, userAgent: null,
};

// Every target a session of the page's own attaches to (its service worker
// among them) is held at its start until it has the page's network
// conditions, so that a worker fetches at the phone's speed from its first
// request. They are that session's children, reached through it (as
// sessions of their own puppeteer would take them over).
async function throttleWorkers(page, conditions) {
    const session = await page.cdpSession();
    let id = 1;
    session.on('Target.attachedToTarget', ({ sessionId }) => {
        const send = (method, params = {}) => session.send('Target.sendMessageToTarget', {
            sessionId, message: JSON.stringify({ id: id++, method, params }),
        });
        (async () => {
            if (conditions) {
                await send('Network.enable');
                await send('Network.emulateNetworkConditions', conditions);
            }
            await send('Runtime.runIfWaitingForDebugger');
        })().catch(() => {});
    });
    await session.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: true, flatten: false });
}

// Notes, in the page, the first animation frame after the program has shown
// its window: performance.now() there is the time from navigation.
function watchPaint() {
    const look = () => {
        if (window.__painted !== undefined || document.body?.dataset.state !== 'running')
            return;
        window.__painted = null;
        requestAnimationFrame(() => { window.__painted = performance.now(); });
    };
    new MutationObserver(look).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
}

const painted = (page) => page.evaluate(() => new Promise((resolve, reject) => {
    const end = performance.now() + 60000;
    const look = () => {
        if (typeof window.__painted === 'number')
            return resolve(window.__painted);
        if (performance.now() > end)
            return reject(new Error(`the window was not painted within 60 s (state ${document.body.dataset.state})`));
        setTimeout(look, 10);
    };
    look();
}));

// A cold load in a new browser context, then, once its service worker
// controls the page, a repeat visit. Returns both times, the files the page
// loaded before painting, and what the server sent for each visit.
async function visit(profile) {
    const context = await browser.newContext();
    const page = await context.newPage();
    try {
        await throttleWorkers(page, profile.network);
        await page.raw.setViewport(profile.viewport);
        if (profile.userAgent)
            await page.raw.setUserAgent(profile.userAgent(version));
        if (profile.network)
            await page.cdp('Network.emulateNetworkConditions', profile.network);
        await page.cdp('Emulation.setCPUThrottlingRate', { rate: profile.cpu });
        await page.raw.evaluateOnNewDocument(watchPaint);
        const first = server.served.length;
        await page.goto(origin);
        const cold = await painted(page);
        const beforePaint = await page.evaluate((t) => performance.getEntriesByType('resource')
            .filter((e) => e.startTime < t).map((e) => new URL(e.name).pathname.slice(1)), cold);
        const navigated = await page.evaluate(() => performance.timeOrigin);
        await page.evaluate(() => navigator.serviceWorker.ready.then(() => new Promise((resolve) => {
            if (navigator.serviceWorker.controller)
                resolve();
            else
                navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true });
        })));
        const firstVisit = server.served.slice(first);
        const toPaint = firstVisit.filter((r) => r.at <= navigated + cold);
        const installed = Math.max(...firstVisit.map((r) => r.at)) - navigated;
        const second = server.served.length;
        await page.goto(origin);
        const repeat = await painted(page);
        const controlled = await page.evaluate(() => Boolean(navigator.serviceWorker.controller));
        return { cold, repeat, controlled, beforePaint: ['index.html', ...beforePaint], toPaint, firstVisit, installed,
                 repeatVisit: server.served.slice(second) };
    } finally {
        await context.close();
    }
}

const sent = (requests) => requests.reduce((n, r) => n + r.bytes, 0);

async function loads(profile) {
    const runs = [];
    for (let i = 0; i < 5; ++i)
        runs.push(await visit(profile));
    const times = (key) => `median ${seconds(median(runs.map((r) => r[key])))} s `
        + `(${runs.map((r) => seconds(r[key])).join(', ')})`;
    console.log(`${profile.name}, navigation to the window painted, 5 runs each in a new browser context:`);
    console.log(`  first visit (nothing cached):               ${times('cold')}`);
    console.log(`  repeat visit (service worker installed):    ${times('repeat')}`
                + (runs.every((r) => r.controlled) ? '' : ' [the worker did not control every repeat visit]'));
    const r = runs[0];
    const count = (requests) => `${requests.length} requests, ${kB(sent(requests))} kB of bodies`;
    console.log(`  the server sent, in the first run: before the window was painted ${count(r.toPaint)} (the service`
                + ` worker, registered once the window shows, fetches beside the page from then on); in the whole first`
                + ` visit, the service worker's install included, ${count(r.firstVisit)} (the last answer`
                + ` ${seconds(r.installed)} s after navigation); for the repeat visit ${count(r.repeatVisit)}`
                + ` (${r.repeatVisit.filter((q) => q.status === 304).length} answered 304)`);
    return runs;
}

// ---- Weight

// The files the service worker keeps, as its list names them (each with its
// size and digest).
function stored() {
    const text = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
    const list = text.match(/const FILES = \[([^\]]*(?:\][^\]]*)*?)\n\]/);
    if (!list)
        throw new Error('sw.js: no FILES list');
    return [...list[1].matchAll(/\['([^']*)', \d+, '[0-9a-f]+'\]/g)].map((m) => m[1]);
}

function weight(beforePaint) {
    const listed = stored();
    // sw.js itself is not in its own list, but the page works offline only
    // with it.
    const names = [...new Set(['sw.js', ...listed])].sort();
    const unlisted = filesOf(site).filter((n) => !names.includes(n));
    const painting = new Set(beforePaint);
    const rows = names.map((name) => {
        const data = fs.readFileSync(path.join(site, name));
        return { name, raw: data.length, gzip: gzip(data).length, brotli: brotli(data).length,
                 paint: painting.has(name) };
    });
    const total = (list) => ['raw', 'gzip', 'brotli'].map((k) => list.reduce((n, r) => n + r[k], 0));
    const line = (name, [raw, g, b], note = '') =>
        `  ${name.padEnd(36)} ${String(raw).padStart(8)} ${String(g).padStart(8)} ${String(b).padStart(8)}  ${note}`;
    console.log('Weight: the files the service worker stores (its list, and sw.js itself);'
                + ' bytes as is, gzip -9, brotli -q 11');
    console.log(line('file', ['as is', 'gzip', 'brotli'].map((s) => s.padStart(8)), 'use'));
    for (const r of rows)
        console.log(line(r.name, [r.raw, r.gzip, r.brotli], r.paint ? 'to paint' : 'stored only'));
    const all = total(rows);
    const toPaint = total(rows.filter((r) => r.paint));
    const program = total(rows.filter((r) => /(^|\/)romachika\.(wasm|js)$/.test(r.name)));
    console.log(line('all, the first visit', all, `goal: at most 200 kB brotli: ${all[2] <= 200000 ? 'met' : 'missed'}`));
    console.log(line('of which to paint the window', toPaint));
    console.log(line('program: romachika.wasm + .js', program,
                     `goal: at most 60 kB brotli: ${program[2] <= 60000 ? 'met' : 'missed'}`));
    if (unlisted.length)
        console.log(`  in the folder but not stored by the worker: ${unlisted.join(', ')}`);
}

// ---- Lighthouse

function lighthouse(preset) {
    const cli = path.join(tools, 'lighthouse', 'cli', 'index.js');
    const out = path.join(userDataDir, `lighthouse-${preset}.json`);
    const flags = ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
                   '--disable-component-update', '--disable-sync', '--no-first-run'];
    const args = [cli, origin, '--quiet', '--output=json', `--output-path=${out}`,
                  '--only-categories=performance,accessibility,best-practices,seo', `--chrome-flags=${flags.join(' ')}`];
    if (preset === 'desktop')
        args.push('--preset=desktop');
    return new Promise((resolve, reject) => {
        let said = '';
        const child = spawn(process.execPath, args, { env: { ...process.env, CHROME_PATH: chromium },
                                                      stdio: ['ignore', 'pipe', 'pipe'] });
        child.stdout.on('data', (d) => { said += d; });
        child.stderr.on('data', (d) => { said += d; });
        child.on('exit', (code) => {
            if (code !== 0 || !fs.existsSync(out))
                return reject(new Error(`lighthouse (${preset}) ended with ${code}: ${said.trim().slice(-2000)}`));
            resolve(JSON.parse(fs.readFileSync(out, 'utf8')));
        });
    });
}

// An audit's details, as lines: the elements (selector and markup), URLs
// and values it names.
function details(audit) {
    const items = audit.details?.items || [];
    const lines = [];
    const value = (v) => {
        if (v === null || v === undefined)
            return '';
        if (typeof v !== 'object')
            return String(v);
        if (v.type === 'node')
            return `${v.selector || ''} ${v.snippet || ''}${v.explanation ? ` -- ${v.explanation.replace(/\s+/g, ' ')}` : ''}`;
        if (v.type === 'source-location')
            return `${v.url}:${v.line + 1}:${v.column + 1}`;
        if (v.type === 'url' || v.type === 'code' || v.type === 'text')
            return String(v.value);
        return JSON.stringify(v).slice(0, 300);
    };
    for (const item of items.slice(0, 10)) {
        const fields = Object.entries(item).filter(([k]) => k !== 'subItems')
            .map(([k, v]) => `${k}: ${value(v)}`).filter((s) => !s.endsWith(': '));
        lines.push(fields.join('; '));
        for (const sub of (item.subItems?.items || []).slice(0, 5))
            lines.push('  ' + Object.entries(sub).map(([k, v]) => `${k}: ${value(v)}`).join('; '));
    }
    if (items.length > 10)
        lines.push(`(${items.length - 10} more)`);
    return lines;
}

function printLighthouse(preset, lhr, goals) {
    const score = (id) => Math.round(lhr.categories[id].score * 100);
    console.log(`Lighthouse ${lhr.lighthouseVersion}, ${preset} preset (${lhr.configSettings.throttlingMethod}`
                + ` throttling, ${lhr.configSettings.formFactor}), ${lhr.environment.hostUserAgent.match(/Chrome\/[\d.]+/)[0]}:`);
    console.log('  ' + ['performance', 'accessibility', 'best-practices', 'seo']
        .map((id) => `${id} ${score(id)} (goal ${goals[id]})`).join(', '));
    const metric = (id, name) => `${name} ${lhr.audits[id].displayValue}`;
    console.log('  ' + [metric('first-contentful-paint', 'FCP'), metric('largest-contentful-paint', 'LCP'),
                        metric('total-blocking-time', 'TBT'), metric('cumulative-layout-shift', 'CLS'),
                        metric('speed-index', 'SI')].join(', '));
    for (const category of ['performance', 'accessibility', 'best-practices', 'seo']) {
        for (const ref of lhr.categories[category].auditRefs) {
            const audit = lhr.audits[ref.id];
            // In performance, the metrics are printed above; what else
            // scores below 1 there is printed too, for the figures.
            if (audit.score === null || audit.score >= 1 || (category === 'performance' && ref.group === 'metrics'))
                continue;
            console.log(`  ${category}: ${ref.id} (score ${audit.score}${ref.weight ? `, weight ${ref.weight}` : ''}):`
                        + ` ${audit.title}${audit.displayValue ? ` -- ${audit.displayValue}` : ''}`);
            for (const line of details(audit))
                console.log(`      ${line}`);
        }
    }
    const warnings = lhr.runWarnings || [];
    for (const w of warnings)
        console.log(`  run warning: ${w}`);
}

// ---- Advance, in each engine

// The drill started in a new context of `engine`, and the advance measured
// with the engine's own pointer.
async function advanceIn(engine) {
    const context = await engine.newContext();
    const page = await context.newPage();
    try {
        await page.setViewport({ width: 1280, height: 800 });
        await page.goto(origin);
        await page.evaluate(() => new Promise((resolve) => {
            const look = () => (document.body.dataset.state === 'running' ? resolve() : setTimeout(look, 10));
            look();
        }));
        await page.click('#Form1 [data-name="Command1"]');
        await page.evaluate(() => new Promise((resolve) => {
            const look = () => (document.querySelector('#Form1 [data-name="Text1"]').value !== ''
                ? resolve() : setTimeout(look, 10));
            look();
        }));
        return await measureAdvance({
            evaluate: (fn, ...args) => page.evaluate(fn, ...args),
            move: (x, y) => page.mouse.move(x, y),
            async press() {
                await page.mouse.down();
                await page.mouse.up();
            },
        });
    } finally {
        await context.close();
    }
}

// ---- The run

const started = Date.now();
let beforePaint = null;
try {
    if (parts.has('loads') || parts.has('weight')) {
        console.log();
        const phone = await loads(PHONE);
        beforePaint = phone[0].beforePaint;
        console.log(`  goal for the phone's first visit: at most 2.5 s: `
                    + `${median(phone.map((r) => r.cold)) <= 2500 ? 'met' : 'missed'}`);
        if (parts.has('loads'))
            await loads(DESKTOP);
    }
    if (parts.has('weight')) {
        console.log();
        weight(beforePaint);
    }
    if (parts.has('lighthouse')) {
        console.log();
        if (!tools) {
            console.log('Lighthouse: left out (BENCH_TOOLS is not set; scripts/bench-web installs it)');
        } else {
            for (const [preset, goals] of [
                ['mobile', { performance: '>= 95', accessibility: '100', 'best-practices': '100', seo: '>= 90' }],
                ['desktop', { performance: '>= 98', accessibility: '100', 'best-practices': '100', seo: '>= 90' }]]) {
                printLighthouse(preset, await lighthouse(preset), goals);
            }
        }
    }
    if (parts.has('advance')) {
        console.log();
        console.log('Advance: each press\'s answer in the next frame; the advance drawn 100 to 117 ms after the press,'
                    + ' never earlier than 100 ms. Times from the click event\'s timeStamp to performance.now() at the'
                    + ' start of the resize observation that reads the new state in the first frame that draws it.');
        console.log(report(`${browser.label}, Input.dispatchMouseEvent`, await advanceIn(browser)));
        for (const [name, input] of [['firefox', 'WebDriver BiDi input actions'], ['webkit', 'WebDriver actions']]) {
            let engine = null;
            try {
                engine = await launch(name, { tools: process.env.WEB_TOOLS });
                const summary = await advanceIn(engine);
                console.log(report(`${engine.label}, ${input}`, summary));
            } catch (error) {
                console.log(`${name}: not measured: ${error.message}`);
            } finally {
                await engine?.close();
            }
        }
    }
} finally {
    await browser.close();
    server.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
}
console.log();
console.log(`bench-web: ${seconds(Date.now() - started)} s`);
