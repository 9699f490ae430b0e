// The page in headless Chromium, driven from outside with real input events
// (the Chrome DevTools Protocol, through cdp.mjs), read from screenshots.
//   node run.mjs SITE        (SITE: the page's folder)
// Prints one line per check and "N passed, N failed"; exits non-zero when a
// check failed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch } from './cdp.mjs';
import { serve } from './server.mjs';
import { decodePng, hex, inkBox, near, nearestDigit, pixel, shape } from './pixels.mjs';

const site = path.resolve(process.argv[2] || '');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`test-web: no page in ${site} (make web builds it)`);
    process.exit(1);
}
if (!fs.existsSync(chromium)) {
    console.error(`test-web: ${chromium} is missing (Debian package chromium)`);
    process.exit(1);
}

// ---- The window as described: places in pixels of the window's client
// area (twips / 15), colours as RGB.
const FRAME_AT = { x: 221, y: 114 };          // the outer frame, on the screen
const CLIENT = { width: 491, height: 565 };
const CAPTION = 'quelbrinギャラリー　ロマチカ';
const box = (x, y, width, height) => ({ x, y, width, height });
const BOX = {
    Label2: box(96, 8, 289, 41),
    Text4: box(48, 72, 65, 65),
    Text1: box(128, 64, 81, 74),
    Text2: box(224, 64, 81, 74),
    Text5: box(320, 72, 65, 65),
    Text3: box(184, 152, 57, 58),
    Text7: box(96, 152, 57, 57),
    Text9: box(16, 280, 145, 41),
    Text11: box(16, 328, 145, 41),
    Text10: box(16, 376, 145, 41),
    Label3: box(168, 240, 185, 185),
    Label4: box(272, 384, 41, 41),
    Command1: box(368, 320, 89, 41),
    Command2: box(368, 384, 89, 41),
};
const KEY = {
    7: box(176, 240, 41, 41), 8: box(224, 240, 41, 41), 9: box(272, 240, 41, 41),
    4: box(176, 288, 41, 41), 5: box(224, 288, 41, 41), 6: box(272, 288, 41, 41),
    1: box(176, 336, 41, 41), 2: box(224, 336, 41, 41), 3: box(272, 336, 41, 41),
    0: box(176, 384, 89, 41),
};
const RGB = {
    form: [0xc0, 0xc0, 0xc0],
    title: [0xff, 0xe0, 0xc0],
    grey: [0x80, 0x80, 0x80],
    white: [0xff, 0xff, 0xff],
    key: [0xc0, 0xff, 0xc0],
    rating: [0xe0, 0xe0, 0xe0],
    lightYellow: [0xff, 0xff, 0x80],
    magenta: [0xff, 0x00, 0xff],
};
const RUN_MS = 60000;
const ADVANCE_MS = 100;

// ---- The page, from a server of the test's own.
const server = await serve(site);
const { origin, missing } = server;

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'romachika-chromium-'));
const browser = await launch({
    executable: chromium,
    userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--window-size=1280,800'],
});

// ---- Checks
let passed = 0, failed = 0;
// WEB_CHECKS=REGEX runs only the checks whose names match (the others count
// as neither passed nor failed).
const only = process.env.WEB_CHECKS ? new RegExp(process.env.WEB_CHECKS) : null;
async function check(name, body) {
    if (only && !only.test(name))
        return;
    const started = Date.now();
    try {
        await body();
        ++passed;
        console.log(`PASS ${name} (${Date.now() - started} ms)`);
    } catch (error) {
        ++failed;
        console.log(`FAIL ${name}: ${error && error.stack || error}`);
    }
}
function expect(condition, message) {
    if (!condition)
        throw new Error(message);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, probe, timeout = 30000, interval = 50) {
    const end = Date.now() + timeout;
    for (;;) {
        const value = await probe();
        if (value)
            return value;
        if (Date.now() > end)
            throw new Error(`timed out waiting for ${what}`);
        await sleep(interval);
    }
}

// Where the window is: its frame and its client area, in CSS pixels of the
// page, and the caption it shows.
async function windowGeometry(page) {
    return page.evaluate(() => {
        const host = document.querySelector('#screen #qt-shadow-container');
        const root = host && host.shadowRoot;
        const win = root && root.querySelector('.qt-window');
        if (!win || getComputedStyle(win).display === 'none')
            return null;
        const canvas = win.querySelector('canvas');
        const rect = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
        const caption = win.querySelector('.title-bar .window-name');
        const close = win.querySelector('.title-bar > :last-child');
        return {
            screen: rect(document.getElementById('screen')),
            frame: rect(win),
            client: rect(canvas),
            caption: caption ? caption.textContent : null,
            close: close ? rect(close) : null,
            cursor: getComputedStyle(canvas).cursor,
        };
    });
}

async function openPage(page, url = origin) {
    await page.goto(url);
    await until('the window', async () => (await page.evaluate(() => document.body.dataset.state)) === 'running'
        && windowGeometry(page), 60000);
    return windowGeometry(page);
}

// A screenshot of the page (of the window's client area where `clip` is
// given: quicker), with the time it was asked for and the time it came back.
// ox, oy: where its first pixel is on the page; scale: image pixels per CSS
// pixel.
async function grab(page, clip = null, scale = 1) {
    const asked = Date.now();
    const png = await page.screenshot(clip ? { clip } : {});
    return { image: decodePng(Buffer.from(png)), asked, received: Date.now(),
             ox: clip ? clip.x : 0, oy: clip ? clip.y : 0, scale };
}
const grabWindow = (page) => grab(page, { x: geometry.client.x, y: geometry.client.y,
                                          width: geometry.client.width, height: geometry.client.height });
// Only the strip's two boxes and the answer box: quicker still.
const grabStrip = (page) => grab(page, { x: geometry.client.x + 128, y: geometry.client.y + 64,
                                         width: 177, height: 146 });

// A box of the client area as a box of the screenshot.
function inShot(shot, g, b) {
    return { x: (g.client.x + b.x - shot.ox) * shot.scale, y: (g.client.y + b.y - shot.oy) * shot.scale,
             width: b.width * shot.scale, height: b.height * shot.scale };
}
function colourAt(shot, g, b, dx = 4, dy = 4) {
    return pixel(shot.image, (g.client.x + b.x + dx - shot.ox) * shot.scale, (g.client.y + b.y + dy - shot.oy) * shot.scale);
}
// Text in a box: dark pixels, or on a background given, pixels far from it.
function ink(shot, g, b, background = null) {
    return inkBox(shot.image, inShot(shot, g, b), 110, background);
}
// A character in a box, not just the text cursor of a focused box (a line
// a pixel or two wide).
function glyph(shot, g, b) {
    const box = ink(shot, g, b);
    return box && box.width >= 6 * shot.scale ? box : null;
}
// The inside of a text box, clear of its frame.
function inside(b, margin = 4) {
    return box(b.x + margin, b.y + margin, b.width - 2 * margin, b.height - 2 * margin);
}

// A real click: the pointer moves there, presses and releases. Returns the
// time just before the release, which is when the program acts on it.
// A second click on the same place within the double-click time would be a
// double click, which the keys take as no press: such a click waits first.
const DOUBLE_CLICK_MS = 1000;
let lastClick = { box: null, at: 0 };
async function click(page, geometry, b) {
    const wait = lastClick.box === b ? lastClick.at + DOUBLE_CLICK_MS - Date.now() : 0;
    if (wait > 0)
        await sleep(wait);
    lastClick = { box: b, at: Date.now() };
    const x = geometry.client.x + b.x + b.width / 2, y = geometry.client.y + b.y + b.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    const at = Date.now();
    await page.mouse.up();
    return at;
}

// Digit shapes drawn by the browser from the page's own face at the size
// of the strip's boxes (48 pt = 64 px), to read the digits on the screen.
async function digitTemplates() {
    const page = await browser.newPage();
    await page.goto(origin + 'about.html');
    const shots = {};
    await page.setViewport({ width: 200, height: 120 });
    for (let d = 0; d <= 9; ++d) {
        await page.evaluate(async (digit) => {
            const face = new FontFace('Digits', 'url(romachika-gothic.ttf)');
            await face.load();
            document.fonts.add(face);
            document.body.innerHTML = `<div style="font: 64px Digits; position: fixed; left: 20px; top: 10px; color: #000;
                background: #fff; line-height: 1">${digit}</div>`;
            document.body.style.background = '#fff';
        }, d);
        const png = await page.screenshot();
        const image = decodePng(Buffer.from(png));
        shots[d] = shape(image, box(0, 0, image.width, image.height));
    }
    await page.close();
    return shots;
}
let templates = null;
function readDigit(shot, geometry, b) {
    const s = shape(shot.image, inShot(shot, geometry, inside(b)));
    return s ? nearestDigit(templates, s) : null;
}

// Screenshots kept for a person to look at, beside the page's folder.
const shots = path.join(path.dirname(site), 'screenshots');
fs.mkdirSync(shots, { recursive: true });
async function keep(page, name) {
    await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

// ---- The checks themselves

const desktop = await browser.newPage();
await desktop.setViewport({ width: 1280, height: 800 });
let geometry = null;

await check('desktop: the window opens framed at its place, with its caption and its pointer', async () => {
    geometry = await openPage(desktop);
    // The pointer over the form's own surface.
    await desktop.mouse.move(geometry.client.x + 20, geometry.client.y + 20);
    geometry = await windowGeometry(desktop);
    const at = { x: geometry.frame.x - geometry.screen.x, y: geometry.frame.y - geometry.screen.y };
    expect(Math.abs(at.x - FRAME_AT.x) <= 1 && Math.abs(at.y - FRAME_AT.y) <= 1,
           `frame at ${at.x},${at.y}; expected ${FRAME_AT.x},${FRAME_AT.y}`);
    expect(Math.round(geometry.client.width) === CLIENT.width && Math.round(geometry.client.height) === CLIENT.height,
           `client area ${geometry.client.width}x${geometry.client.height}`);
    expect(geometry.client.y > geometry.frame.y + 10, 'no title bar above the client area');
    expect(geometry.caption === CAPTION, `caption "${geometry.caption}"`);
    // The caption's icon is the program's, whose stopwatch is the only orange
    // in it (Qt's own logo there would be green and white only).
    const orange = await desktop.evaluate(() => {
        const root = document.querySelector('#screen #qt-shadow-container').shadowRoot;
        const img = root.querySelector('.qt-window .title-bar .image-button img');
        if (!img || !img.naturalWidth)
            return -1;
        const canvas = document.createElement('canvas');
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        const context = canvas.getContext('2d');
        context.drawImage(img, 0, 0);
        const d = context.getImageData(0, 0, canvas.width, canvas.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4)
            n += d[i] > 200 && d[i + 1] > 90 && d[i + 1] < 170 && d[i + 2] < 90 && d[i + 3] >= 96 ? 1 : 0;
        return n;
    });
    expect(orange >= 2, orange < 0 ? 'no icon in the caption' : `the caption's icon has ${orange} orange pixels: not the program's`);
    expect(/url\(/.test(geometry.cursor), `pointer over the surface: ${geometry.cursor}`);
    expect(await desktop.title() === 'ロマチカ', `page title ${await desktop.title()}`);
    await keep(desktop, 'desktop-1-opening');
});

await check('desktop: colours at their places', async () => {
    const shot = await grab(desktop);
    const rows = [
        ['form', box(20, 20, 1, 1), RGB.form],
        ['Label2 (title)', BOX.Label2, RGB.title],
        ['Text4', inside(BOX.Text4), RGB.grey],
        ['Text5', inside(BOX.Text5), RGB.grey],
        ['Text1', inside(BOX.Text1), RGB.white],
        ['Text9', inside(BOX.Text9), RGB.white],
        ['key 7', KEY[7], RGB.key],
        ['key 0', KEY[0], RGB.key],
        ['Label4', BOX.Label4, RGB.key],
    ];
    const wrong = rows.filter(([, b, rgb]) => !near(colourAt(shot, geometry, b, 2, 2), rgb))
        .map(([name, b, rgb]) => `${name}: ${hex(colourAt(shot, geometry, b, 2, 2))}, expected ${hex(rgb)}`);
    expect(wrong.length === 0, wrong.join('; '));
    expect(ink(shot, geometry, inside(BOX.Label2), RGB.title), 'no title text in Label2');
    expect(ink(shot, geometry, inside(BOX.Command1)), 'no caption on Start');
});

await check('desktop: the focus is in Text1 when the window opens: typing goes there', async () => {
    await desktop.keyboard.type('1');
    const shot = await until('the typed digit', async () => {
        const s = await grabWindow(desktop);
        return glyph(s, geometry, inside(BOX.Text1)) || glyph(s, geometry, inside(BOX.Text3)) ? s : null;
    }, 5000, 50);
    const inText1 = Boolean(glyph(shot, geometry, inside(BOX.Text1)));
    const inText3 = Boolean(glyph(shot, geometry, inside(BOX.Text3)));
    await desktop.keyboard.press('Backspace');
    expect(inText1 && !inText3, `typed into ${inText1 ? 'Text1' : ''}${inText3 ? ' Text3' : ''}`);
    await until('Text1 empty again', async () => !glyph(await grabWindow(desktop), geometry, inside(BOX.Text1)), 5000, 50);
});

await check("the page's face draws the ten digits the strip shows", async () => {
    templates = await digitTemplates();
    const shapes = Object.values(templates).map((t) => JSON.stringify(t));
    expect(shapes.every(Boolean) && new Set(shapes).size === 10, 'the digits do not differ in the face');
});

let startedAt = 0;
let presses = 0, errors = 0;
await check('desktop: Start shows digits; a press shows the answer and moves the strip along after 100 ms, never early', async () => {
    const before = await grab(desktop);
    expect(!glyph(before, geometry, inside(BOX.Text1)), 'Text1 not empty before Start');
    startedAt = await click(desktop, geometry, BOX.Command1);
    const shot = await until('digits', async () => {
        const s = await grabWindow(desktop);
        return glyph(s, geometry, inside(BOX.Text1)) && glyph(s, geometry, inside(BOX.Text2)) ? s : null;
    }, 5000, 20);
    expect(!near(colourAt(shot, geometry, BOX.Label2, 2, 2), RGB.title), 'the title still shows during the run');
    let a = readDigit(shot, geometry, BOX.Text1), b = readDigit(shot, geometry, BOX.Text2);
    let timed = 0;
    // Three presses, each right: the answer shows at once, the strip stays
    // for 100 ms and then moves along (Text2's digit into Text1).
    for (let round = 0; round < 3; ++round) {
        const answer = (a + b) % 10;
        const pressed = await click(desktop, geometry, KEY[answer]);
        ++presses;
        let early = null, moved = null;
        while (!moved) {
            const s = await grabStrip(desktop);
            const strip = readDigit(s, geometry, BOX.Text1);
            const answerInk = ink(s, geometry, inside(BOX.Text3));
            // The advance clears the answer and moves the strip in one
            // handler, but the page may show the two repaints in separate
            // frames. Any sign of it before 100 ms is early; it is complete
            // once Text1 has its new digit (at once where both are alike).
            const begun = !answerInk && strip !== null;
            if (begun && s.received < pressed + ADVANCE_MS)
                early = s.received - pressed;
            if (answerInk && s.received < pressed + ADVANCE_MS && s.asked > pressed) {
                expect(readDigit(s, geometry, BOX.Text3) === answer, 'the answer box does not show the pressed key');
                expect(strip === a, `the strip moved before ${ADVANCE_MS} ms`);
                ++timed;
            }
            if (begun && (strip !== a || a === b)) {
                moved = s;
                expect(strip === b, `after the advance Text1 shows ${strip}, expected ${b}`);
            }
            if (Date.now() > pressed + 5000)
                throw new Error('the strip did not move along');
        }
        expect(early === null, `the strip moved ${early} ms after the press`);
        // Text2 may be repainted a frame after Text1: its new digit is read
        // once two grabs 40 ms apart agree.
        a = b;
        b = (await until('the strip settled', async () => {
            const first = readDigit(await grabStrip(desktop), geometry, BOX.Text2);
            await sleep(40);
            const second = readDigit(await grabStrip(desktop), geometry, BOX.Text2);
            return first !== null && first === second ? { digit: first } : null;
        }, 2000, 0)).digit;
    }
    await keep(desktop, 'desktop-2-running');
    if (timed === 0)
        console.log('  (no screenshot fell inside the first 100 ms after a press on this machine: the "not before" half was not observed)');
});

await check('desktop: a whole one-minute run ends at 60 s, never early, with the results of 35 right and 2 wrong', async () => {
    expect(startedAt > 0, 'no run started');
    let shot = await grab(desktop);
    let a = readDigit(shot, geometry, BOX.Text1), b = readDigit(shot, geometry, BOX.Text2);
    while (presses < 37) {
        const wrong = presses === 10 || presses === 20;
        const answer = wrong ? (a + b + 1) % 10 : (a + b) % 10;
        const pressed = await click(desktop, geometry, KEY[answer]);
        ++presses;
        if (wrong)
            ++errors;
        shot = await until('the strip to move along', async () => {
            const s = await grabWindow(desktop);
            return !ink(s, geometry, inside(BOX.Text3)) && s.received > pressed + ADVANCE_MS ? s : null;
        }, 5000, 10);
        a = readDigit(shot, geometry, BOX.Text1);
        b = readDigit(shot, geometry, BOX.Text2);
        expect(Date.now() < startedAt + RUN_MS - 5000, 'the presses took too long on this machine');
    }
    // The end: the title comes back, the keys go, the results show.
    const ended = await until('the end of the run', async () => {
        const s = await grab(desktop);
        const over = near(colourAt(s, geometry, BOX.Label2, 2, 2), RGB.title);
        if (over && s.received < startedAt + RUN_MS)
            throw new Error(`the run ended ${s.received - startedAt} ms after Start`);
        return over ? s : null;
    }, RUN_MS + 10000, 100);
    expect(ended.asked < startedAt + RUN_MS + 3000, `the end showed only ${ended.asked - startedAt} ms after Start`);
    const rows = [
        ['Text9 (rank B: 35 right)', inside(BOX.Text9), RGB.lightYellow],
        ['Text10 (2 errors)', inside(BOX.Text10), RGB.lightYellow],
        ['Text11', inside(BOX.Text11), RGB.white],
        // Shown over the keys, which are gone.
        ['Label3 (rating)', box(BOX.Label3.x + 2, BOX.Label3.y + BOX.Label3.height - 5, 2, 2), RGB.rating],
    ];
    await keep(desktop, 'desktop-3-after-a-run');
    const wrong = rows.filter(([, b2, rgb]) => !near(colourAt(ended, geometry, b2, 1, 1), rgb))
        .map(([name, b2, rgb]) => `${name}: ${hex(colourAt(ended, geometry, b2, 1, 1))}, expected ${hex(rgb)}`);
    expect(wrong.length === 0, wrong.join('; '));
    for (const name of ['Text9', 'Text10', 'Text11', 'Label3'])
        expect(ink(ended, geometry, inside(BOX[name])), `${name} shows no text`);
});

await check('desktop: the service worker makes the page installable and keeps it working offline', async () => {
    const active = await desktop.evaluate(() => Promise.race([
        navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null),
        new Promise((resolve) => setTimeout(() => resolve(false), 20000))]));
    expect(active, 'no service worker controls the page');
    const { installabilityErrors } = await desktop.send('Page.getInstallabilityErrors');
    expect(installabilityErrors.length === 0, `not installable: ${JSON.stringify(installabilityErrors)}`);
    await desktop.setOfflineMode(true);
    try {
        geometry = await openPage(desktop);
        expect(geometry.caption === CAPTION, 'offline: no window');
    } finally {
        await desktop.setOfflineMode(false);
    }
});

await check('desktop: Quit ends the program; the page says so and starts it again', async () => {
    geometry = await openPage(desktop);
    await click(desktop, geometry, BOX.Command2);
    await until('the end message', async () => (await desktop.evaluate(() => document.body.dataset.state)) === 'ended', 5000);
    const text = await desktop.evaluate(() => document.getElementById('message').textContent);
    expect(text.includes('ロマチカは終了しました'), `message: ${text}`);
    expect(!(await windowGeometry(desktop)), 'the window is still there');
    await desktop.click('#again');
    // The page reloads: the new document may not have its body yet.
    await until('the window again', async () => (await desktop.evaluate(() => document.body?.dataset.state)) === 'running'
        && windowGeometry(desktop), 60000);
});

await check("desktop: the window's close button ends the program as Quit does", async () => {
    geometry = await until('the window', () => windowGeometry(desktop));
    expect(geometry.close, 'no close button in the title bar');
    const { x, y, width, height } = geometry.close;
    await desktop.mouse.click(x + width / 2, y + height / 2);
    await until('the end message', async () => (await desktop.evaluate(() => document.body.dataset.state)) === 'ended', 5000);
});

await check('where it cannot run, the page says why in Japanese', async () => {
    const page = await browser.newPage();
    try {
        const cases = [
            ['a file missing on the server', origin, 'romachika.wasm', 'romachika.wasm'],
            ['the face missing on the server', origin, 'romachika-gothic.ttf', 'romachika-gothic.ttf'],
            ['opened from a file', 'file://' + path.join(site, 'index.html'), null, 'ファイルを直接開いても'],
        ];
        for (const [name, url, leftOut, words] of cases) {
            if (leftOut)
                missing.add(leftOut);
            try {
                await page.goto(url);
                const text = await until(name, async () => {
                    const t = await page.evaluate(() => document.body.dataset.state === 'message'
                        && document.getElementById('message').textContent);
                    return t || null;
                }, 20000);
                expect(text.includes(words), `${name}: "${text}"`);
            } finally {
                missing.delete(leftOut);
            }
        }
        await page.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; });
        await page.goto(origin);
        const text = await page.evaluate(() => document.getElementById('message').textContent);
        expect(text.includes('WebAssemblyに対応していない'), `without WebAssembly: "${text}"`);
    } finally {
        await page.close();
    }
});

await check('phone (390 x 844, touch): the whole window is in view and a tap on a key is a click', async () => {
    const context = await browser.createBrowserContext();
    const phone = await context.newPage();
    try {
        await phone.emulate({
            userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Mobile Safari/537.36',
            viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
        });
        await openPage(phone);
        // Settled: the page has scaled itself to hold the window.
        let g = null;
        await until('the window in view', async () => {
            g = await windowGeometry(phone);
            const v = await phone.evaluate(() => ({ width: visualViewport.width, height: visualViewport.height,
                left: visualViewport.pageLeft, top: visualViewport.pageTop, scroll: document.scrollingElement.scrollWidth,
                inner: innerWidth }));
            return g.frame.x >= v.left && g.frame.y >= v.top && g.frame.x + g.frame.width <= v.left + v.width + 0.5
                && g.frame.y + g.frame.height <= v.top + v.height + 0.5 && v.scroll <= v.inner;
        }, 10000, 200);
        await keep(phone, 'phone-1-opening');
        const scale = await phone.evaluate(() => visualViewport.scale * devicePixelRatio);
        // Drawn to the window's scale: the colours at their places, corners
        // included.
        const opening = await grab(phone, null, scale);
        const rows = [
            ['form', box(20, 20, 1, 1), RGB.form],
            ['form, bottom right', box(CLIENT.width - 6, CLIENT.height - 6, 1, 1), RGB.form],
            ['Label2 (title)', BOX.Label2, RGB.title],
            ['Text4', inside(BOX.Text4), RGB.grey],
            ['key 7', KEY[7], RGB.key],
            ['key 0, right end', box(KEY[0].x + KEY[0].width - 8, KEY[0].y, 1, 1), RGB.key],
            ['Label4', BOX.Label4, RGB.key],
        ];
        const wrong = rows.filter(([, b, rgb]) => !near(colourAt(opening, g, b, 2, 2), rgb, 6))
            .map(([name, b, rgb]) => `${name}: ${hex(colourAt(opening, g, b, 2, 2))}, expected ${hex(rgb)}`);
        expect(wrong.length === 0, wrong.join('; '));
        const tap = async (b) => phone.touchscreen.tap(g.client.x + b.x + b.width / 2, g.client.y + b.y + b.height / 2);
        await tap(BOX.Command1);
        const shot = await until('digits after a tap on Start', async () => {
            const s = await grab(phone, null, scale);
            return glyph(s, g, inside(BOX.Text1)) ? s : null;
        }, 5000, 50);
        expect(!near(colourAt(shot, g, BOX.Label2, 4, 4), RGB.title), 'the title still shows after Start');
        await tap(KEY[5]);
        await until('the answer after a tap on a key', async () => {
            const s = await grab(phone, null, scale);
            return ink(s, g, inside(BOX.Text7), RGB.grey);
        }, 5000, 50).catch(async () => {
            await keep(phone, 'phone-failed-tap');
            const now = await windowGeometry(phone);
            throw new Error(`a tap on a key did not answer (no digit moved into Text7); window ${JSON.stringify(now.frame)} was ${JSON.stringify(g.frame)}`);
        });
        await keep(phone, 'phone-2-running');
        await until('the end of the run', async () => {
            const s = await grab(phone, null, scale);
            return near(colourAt(s, g, BOX.Label2, 4, 4), RGB.title);
        }, RUN_MS + 10000, 500);
        await keep(phone, 'phone-3-after-a-run');
    } finally {
        await context.close();
    }
});

await browser.close();
server.close();
fs.rmSync(userDataDir, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
