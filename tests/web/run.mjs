// The page's checks in one browser engine (engines.mjs: chromium, firefox or
// webkit), driven from outside with real input events, read from
// screenshots, from the page's own elements and, in Chromium, from the
// browser's accessibility tree.
//   node run.mjs ENGINE SITE [SITE_B]
// SITE: the page's folder; SITE_B: the same page built with another version
// string, a second release for the checks of updates (releases.mjs).
// WEB_TOOLS: the node_modules folder with puppeteer-core (scripts/web-tools).
// Prints one line per check (PASS, FAIL, or SKIP with the reason the engine
// cannot run it) and "ENGINE: N passed, N failed, N skipped"; exits non-zero
// when a check failed.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { check, counts, expect, expectSame, inEngine, messageLines, releasePath, selected, sleep, state, until } from './checks.mjs';
import { launch } from './engines.mjs';
import { phoneChecks } from './phone.mjs';
import { releaseChecks } from './releases.mjs';
import { serve } from './server.mjs';
import { crop, decodePng, hex, inkBox, near, nearestDigit, pixel, shape } from './pixels.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const engineName = process.argv[2] || '';
const site = path.resolve(process.argv[3] || '');
const siteB = process.argv[4] ? path.resolve(process.argv[4]) : null;
if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`test-web: no page in ${site} (make web builds it)`);
    process.exit(1);
}

// ---- The window as described: places in pixels of the window's client
// area (twips / 15), colours as RGB, texts as the user reads them.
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
    Text6: box(400, 72, 65, 65),
    Text8: box(8, 152, 57, 57),
    Text7: box(96, 152, 57, 57),
    Text3: box(184, 152, 57, 58),
    Text9: box(16, 280, 145, 41),
    Text11: box(16, 328, 145, 41),
    Text10: box(16, 376, 145, 41),
    Label3: box(168, 240, 185, 185),
    Label4: box(272, 384, 41, 41),
    Command1: box(368, 320, 89, 41),
    Command2: box(368, 384, 89, 41),
    Label5: box(8, 488, 481, 73),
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
const RANK_B = 'Ｂランクです。だんだん鉄道が近づいてきました。紙の上では1.3～1.5倍は出来るでしょう。紙と鉛筆での練習も忘れずに！紙で６０回くらいなら何とかなるかも？';
// What a screen reader calls each text box, in the order Tab visits them.
const BOX_NAMES = ['足す数 1つ目', '答え', '前の数字', '次の数字', '足す数 2つ目', 'その次の数字', '前回の答え',
                   '前々回の答え', '計算回数', 'エラー回数', '正解回数'];
// The order Tab visits the window's elements in: the keys, which are
// buttons in the page, follow Start.
const TAB_ORDER = ['Text1', 'Text3', 'Command1', 'Label1(7)', 'Label1(8)', 'Label1(9)', 'Label1(4)', 'Label1(5)',
                   'Label1(6)', 'Label1(1)', 'Label1(2)', 'Label1(3)', 'Label1(0)', 'Text4', 'Text5', 'Text2', 'Text6',
                   'Text7', 'Text8', 'Text9', 'Text10', 'Text11', 'Command2'];
const RUN_MS = 60000;
const ADVANCE_MS = 100;
const DOUBLE_CLICK_MS = 500;

// ---- The page, from a server of the test's own.
const server = await serve(site);
const { origin, missing, broken } = server;

let engine;
try {
    engine = await launch(engineName, { tools: process.env.WEB_TOOLS });
} catch (error) {
    console.error(`test-web: ${engineName}: ${error.message}`);
    process.exit(1);
}
inEngine(engine);
console.log(`${engine.name}: ${engine.label}`);

// Where the window is: its frame and its client area, in CSS pixels of the
// page, its scale, and the caption it shows.
async function windowGeometry(page) {
    return page.evaluate(() => {
        const win = document.querySelector('#screen .window');
        if (!win || win.hidden)
            return null;
        const rect = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
        const client = win.querySelector('.client');
        return {
            screen: rect(document.getElementById('screen')),
            frame: rect(win),
            client: rect(client),
            scale: client.getBoundingClientRect().width / client.offsetWidth,
            caption: win.querySelector('.title-bar .caption')?.textContent ?? null,
            close: win.querySelector('.title-bar .close') ? rect(win.querySelector('.title-bar .close')) : null,
            cursor: getComputedStyle(client).cursor,
        };
    });
}

async function openPage(page, url = origin) {
    await page.goto(url);
    await until('the window', async () => (await state(page)) === 'running' && windowGeometry(page), 60000);
    return windowGeometry(page);
}

// The texts of the window's elements, by name: a text box's, a label's or a
// button's, and whether each shows.
function elements(page, names) {
    return page.evaluate((list) => Object.fromEntries(list.map((n) => {
        const e = document.querySelector(`#screen [data-name="${n}"]`);
        return [n, e ? { text: e.localName === 'input' ? e.value : e.textContent, shown: !e.hidden } : null];
    })), names);
}
async function textOf(page, name) {
    return (await elements(page, [name]))[name]?.text;
}

// Records what the window shows in every frame (the strip's pair, the answer
// box, whether the rating shows) with the time the frame was made, and each
// click on an element with the click's time (the input's, event.timeStamp)
// and the time the page began handling it: when a change reached the
// screen, and how long after a press. A frame runs its animation frame
// callbacks (the page may make a change in one), lays out, then delivers
// resize observations, then paints: a probe resized in every frame has each
// frame deliver one, which reads what that frame draws.
function record(page) {
    return page.evaluate(() => {
        const element = (n) => document.querySelector(`#screen [data-name="${n}"]`);
        const r = window.romachikaRecord = { frames: [], clicks: [] };
        document.addEventListener('click', (e) => {
            const target = e.target.closest?.('[data-name]');
            if (target)
                r.clicks.push({ name: target.dataset.name, at: e.timeStamp, handled: performance.now() });
        }, true);
        const probe = document.createElement('div');
        probe.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; visibility: hidden';
        document.body.append(probe);
        new ResizeObserver(() => {
            const [t1, t2, t3, rating] = ['Text1', 'Text2', 'Text3', 'Label3'].map(element);
            if (t1)
                r.frames.push({ at: performance.now(), text1: t1.value, text2: t2.value, text3: t3.value, over: !rating.hidden });
        }).observe(probe);
        let wide = false;
        const frame = () => {
            wide = !wide;
            probe.style.width = wide ? '2px' : '1px';
            requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
    });
}
// The frames and clicks recorded since `from` (a count of each already read).
const recorded = (page, from = { frames: 0, clicks: 0 }) => page.evaluate((f) => ({
    frames: window.romachikaRecord.frames.slice(f.frames), clicks: window.romachikaRecord.clicks.slice(f.clicks),
    counts: { frames: window.romachikaRecord.frames.length, clicks: window.romachikaRecord.clicks.length },
}), from);

// A screenshot of the page (of the window's client area where `clip` is
// given, in CSS pixels at scale 1), as pixels. ox, oy: where its first pixel
// is on the page; scale: image pixels per CSS pixel.
async function grab(page, clip = null, scale = 1) {
    const image = decodePng(await page.screenshot());
    if (!clip)
        return { image, ox: 0, oy: 0, scale };
    return { image: crop(image, clip), ox: Math.round(clip.x), oy: Math.round(clip.y), scale };
}
const grabWindow = (page, g) => grab(page, { x: g.client.x, y: g.client.y, width: g.client.width, height: g.client.height });

// A box of the client area as a box of the screenshot.
function inShot(shot, g, b) {
    return { x: (g.client.x + b.x * g.scale - shot.ox) * shot.scale, y: (g.client.y + b.y * g.scale - shot.oy) * shot.scale,
             width: b.width * g.scale * shot.scale, height: b.height * g.scale * shot.scale };
}
function colourAt(shot, g, b, dx = 4, dy = 4) {
    const at = inShot(shot, g, box(b.x + dx, b.y + dy, 0, 0));
    return pixel(shot.image, at.x, at.y);
}
// The rows [name, box, colour] whose box, `d` pixels inside its top left,
// is not near their colour, each said as a line.
function offColours(shot, g, rows, d, tolerance = undefined) {
    return rows.filter(([, b, rgb]) => !near(colourAt(shot, g, b, d, d), rgb, tolerance))
        .map(([name, b, rgb]) => `${name}: ${hex(colourAt(shot, g, b, d, d))}, expected ${hex(rgb)}`);
}
// The middle of a box of the client area, in the page's coordinates.
const centre = (g, b) => [g.client.x + (b.x + b.width / 2) * g.scale, g.client.y + (b.y + b.height / 2) * g.scale];
// Text in a box: dark pixels, or on a background given, pixels far from it.
function ink(shot, g, b, background = null) {
    return inkBox(shot.image, inShot(shot, g, b), 110, background);
}
// The inside of a text box, clear of its frame.
function inside(b, margin = 4) {
    return box(b.x + margin, b.y + margin, b.width - 2 * margin, b.height - 2 * margin);
}

// A real click: the pointer moves to the middle of the box, presses and
// releases. A second click on the same key within the double-click time
// would be a double click, which is no press: such a click waits first;
// where the page records its clicks, by the page's clock from the last click
// it saw, which a busy machine may have handed it later than it was sent.
let lastClick = { box: null, at: 0 };
async function pastDoubleClick(page, b) {
    if (lastClick.box !== b)
        return;
    await sleep(lastClick.at + DOUBLE_CLICK_MS + 50 - Date.now());
    await page.evaluate((ms) => new Promise((resolve) => {
        const last = window.romachikaRecord?.clicks.at(-1);
        setTimeout(resolve, last ? Math.max(0, last.at + ms - performance.now()) : 0);
    }), DOUBLE_CLICK_MS + 50);
}
async function click(page, g, b) {
    await pastDoubleClick(page, b);
    lastClick = { box: b, at: Date.now() };
    await page.mouse.click(...centre(g, b));
}

// Quick clicks on boxes one after the other, all within the 100 ms before
// the advance that a press arms: sent as one sequence of input with no pause
// between, so that neither a busy machine nor a driver that takes its time
// over each step (WebKitGTK's: about 50 ms a click) draws them out past it.
const QUICK_MS = 0;
async function clickQuickly(page, g, boxes) {
    await pastDoubleClick(page, boxes[0]);
    await page.mouse.clickEach(boxes.map((b) => centre(g, b)), QUICK_MS);
    lastClick = { box: boxes.at(-1), at: Date.now() };
}

// Digit shapes drawn by the browser from the page's own face at the size of
// the strip's pair (48 pt = 64 px), to read the digits on the screen.
async function digitTemplates() {
    const context = await engine.newContext();
    const page = await context.newPage();
    await page.goto(origin + releasePath(site) + 'about.html');
    const shots = {};
    for (let d = 0; d <= 9; ++d) {
        await page.evaluate(async (digit) => {
            const face = new FontFace('Digits', 'url(romachika-gothic.woff2)');
            await face.load();
            document.fonts.add(face);
            document.body.innerHTML = `<div style="font: 64px Digits; position: fixed; left: 20px; top: 10px; color: #000;
                background: #fff; line-height: 1">${digit}</div>`;
            document.body.style.background = '#fff';
        }, d);
        const image = decodePng(await page.screenshot());
        shots[d] = shape(image, box(0, 0, image.width, image.height));
    }
    await context.close();
    return shots;
}

// Screenshots kept for a person to look at, beside the page's folder, one
// folder per engine, made anew each run.
const shots = path.join(path.dirname(site), 'screenshots', engine.name);
fs.rmSync(shots, { recursive: true, force: true });
fs.mkdirSync(shots, { recursive: true });
async function keep(page, name) {
    await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

// Firefox and WebKit set a line of the page's face up to one pixel lower than
// Chromium and the desktop do (the rating's first line, every line of the
// notice: the line height the face's metrics give is fractional, and each
// engine rounds where the text sits in it its own way), and each engine
// smooths a glyph's edges its own way. A sample inside a box that has a
// glyph within a pixel of it in both the desktop's grab and the page's
// samples no colour of the box: it is passed over, and printed.
const dark = (c) => (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000 < 128;
const inkNear = (image, x, y) => [-1, 0, 1].some((dy) => [-1, 0, 1].some((dx) => dark(pixel(image, x + dx, y + dy))));

// The page's window against a grab of the desktop window in the same phase
// (tests/web/desktop/, made by `grab_phases --page-references` on X11): each
// shown element's box and colours, sampled just inside its corners and just
// outside its edges, and how much the glyphs of `texts` differ.
function compareWithDesktop(shot, reference, names, texts) {
    const desk = decodePng(fs.readFileSync(path.join(here, 'desktop', reference)));
    const page = shot.image;
    const at = (image, x, y) => pixel(image, x, y);
    const wrong = [];
    for (const name of names) {
        const b = BOX[name] ?? KEY[name.match(/\((\d)\)/)?.[1]];
        const inner = [[3, 3], [b.width - 4, 3], [3, b.height - 4], [b.width - 4, b.height - 4]];
        const outer = [[b.width / 2, -2], [b.width / 2, b.height + 1], [-2, b.height / 2], [b.width + 1, b.height / 2]];
        for (const [where, points] of [['inside', inner], ['outside', outer]]) {
            for (const [dx, dy] of points) {
                const x = Math.floor(b.x + dx), y = Math.floor(b.y + dy);
                if (x < 0 || y < 0 || x >= desk.width || y >= desk.height)
                    continue;
                const p = at(page, x, y), d = at(desk, x, y);
                if (near(p, d, 12))
                    continue;
                if (where === 'inside' && inkNear(desk, x, y) && inkNear(page, x, y))
                    console.log(`  ${name} ${where} at ${x},${y}: on a glyph (${hex(p)}, desktop ${hex(d)})`);
                else
                    wrong.push(`${name} ${where} at ${x},${y}: ${hex(p)}, desktop ${hex(d)}`);
            }
        }
    }
    const glyphs = [];
    const weights = {};
    let differing = 0, inked = 0;
    for (const name of texts) {
        const b = BOX[name];
        let boxDiffering = 0, boxInked = 0, pageInk = 0, deskInk = 0;
        for (let y = b.y + 2; y < b.y + b.height - 2; ++y) {
            for (let x = b.x + 2; x < b.x + b.width - 2; ++x) {
                const p = at(page, x, y), d = at(desk, x, y);
                boxInked += dark(d) || dark(p) ? 1 : 0;
                pageInk += dark(p) ? 1 : 0;
                deskInk += dark(d) ? 1 : 0;
                boxDiffering += Math.max(...p.map((v, i) => Math.abs(v - d[i]))) > 64 ? 1 : 0;
            }
        }
        differing += boxDiffering;
        inked += boxInked;
        weights[name] = pageInk / Math.max(1, deskInk);
        glyphs.push(`${name} ${Math.round(100 * boxDiffering / Math.max(1, boxInked))} %`);
    }
    return { wrong, weights, glyphs: `${Math.round(100 * differing / Math.max(1, inked))} % (${glyphs.join(', ')})` };
}

// A text's weight as its dark pixels on the page for each on the desktop.
// Measured in Chromium, Firefox ESR and WebKitGTK: bold (Start, Quit, the
// results) 0.77 to 0.95, regular (title, rating, notice) 0.95 to 1.07, and a
// regular in place of a bold 0.55 to 0.67; these bounds pass the engines'
// own differences and no regular in place of a bold.
const WEIGHT_BOUNDS = [0.72, 1.25];
function offWeights(weights) {
    return Object.entries(weights).filter(([, w]) => w < WEIGHT_BOUNDS[0] || w > WEIGHT_BOUNDS[1])
        .map(([name, w]) => `${name} drawn at ${w.toFixed(2)} of the desktop's ink`);
}
const printWeights = (weights) => Object.entries(weights).map(([n, w]) => `${n} ${w.toFixed(2)}`).join(', ');

// ---- The checks themselves

const desktopContext = await engine.mainContext();
const desktop = await desktopContext.newPage();
await desktop.setViewport({ width: 1280, height: 800 });
let geometry = null;

await check('desktop: the window opens framed at its place, with its caption, its icon and its pointer', async () => {
    geometry = await openPage(desktop);
    const at = { x: geometry.frame.x - geometry.screen.x, y: geometry.frame.y - geometry.screen.y };
    expect(Math.abs(at.x - FRAME_AT.x) <= 0.5 && Math.abs(at.y - FRAME_AT.y) <= 0.5,
           `frame at ${at.x},${at.y}; expected ${FRAME_AT.x},${FRAME_AT.y}`);
    expect(geometry.client.width === CLIENT.width && geometry.client.height === CLIENT.height,
           `client area ${geometry.client.width}x${geometry.client.height}`);
    expect(geometry.client.y > geometry.frame.y + 10, 'no title bar above the client area');
    expect(geometry.caption === CAPTION, `caption "${geometry.caption}"`);
    // The caption's icon is the program's, whose stopwatch is the only orange
    // in it.
    const orange = await desktop.evaluate(async () => {
        const img = document.querySelector('#screen .window .title-bar img');
        if (!img)
            return -1;
        await img.decode();
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = 64;
        const context = canvas.getContext('2d');
        context.drawImage(img, 0, 0, 64, 64);
        const d = context.getImageData(0, 0, 64, 64).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4)
            n += d[i] > 200 && d[i + 1] > 90 && d[i + 1] < 170 && d[i + 2] < 90 && d[i + 3] >= 96 ? 1 : 0;
        return n;
    });
    expect(orange >= 4, orange < 0 ? 'no icon in the caption' : `the caption's icon has ${orange} orange pixels: not the program's`);
    // The hand over the form's own surface and its keys, a picture for each
    // of the pixel ratios 1, 2 and 3, pointing with the fingertip; the
    // standard pointers over the text boxes and the buttons.
    const pointers = await desktop.evaluate(() => {
        const cursor = (n) => getComputedStyle(n ? document.querySelector(`#screen [data-name="${n}"]`)
                                                 : document.querySelector('#screen .client')).cursor;
        return { surface: cursor(null), key: cursor('Label1(7)'), box: cursor('Text1'), button: cursor('Command1') };
    });
    const hand = pointers.surface.match(/image-set\((.*)\) (\d+) (\d+), default$/);
    expect(hand, `pointer over the surface: ${pointers.surface.slice(0, 120)}`);
    const pictures = [...hand[1].matchAll(/url\("data:image\/png;base64,([^"]+)"\) (\d)(?:x|dppx)/g)]
        .map(([, data, ratio]) => ({ ratio: Number(ratio), image: decodePng(Buffer.from(data, 'base64')) }));
    expectSame(pictures.map((p) => `${p.ratio}x ${p.image.width}x${p.image.height}`),
               ['1x 32x31', '2x 64x62', '3x 96x93'], 'the hand at pixel ratios 1, 2 and 3');
    expectSame([Number(hand[2]), Number(hand[3])], [11, 8], "the hand's hot spot (the fingertip), in CSS pixels");
    expect(pointers.key === pointers.surface, `pointer over a key: ${pointers.key.slice(0, 60)}`);
    expectSame([pointers.box, pointers.button], ['text', 'default'], 'pointers over Text1 and Start');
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
    const wrong = offColours(shot, geometry, rows, 2);
    expect(wrong.length === 0, wrong.join('; '));
    expect(ink(shot, geometry, inside(BOX.Label2), RGB.title), 'no title text in Label2');
    expect(ink(shot, geometry, inside(BOX.Command1)), 'no caption on Start');
});

await check('desktop: the title is drawn centred in its box', async () => {
    const shot = await grab(desktop);
    const title = ink(shot, geometry, inside(BOX.Label2, 2), RGB.title);
    expect(title, 'no title text in Label2');
    const b = inShot(shot, geometry, BOX.Label2);
    const left = title.x - b.x, right = b.x + b.width - (title.x + title.width);
    expect(Math.abs(left - right) <= 4, `the title's ink ${left.toFixed(0)} px from the box's left edge, `
           + `${right.toFixed(0)} px from its right`);
});

// The notice's five lines 14 px apart from the label's top, as the desktop
// sets them: each line's ink thins out at the edge of its band (at the
// face's own spacing of 17 px the fifth line would be cut off), and ends
// within a few pixels of where the desktop's line ends (a word that wrapped
// elsewhere moves an end by its width).
await check('desktop: the notice in five lines 14 px apart, each ending where the desktop\'s does', async () => {
    const shot = await grabWindow(desktop, geometry);
    const desk = decodePng(fs.readFileSync(path.join(here, 'desktop', 'opening.png')));
    const b = BOX.Label5;
    const profile = (image) => Array.from({ length: b.height }, (_, y) => {
        let n = 0, right = -1;
        for (let x = 0; x < b.width; ++x) {
            if (dark(pixel(image, b.x + x, b.y + y))) {
                ++n;
                right = x;
            }
        }
        return { n, right };
    });
    const rows = profile(shot.image), deskRows = profile(desk);
    const wrong = [];
    for (let line = 0; line < 5; ++line) {
        const top = 14 * line;
        const body = (r) => r.slice(top + 3, top + 12);
        const busiest = Math.max(...body(rows).map((r) => r.n));
        const edge = Math.min(...rows.slice(top + 13, top + 17).map((r) => r.n));
        if (busiest === 0 || edge * 3 >= busiest)
            wrong.push(`line ${line + 1}: ${busiest} dark pixels in its busiest row, ${edge} at its band's edge`);
        const end = Math.max(...body(rows).map((r) => r.right)), deskEnd = Math.max(...body(deskRows).map((r) => r.right));
        if (Math.abs(end - deskEnd) > 8)
            wrong.push(`line ${line + 1} ends at ${end}, the desktop's at ${deskEnd}`);
    }
    expect(wrong.length === 0, `${wrong.join('; ')} (dark pixels per row: ${rows.map((r) => r.n).join(' ')})`);
});

await check("desktop: the window at the opening against the desktop window's: same boxes and colours", async () => {
    // Without the focus, which the page marks with an outline of its own.
    await desktop.evaluate(() => document.activeElement?.blur());
    const shot = await grabWindow(desktop, geometry);
    await desktop.evaluate(() => document.querySelector('#screen [data-name="Text1"]').focus());
    const names = ['Label2', 'Text4', 'Text1', 'Text2', 'Text5', 'Text6', 'Text8', 'Text7', 'Text3', 'Text9', 'Text11',
                   'Text10', 'Label4', 'Command1', 'Command2', 'Label5', ...Object.keys(KEY).map((k) => `Label1(${k})`)];
    const { wrong, weights, glyphs } = compareWithDesktop(shot, 'opening.png', names, ['Label2', 'Command1', 'Command2', 'Label5']);
    console.log(`  glyph pixels that differ from the desktop's (title, buttons, notice): ${glyphs}`);
    console.log(`  ink against the desktop's: ${printWeights(weights)}`);
    expect(wrong.length === 0, wrong.join('\n    '));
    const off = offWeights(weights);
    expect(off.length === 0, `not the desktop's weight: ${off.join('; ')}`);
});

await check('desktop: the accessibility tree names Start, Quit, the keys and the text boxes as the desktop does', async () => {
    await desktop.cdp('Accessibility.enable');
    const { nodes } = await desktop.cdp('Accessibility.getFullAXTree');
    const shown = nodes.filter((n) => !n.ignored);
    const named = (role) => shown.filter((n) => n.role?.value === role).map((n) => n.name?.value ?? '');
    // In the page's order: the window's close box, then the window's own in
    // Tab order.
    expectSame(named('button'), ['閉じる', 'スタート', '7', '8', '9', '4', '5', '6', '1', '2', '3', '0', '終了'], 'buttons');
    expectSame(named('textbox'), BOX_NAMES, 'text boxes');
    const live = shown.find((n) => n.role?.value === 'status' && n.properties?.some((p) => p.name === 'live'
                                                                                       && p.value.value === 'polite'));
    expect(live, 'no polite live region');
}, { needs: ['accessibility'] });

await check('desktop: the focus is in Text1 when the window opens: typing goes there', async () => {
    expect(await desktop.evaluate(() => document.activeElement?.dataset.name) === 'Text1', 'the focus is not in Text1');
    await desktop.keyboard.type('1');
    const texts = await elements(desktop, ['Text1', 'Text3']);
    await desktop.keyboard.press('Backspace');
    expectSame([texts.Text1.text, texts.Text3.text], ['1', ''], 'Text1 and Text3 after typing 1');
    expect(await textOf(desktop, 'Text1') === '', 'Text1 not empty again after Backspace');
});

let templates = null;
await check("the page's face draws the ten digits the strip shows, each its own shape", async () => {
    templates = await digitTemplates();
    const shapes = Object.values(templates).map((t) => JSON.stringify(t));
    expect(shapes.every(Boolean) && new Set(shapes).size === 10, 'the digits do not differ in the face');
});

// Waits for the advance after the press at `press` (a click recorded) and
// returns { answerFrame, advanceFrame } from the recording, each with its
// time after the press. The answer's frame is the first that began after the
// page began handling the click: the browser takes the input's time before
// it hands the click to the page, and may begin a frame in between, which
// cannot show the press yet.
async function pressed(page, press, from) {
    const found = await until('the advance', async () => {
        const { frames } = await recorded(page, from);
        const after = frames.filter((f) => f.at > press.handled);
        const advance = after.find((f) => f.text3 === '');
        return advance ? { answer: after[0], advance } : null;
    }, 5000, 20);
    return { answerFrame: found.answer, answerMs: found.answer.at - press.at,
             advanceFrame: found.advance, advanceMs: found.advance.at - press.at };
}

let startedAt = null, startedWall = 0;
// The right presses made by the check that starts the run, which the whole
// run goes on from.
let rightBefore = 0;
const advances = [];
await check('desktop: Start shows digits; a press shows its answer in the next frame and moves the strip along 100 ms later, never early', async () => {
    await record(desktop);
    let from = (await recorded(desktop)).counts;
    startedWall = Date.now();
    await click(desktop, geometry, BOX.Command1);
    const digits = await until('digits', async () => {
        const t = await elements(desktop, ['Text1', 'Text2', 'Text5', 'Text6', 'Label2']);
        return t.Text1.text && t.Text2.text ? t : null;
    }, 5000, 20);
    startedAt = (await recorded(desktop, from)).clicks.find((c) => c.name === 'Command1');
    expect(startedAt, 'the click on Start was not seen');
    for (const name of ['Text1', 'Text2', 'Text5', 'Text6'])
        expect(/^[3-9]$/.test(digits[name].text), `${name} shows "${digits[name].text}" after Start`);
    expect(!digits.Label2.shown, 'the title still shows during the run');
    // The digit in Text1 as the screen shows it, read by its shape.
    const shot = await grabWindow(desktop, geometry);
    const ink1 = shape(shot.image, inShot(shot, geometry, inside(BOX.Text1)));
    expect(ink1, `Text1 holds ${digits.Text1.text} but shows nothing`);
    const drawn = nearestDigit(templates, ink1);
    expect(String(drawn) === digits.Text1.text, `Text1 holds ${digits.Text1.text} but shows ${drawn}`);
    // A click on a key leaves the focus on Start, where the click on it put
    // it; three presses, each right.
    let a = Number(digits.Text1.text), b = Number(digits.Text2.text);
    for (let round = 0; round < 3; ++round) {
        const answer = (a + b) % 10;
        from = (await recorded(desktop)).counts;
        await click(desktop, geometry, KEY[answer]);
        const press = await until('the press', async () => (await recorded(desktop, from)).clicks.at(-1));
        const p = await pressed(desktop, press, from);
        ++rightBefore;
        advances.push(p.advanceMs);
        expect(p.answerFrame.text3 === String(answer) && p.answerFrame.text1 === String(a),
               `the frame after the press shows "${p.answerFrame.text3}" in Text3 and ${p.answerFrame.text1} in Text1`);
        expect(p.advanceMs >= ADVANCE_MS, `the strip moved ${p.advanceMs.toFixed(1)} ms after the press`);
        expect(p.advanceFrame.text1 === String(b), `after the advance Text1 shows ${p.advanceFrame.text1}, expected ${b}`);
        a = b;
        b = Number(p.advanceFrame.text2);
    }
    expect(await desktop.evaluate(() => document.activeElement?.dataset.name) === 'Command1',
           'a click on a key moved the focus away from Start');
    await keep(desktop, 'desktop-2-running');
});

await check('desktop: a whole one-minute run ends at 60 s, never early, with its results, their colours and the rating; a double click on a key is one press, quick presses on keys A, B and A again are three, on a key, a text box and the key again two', async () => {
    expect(startedAt, 'no run started');
    // 35 right and 2 wrong in all: the three right presses before, then
    // right presses with, at the 10th, a double click on the right key and,
    // at the 20th, quick presses on a wrong key, the right one and the wrong
    // one again (all three judged against one pair).
    let right = rightBefore, wrong = 0, presses = rightBefore;
    while (right < 35) {
        const t = await elements(desktop, ['Text1', 'Text2']);
        const sum = Number(t.Text1.text) + Number(t.Text2.text);
        const from = (await recorded(desktop)).counts;
        if (presses === 10) {
            await clickQuickly(desktop, geometry, [KEY[sum % 10], KEY[sum % 10]]);
            right += 1;
        } else if (presses === 20) {
            const other = (sum + 1) % 10;
            await clickQuickly(desktop, geometry, [KEY[other], KEY[sum % 10], KEY[other]]);
            right += 1;
            wrong += 2;
        } else if (presses === 30) {
            // A click elsewhere (a text box) between two quick presses on
            // one key: two presses, not a double click.
            await clickQuickly(desktop, geometry, [KEY[sum % 10], BOX.Text4, KEY[sum % 10]]);
            right += 2;
        } else {
            await click(desktop, geometry, KEY[sum % 10]);
            right += 1;
        }
        // The advance follows the last press that counted: of a double
        // click, the first.
        const counted = presses === 10 ? -2 : -1;
        ++presses;
        const press = await until('the press', async () => (await recorded(desktop, from)).clicks.at(counted));
        const p = await pressed(desktop, press, from);
        advances.push(p.advanceMs);
        expect(p.advanceMs >= ADVANCE_MS, `the strip moved ${p.advanceMs.toFixed(1)} ms after a press`);
        expect(Date.now() < startedWall + RUN_MS - 5000, 'the presses took too long on this machine');
    }
    // The end: the rating comes, the keys go, the results show.
    const end = await until('the end of the run', async () => {
        const { frames } = await recorded(desktop);
        return frames.find((f) => f.over);
    }, RUN_MS + 10000, 200);
    const endMs = end.at - startedAt.at;
    console.log(`  the results showed ${(endMs / 1000).toFixed(3)} s after Start`);
    expect(endMs >= RUN_MS, `the run ended ${endMs.toFixed(1)} ms after Start`);
    const keys = Object.keys(KEY).map((k) => `Label1(${k})`);
    const t = await elements(desktop, ['Text9', 'Text10', 'Text11', 'Label3', 'Label2', 'Label4', ...keys]);
    expectSame([t.Text9.text, t.Text10.text, t.Text11.text], [`計算回数 ${presses}回／分`, `エラー回数 ${wrong}回`, `正解回数 ${right}回`],
               'the results');
    expect(t.Label3.text === RANK_B, `the rating: ${t.Label3.text}`);
    expect(t.Label2.shown && t.Label3.shown && !t.Label4.shown && keys.every((k) => !t[k].shown),
           'the title and the rating show, the keys do not');
    const ended = await grabWindow(desktop, geometry);
    await keep(desktop, 'desktop-3-after-a-run');
    const rows = [
        ['Text9 (rank B: 35 right)', inside(BOX.Text9), RGB.lightYellow],
        ['Text10 (2 errors)', inside(BOX.Text10), RGB.lightYellow],
        ['Text11', inside(BOX.Text11), RGB.white],
        // Shown over the keys, which are gone.
        ['Label3 (rating)', box(BOX.Label3.x + 2, BOX.Label3.y + BOX.Label3.height - 5, 2, 2), RGB.rating],
    ];
    const off = offColours(ended, geometry, rows, 1);
    expect(off.length === 0, off.join('; '));
    // A screen reader hears the results and the rating, once.
    const spoken = await desktop.evaluate(() => {
        const region = document.querySelector('#screen [role="status"][aria-live="polite"]');
        return region ? region.textContent : null;
    });
    expectSame(spoken, `計算回数 ${presses}回／分\n正解回数 ${right}回\nエラー回数 ${wrong}回\n${RANK_B}`, 'the live region');
    const sorted = [...advances].sort((x, y) => x - y);
    console.log(`  advance after a press, ${sorted.length} presses: min ${sorted[0].toFixed(1)} ms, median `
                + `${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (frame times)`);
});

await check("desktop: the window after a run against the desktop window's: same boxes and colours", async () => {
    // Without the focus, which the page marks with an outline of its own.
    await desktop.evaluate(() => document.activeElement?.blur());
    const shot = await grabWindow(desktop, geometry);
    const names = ['Label2', 'Text4', 'Text1', 'Text2', 'Text5', 'Text6', 'Text8', 'Text7', 'Text3', 'Text9', 'Text11',
                   'Text10', 'Label3', 'Command1', 'Command2', 'Label5'];
    const { wrong, weights, glyphs } = compareWithDesktop(shot, 'after-a-run.png', names,
                                                          ['Label2', 'Label3', 'Command1', 'Command2', 'Text9', 'Text11', 'Text10']);
    console.log(`  glyph pixels that differ from the desktop's (title, rating, buttons, results): ${glyphs}`);
    console.log(`  ink against the desktop's: ${printWeights(weights)}`);
    expect(wrong.length === 0, wrong.join('\n    '));
    const off = offWeights(weights);
    expect(off.length === 0, `not the desktop's weight: ${off.join('; ')}`);
});

// No network: the server refuses connections, for the page and its service
// worker alike (a worker that stored nothing would pass for one that keeps
// the page working offline if it could still reach the server).
await check('desktop: the service worker controls the page and keeps it working offline', async () => {
    const active = await desktop.evaluate(() => Promise.race([
        navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null),
        new Promise((resolve) => setTimeout(() => resolve(false), 20000))]));
    expect(active, 'no service worker controls the page');
    await server.offline(true);
    try {
        geometry = await openPage(desktop);
        expect(geometry.caption === CAPTION, 'offline: no window');
    } finally {
        await server.offline(false);
    }
});

await check('desktop: the browser finds the page installable (manifest, icons, service worker)', async () => {
    const { installabilityErrors } = await desktop.cdp('Page.getInstallabilityErrors');
    expect(installabilityErrors.length === 0, `not installable: ${JSON.stringify(installabilityErrors)}`);
}, { needs: ['installability'] });

await check('desktop: Quit ends the program; the page says so and starts it again', async () => {
    geometry = await openPage(desktop);
    await click(desktop, geometry, BOX.Command2);
    await until('the end message', async () => (await state(desktop)) === 'ended', 5000);
    expectSame(await messageLines(desktop), ['ロマチカは終了しました。'], 'the message');
    expect(!(await windowGeometry(desktop)), 'the window is still there');
    expect(await desktop.evaluate(() => document.activeElement?.id) === 'again', 'the focus is not on the button');
    await desktop.click('#again');
    // The page reloads: the new document may not have its body yet.
    await until('the window again', async () => (await state(desktop)) === 'running' && windowGeometry(desktop), 60000);
});

await check("desktop: the window's close button ends the program as Quit does", async () => {
    geometry = await until('the window', () => windowGeometry(desktop));
    expect(geometry.close, 'no close button in the title bar');
    const { x, y, width, height } = geometry.close;
    await desktop.mouse.click(x + width / 2, y + height / 2);
    await until('the end message', async () => (await state(desktop)) === 'ended', 5000);
    expectSame(await messageLines(desktop), ['ロマチカは終了しました。'], 'the message');
});

await check('keyboard only: Tab goes through the window in its order and on to the page\'s link; Enter on Start starts a run, Space and Enter on a key press it; the focus shows', async () => {
    const context = await engine.newContext();
    const page = await context.newPage();
    try {
        await page.setViewport({ width: 1280, height: 800 });
        await openPage(page);
        const focused = () => page.evaluate(() => {
            const e = document.activeElement;
            const style = e && getComputedStyle(e);
            return { name: e?.dataset.name ?? e?.localName, outline: style ? style.outlineStyle : 'none' };
        });
        const visited = [(await focused()).name];
        let visible = true;
        for (let i = 0; i < TAB_ORDER.length; ++i) {
            await page.keyboard.press('Tab');
            const f = await focused();
            visited.push(f.name);
            visible &&= f.outline !== 'none';
        }
        expectSame(visited, [...TAB_ORDER, 'a'], 'what Tab visits from the opening');
        expect(visible, 'an element reached with Tab shows no focus outline');
        expect(await page.evaluate(() => document.activeElement.getAttribute('href')) === `${releasePath(site)}about.html`,
               "the last stop is not the link to the page's about page");
        // Back to Start: Shift+Tab is not needed, the order starts again.
        await page.evaluate(() => document.querySelector('#screen [data-name="Text3"]').focus());
        await page.keyboard.press('Tab');
        expect((await focused()).name === 'Command1', 'Tab from Text3 does not reach Start');
        await page.keyboard.press('Enter');
        const digits = await until('digits after Enter on Start', async () => {
            const t = await elements(page, ['Text1', 'Text2']);
            return t.Text1.text && t.Text2.text ? t : null;
        }, 5000, 20);
        await page.keyboard.press('Tab');
        expect((await focused()).name === 'Label1(7)', 'Tab from Start does not reach the key 7');
        await page.keyboard.press('Space');
        await until('the answer 7', async () => (await textOf(page, 'Text3')) === '7', 2000, 10);
        await until('the advance', async () => (await textOf(page, 'Text7')) === '7', 2000, 10);
        expect(await textOf(page, 'Text1') === digits.Text2.text, 'the strip did not move along');
        await page.keyboard.press('Enter');
        await until('the answer 7 again, by Enter', async () => (await textOf(page, 'Text3')) === '7', 2000, 10);
        await keep(page, 'desktop-4-keyboard');
    } finally {
        await context.close();
    }
});

await check('where it cannot run, the page says why in Japanese', async () => {
    const cases = [
        ['the program missing on the server', { missing: releasePath(site) + 'romachika.wasm' }, origin,
         ['ファイル「romachika.wasm」を読み込めませんでした（サーバーの応答: 404）。',
          'このページのフォルダーの中身を、すべて同じ場所に置いてください。']],
        ['the face missing on the server', { missing: releasePath(site) + 'romachika-gothic.woff2' }, origin,
         ['ファイル「romachika-gothic.woff2」を読み込めませんでした（サーバーの応答: 404）。',
          'このページのフォルダーの中身を、すべて同じ場所に置いてください。']],
        ['no answer for the program (the network gone)', { broken: releasePath(site) + 'romachika.js' }, origin,
         ['ファイル「romachika.js」を読み込めませんでした。',
          'ネットワークにつながっているか、サーバーが動いているかを確かめてから、読み込み直してください。']],
        ['opened from a file', {}, 'file://' + path.join(site, 'index.html'),
         ['このページは、ファイルを直接開いても動きません。',
          'フォルダーをWebサーバーに置いて、そのアドレスを開いてください。手元で試すには、フォルダーの中で「python3 -m http.server」を実行し、http://127.0.0.1:8000/ を開きます。']],
        ['a browser without WebAssembly', { noWasm: true }, origin,
         ['このブラウザーはWebAssemblyに対応していないため、ロマチカを動かせません。',
          'Chrome、Edge、Firefox、Safariなどの新しい版で開いてください。']],
    ];
    for (const [name, how, url, lines] of cases) {
        // A context of its own each time: no service worker answers for the
        // server. The browser without WebAssembly is made by the server, with
        // a script that runs before the page's own.
        const context = await engine.newContext();
        const page = await context.newPage();
        if (how.missing)
            missing.add(how.missing);
        if (how.broken)
            broken.add(how.broken);
        if (how.noWasm)
            server.inject = 'delete globalThis.WebAssembly;';
        try {
            await page.goto(url);
            await until(name, async () => (await state(page)) === 'message', 20000);
            expectSame(await messageLines(page), lines, name);
        } finally {
            missing.delete(how.missing);
            broken.delete(how.broken);
            server.inject = null;
            await context.close();
        }
    }
});

// A phone: its screen at ratio 3, touch for the mouse, and a phone's user
// agent.
async function phonePage(context, width, height) {
    const page = await context.newPage();
    await page.emulatePhone({ width, height, landscape: width > height });
    return page;
}
// On a phone the window opens arranged for it; the switch under it shows
// the window as described.
async function describedOnPhone(page) {
    const link = await until('the switch under the window', () => page.evaluate(() => {
        const e = document.getElementById('arrangement');
        const r = e && !e.hidden && e.getBoundingClientRect();
        return r ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : null;
    }), 10000, 100);
    await page.touchscreen.tap(link.x, link.y);
    await until('the window as described', () => page.evaluate(() =>
        document.querySelector('#screen .client')?.offsetWidth === 491), 10000, 100);
}
// The whole window in the visible part of the page, nothing to scroll.
async function inView(page) {
    return until('the window in view', async () => {
        const g = await windowGeometry(page);
        const v = await page.evaluate(() => ({ width: visualViewport.width, height: visualViewport.height,
            left: visualViewport.pageLeft, top: visualViewport.pageTop, scrollWidth: document.scrollingElement.scrollWidth,
            scrollHeight: document.scrollingElement.scrollHeight, innerWidth, innerHeight }));
        return g && g.frame.x >= v.left && g.frame.y >= v.top && g.frame.x + g.frame.width <= v.left + v.width + 0.5
            && g.frame.y + g.frame.height <= v.top + v.height + 0.5 && v.scrollWidth <= v.innerWidth
            && v.scrollHeight <= v.innerHeight ? g : null;
    }, 10000, 200);
}

await check('phone (390 x 844, touch), the window as described: the whole window is in view, drawn at its scale, and taps on Start and a key are clicks', async () => {
    const context = await engine.newContext();
    const phone = await phonePage(context, 390, 844);
    try {
        await openPage(phone);
        await describedOnPhone(phone);
        const g = await inView(phone);
        await keep(phone, 'phone-1-opening');
        const scale = await phone.evaluate(() => visualViewport.scale * devicePixelRatio);
        const opening = await grab(phone, null, scale);
        const rows = [
            ['form', box(20, 20, 1, 1), RGB.form],
            ['form, bottom right, below the notice', box(CLIENT.width - 5, CLIENT.height - 5, 1, 1), RGB.form],
            ['Label2 (title)', BOX.Label2, RGB.title],
            ['Text4', inside(BOX.Text4), RGB.grey],
            ['key 7', KEY[7], RGB.key],
            ['key 0, right end', box(KEY[0].x + KEY[0].width - 8, KEY[0].y, 1, 1), RGB.key],
            ['Label4', BOX.Label4, RGB.key],
        ];
        const wrong = offColours(opening, g, rows, 2, 6);
        expect(wrong.length === 0, wrong.join('; '));
        const tap = (b) => phone.touchscreen.tap(...centre(g, b));
        await tap(BOX.Command1);
        const t = await until('digits after a tap on Start', async () => {
            const e = await elements(phone, ['Text1', 'Text2', 'Label2']);
            return e.Text1.text ? e : null;
        }, 5000, 50);
        expect(!t.Label2.shown, 'the title still shows after Start');
        // A tap on a key just after the tap on Start: a press of its own.
        const answer = (Number(t.Text1.text) + Number(t.Text2.text)) % 10;
        await tap(KEY[answer]);
        await until('the answer after a tap on a key', async () => (await textOf(phone, 'Text7')) === String(answer), 5000, 50);
        await keep(phone, 'phone-2-running');
        await until('the end of the run', async () => (await elements(phone, ['Label3'])).Label3.shown, RUN_MS + 10000, 500);
        expect(await textOf(phone, 'Text11') === '正解回数 1回', `after a run: ${await textOf(phone, 'Text11')}`);
        await keep(phone, 'phone-3-after-a-run');
    } finally {
        await context.close();
    }
}, { needs: ['phone'] });

await check('phone turned (844 x 390, touch), the window as described: the whole window is in view and a tap on Start is a click', async () => {
    const context = await engine.newContext();
    const phone = await phonePage(context, 844, 390);
    try {
        await openPage(phone);
        await describedOnPhone(phone);
        const g = await inView(phone);
        await keep(phone, 'phone-4-landscape');
        await phone.touchscreen.tap(...centre(g, BOX.Command1));
        await until('digits after a tap on Start', async () => (await textOf(phone, 'Text1')) !== '', 5000, 50);
    } finally {
        await context.close();
    }
}, { needs: ['phone'] });

await phoneChecks(engine, { openPage, keep });
// ---- The minute in real time, whatever the browser does meanwhile: each
// case is a whole run, Start and a press on a key from the keyboard (the
// focus then on the key), in a page whose window shows beside the others',
// all of an engine's cases at once. Each is judged in the page's frames: the
// results show in the first frame that began 60 s or more after Start, and
// in none before; the page's clock and the wall clock agree; where the
// focus was on a key, it is on Start after the run; the title is drawn
// again, centred, at the scale and pixel ratio it shows at.
const MINUTE_CASES = [
    // Firefox lets the timers of a page nobody touches slip.
    ...Array.from({ length: engine.name === 'firefox' ? 3 : 1 }, (_, i) => ({
        name: `no press in the last 59 s${engine.name === 'firefox' ? ` (${i + 1} of 3)` : ''}`, focusOnKey: true })),
    { name: 'the window made smaller at 10 s, during the run, while the title is hidden', focusOnKey: true,
      at: { 10000: (page) => page.setViewport({ width: 640, height: 520 }) } },
    { name: 'the page hidden from 50 s to 65 s (its window minimized, or another tab in front)',
      at: { 50000: (page) => page.minimize(), 65000: (page) => page.restore() } },
    { name: 'the about page from 20 s, Back at 30 s (the page kept in the back-forward cache)', keepsBoxes: true,
      at: away(20000, 30000) },
    { name: 'the about page from 50 s, Back at 65 s, after the end', keepsBoxes: true, at: away(50000, 65000) },
];
// The page's link to its about page followed at `leave`, Back at `back`.
function away(leave, back) {
    return {
        [leave]: (page) => page.click('footer a'),
        [back]: async (page) => {
            await page.evaluate(() => { setTimeout(() => history.back(), 0); });
            await until('the page back', () => page.evaluate(() => document.body?.dataset.state === 'running'), 20000, 50);
        },
    };
}
const STRIP = ['Text4', 'Text1', 'Text2', 'Text5', 'Text6', 'Text8', 'Text7', 'Text3'];

// Records, in the page, when Start was handled (before the page's handler
// and after it, by the page's clock and the wall clock) and, for each frame
// since, when it began and whether it shows the results: read after the
// frame's animation frame callbacks, as record() reads its frames.
function recordMinute(page) {
    return page.evaluate(() => {
        const m = window.romachikaMinute = { start: null, frames: [] };
        const start = document.querySelector('#screen [data-name="Command1"]');
        const rating = document.querySelector('#screen [data-name="Label3"]');
        document.addEventListener('click', (e) => {
            if (e.target === start)
                m.start = { before: performance.now(), wall: Date.now() };
        }, true);
        addEventListener('click', (e) => {
            if (e.target === start)
                m.start.after = performance.now();
        });
        const probe = document.createElement('div');
        probe.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; visibility: hidden';
        document.body.append(probe);
        let began = 0;
        new ResizeObserver(() => {
            if (m.start?.after)
                m.frames.push({ began, wall: Date.now(), over: !rating.hidden });
        }).observe(probe);
        const frame = (t) => {
            began = t;
            probe.style.width = probe.style.width === '1px' ? '2px' : '1px';
            requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
    });
}

// The title's picture: its size against the size it shows at, in device
// pixels, and the ink's margins left and right.
const titleDrawn = (page) => page.evaluate(() => {
    const e = document.querySelector('#screen [data-name="Label2"]');
    const canvas = e.querySelector('canvas');
    const shown = e.getBoundingClientRect().width * devicePixelRatio;
    const result = { width: canvas.width, shown, left: null, right: null };
    if (!canvas.width || !canvas.height)
        return result;
    const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let x = 0; x < canvas.width; ++x) {
        for (let y = 0; y < canvas.height; ++y) {
            if (d[(y * canvas.width + x) * 4 + 3] > 128) {
                result.left ??= x;
                result.right = canvas.width - 1 - x;
                break;
            }
        }
    }
    return result;
});

async function minuteCase(c) {
    const context = await engine.windowContext();
    try {
        const page = await context.newPage();
        await page.setViewport({ width: 1280, height: 800 });
        await openPage(page);
        await recordMinute(page);
        await page.evaluate(() => document.querySelector('#screen [data-name="Command1"]').focus());
        await page.keyboard.press('Enter');
        const started = Date.now();
        await until('the run', async () => (await textOf(page, 'Text1')) !== '', 5000, 20);
        if (c.focusOnKey || c.keepsBoxes) {
            await page.keyboard.press('Tab');
            await page.keyboard.press('Space');
            await until('the advance', async () => (await textOf(page, 'Text3')) === '' && (await textOf(page, 'Text7')) !== '',
                        5000, 20);
        }
        const boxes = await elements(page, STRIP);
        const said = [];
        for (const [ms, act] of Object.entries(c.at ?? {})) {
            await sleep(started + Number(ms) - Date.now());
            await act(page);
        }
        if (c.keepsBoxes) {
            if (!(await page.evaluate(() => window.romachikaMinute)))
                throw new Error('back on the page, it was loaded anew: the run is gone');
            const now = await elements(page, STRIP);
            const lost = STRIP.filter((n) => now[n].text !== boxes[n].text);
            if (lost.length)
                said.push(`back on the page, ${lost.map((n) => `${n} shows "${now[n].text}", not "${boxes[n].text}"`).join(', ')}`);
        }
        // The results, and the first frame that began 60 s or more after
        // Start.
        await until('the end of the run', () => page.evaluate((ms) => {
            const m = window.romachikaMinute;
            return m?.frames.some((f) => f.over) && m.frames.some((f) => f.began >= m.start.after + ms);
        }, RUN_MS), started + RUN_MS + 30000 - Date.now(), 200);
        const m = await page.evaluate(() => window.romachikaMinute);
        const focus = await page.evaluate(() => document.activeElement?.dataset.name ?? document.activeElement?.localName);
        const title = await titleDrawn(page);
        await keep(page, `minute-${MINUTE_CASES.indexOf(c) + 1}`);
        return { m, focus, title, said };
    } finally {
        await context.close();
    }
}

function judgeMinute(c, { m, focus, title, said }) {
    const wrong = [...said];
    const early = m.frames.find((f) => f.over && f.began < m.start.before + RUN_MS);
    if (early)
        wrong.push(`the results showed in a frame that began ${(early.began - m.start.before).toFixed(1)} ms after Start`);
    const first = m.frames.find((f) => f.began >= m.start.after + RUN_MS);
    const endMs = first ? first.began - m.start.before : NaN;
    if (!first?.over) {
        const shown = m.frames.find((f) => f.over);
        wrong.push(`the first frame from 60 s on (${endMs.toFixed(1)} ms after Start) shows no results; they showed `
                   + `${shown ? `${(shown.began - m.start.before).toFixed(1)} ms` : 'never'} after Start`);
    } else {
        const wallMs = first.wall - m.start.wall;
        console.log(`  ${c.name}: the results showed in a frame that began ${endMs.toFixed(1)} ms after Start `
                    + `(wall clock ${wallMs} ms)`);
        if (Math.abs(wallMs - endMs) > 1000)
            wrong.push(`the page's clock counted ${endMs.toFixed(0)} ms where ${wallMs} ms passed`);
    }
    if (c.focusOnKey && focus !== 'Command1')
        wrong.push(`the focus is on ${focus}, not on Start, after the run ended with the focus on a key`);
    if (title.left === null || Math.abs(title.width - title.shown) > 1)
        wrong.push(`the title's picture is ${title.width} device pixels wide, shown at ${title.shown.toFixed(1)}, `
                   + `${title.left === null ? 'without ink' : 'with ink'}`);
    else if (Math.abs(title.left - title.right) > 2 * title.width / BOX.Label2.width + 1)
        wrong.push(`the title is not centred: ${title.left} device pixels left of it, ${title.right} right`);
    expect(wrong.length === 0, wrong.join('\n    '));
}

{
    const runs = MINUTE_CASES.map((c) => (!selected(`the minute: ${c.name}`) ? null
        : minuteCase(c).then((r) => ({ r }), (error) => ({ error }))));
    for (const [i, c] of MINUTE_CASES.entries()) {
        await check(`the minute: ${c.name}`, async () => {
            const { r, error } = await runs[i];
            if (error)
                throw error;
            judgeMinute(c, r);
        });
    }
}

await check('forced colours (high contrast): keys, text boxes and buttons keep a visible edge', async () => {
    const context = await engine.forcedColorsContext();
    try {
        const page = await context.newPage();
        await page.setViewport({ width: 1280, height: 800 });
        const g = await openPage(page);
        expect(await page.evaluate(() => matchMedia('(forced-colors: active)').matches), 'the page sees no forced colours');
        // Without the focus, whose outline is an edge of its own.
        await page.evaluate(() => document.activeElement?.blur());
        const shot = await grabWindow(page, g);
        await keep(page, 'forced-colours');
        const rows = [...Object.entries(KEY).map(([k, b]) => [`key ${k}`, b]),
                      ...['Text4', 'Text1', 'Text2', 'Text5', 'Text6', 'Text8', 'Text7', 'Text3', 'Text9', 'Text11', 'Text10',
                          'Command1', 'Command2'].map((n) => [n, BOX[n]])];
        const differs = (p, q) => Math.max(...p.map((v, i) => Math.abs(v - q[i]))) >= 96;
        const bare = [];
        for (const [name, b] of rows) {
            // Each side's middle: the side's outermost pixel against the
            // pixel three inside it.
            const sides = [['left', 0, b.height / 2, 3, 0], ['right', b.width - 1, b.height / 2, -3, 0],
                           ['top', b.width / 2, 0, 0, 3], ['bottom', b.width / 2, b.height - 1, 0, -3]];
            for (const [side, x, y, dx, dy] of sides) {
                const edge = colourAt(shot, g, b, Math.floor(x), Math.floor(y));
                const within = colourAt(shot, g, b, Math.floor(x) + dx, Math.floor(y) + dy);
                if (!differs(edge, within))
                    bare.push(`${name} ${side}: ${hex(edge)}, inside ${hex(within)}`);
            }
        }
        expect(bare.length === 0, `no edge:\n    ${bare.join('\n    ')}`);
    } finally {
        await context.close();
    }
}, { needs: ['forcedColors'] });

// Two presses on one key, in one sequence of input with the gap between
// them, judged by the gap the page saw: within the double-click time a
// double click, one press; beyond it two. The strip tells how many counted:
// one advance brings Text2's digit into Text1, two bring Text5's.
await check('two presses on one key 300 ms apart are one press, 800 ms apart two', async () => {
    const context = await engine.newContext();
    const page = await context.newPage();
    try {
        const g = await openPage(page);
        await page.evaluate(() => {
            window.romachikaDowns = [];
            document.addEventListener('pointerdown', (e) => window.romachikaDowns.push(e.timeStamp), true);
        });
        await page.mouse.click(...centre(g, BOX.Command1));
        for (const [gap, presses] of [[300, 1], [800, 2]]) {
            const t = await until('digits', async () => {
                const e = await elements(page, ['Text1', 'Text2', 'Text3', 'Text5']);
                return e.Text1.text && !e.Text3.text ? e : null;
            }, 5000, 20);
            const from = await page.evaluate(() => window.romachikaDowns.length);
            await page.mouse.clickTwice(...centre(g, KEY[(Number(t.Text1.text) + Number(t.Text2.text)) % 10]), gap);
            const downs = await until('both presses', () => page.evaluate((f) => {
                const d = window.romachikaDowns.slice(f);
                return d.length >= 2 ? d : null;
            }, from), 5000, 20);
            const seen = downs[1] - downs[0];
            console.log(`  pressed ${gap} ms apart: the page saw ${seen.toFixed(1)} ms`);
            expect((seen < DOUBLE_CLICK_MS) === (presses === 1),
                   `the presses came ${seen.toFixed(1)} ms apart, not ${gap}: this machine too busy to tell`);
            // The strip once an advance after the second press would be there.
            const strip = await until('the advance', () => page.evaluate((last, ms) => {
                const [t1, t3] = ['Text1', 'Text3'].map((n) => document.querySelector(`#screen [data-name="${n}"]`).value);
                return performance.now() > last + ms && !t3 ? t1 : null;
            }, downs[1], ADVANCE_MS + 200), 5000, 20);
            const counted = strip === t.Text2.text ? 1 : strip === t.Text5.text ? 2 : `no known number of`;
            expect(counted === presses, `pressed ${seen.toFixed(0)} ms apart: ${counted} press(es) counted, expected ${presses}`);
        }
    } finally {
        await context.close();
    }
});

await check("keyboard: Shift+Tab from Text1 does not reach the window's close box", async () => {
    const context = await engine.newContext();
    const page = await context.newPage();
    try {
        await openPage(page);
        expect(await page.evaluate(() => document.activeElement?.dataset.name) === 'Text1', 'the focus is not in Text1');
        await page.keyboard.press('Shift+Tab');
        const focused = await page.evaluate(() => {
            const e = document.activeElement;
            return e?.closest('.title-bar') ? `the title bar's ${e.getAttribute('aria-label') ?? e.localName}`
                : e?.dataset.name ?? e?.localName ?? null;
        });
        expect(!/title bar/.test(focused), `Shift+Tab from Text1 went to ${focused}`);
    } finally {
        await context.close();
    }
});

// The window placed anew when the room the page has changes: opened at one
// size, then the browser narrower, or a phone turned.
const resizes = [
    ['a narrower browser (1280 x 800, then 460 x 640)', [],
     (page) => page.setViewport({ width: 1280, height: 800 }), (page) => page.setViewport({ width: 460, height: 640 })],
    ['a phone turned (390 x 844, then 844 x 390)', ['phone'],
     (page) => page.emulatePhone({ width: 390, height: 844 }), (page) => page.emulatePhone({ width: 844, height: 390, landscape: true })],
];
for (const [name, needs, before, after] of resizes) {
    await check(`the window is placed again when the view changes: ${name}`, async () => {
        const context = await engine.newContext();
        const page = await context.newPage();
        try {
            await before(page);
            await openPage(page);
            const first = await inView(page);
            await after(page);
            const placed = await inView(page).catch(async () => {
                const g = await windowGeometry(page);
                throw new Error(`the frame at ${g.frame.x.toFixed(0)},${g.frame.y.toFixed(0)}, ${g.frame.width.toFixed(0)} x `
                                + `${g.frame.height.toFixed(0)}, not all in view (it was placed at `
                                + `${first.frame.x.toFixed(0)},${first.frame.y.toFixed(0)})`);
            });
            // Placed anew, the window changes its place, its scale or (a phone's
            // arrangement filling the screen) its size.
            expect(placed.scale !== first.scale || placed.frame.x !== first.frame.x
                   || placed.frame.width !== first.frame.width, 'the window kept its place, scale and size');
        } finally {
            await context.close();
        }
    }, { needs });
}

// A double tap on the window must not zoom the page (Safari zooms where the
// touch-action of the element and of all its ancestors is auto); pinch
// zoom stays.
await check('a double tap zooms nothing on the window, pinch zoom stays: its touch-action', async () => {
    await openPage(desktop);
    const chains = await desktop.evaluate(() => Object.fromEntries(
        ['Command1', 'Label1(5)', 'Text1', 'Label5', null].map((n) => {
            const values = [];
            for (let e = n ? document.querySelector(`#screen [data-name="${n}"]`) : document.querySelector('#screen .client');
                 e; e = e.parentElement)
                values.push(getComputedStyle(e).touchAction);
            return [n ?? 'the form', values];
        })));
    const wrong = Object.entries(chains).filter(([, values]) => {
        const set = values.filter((v) => v !== 'auto');
        return set.length === 0 || set.some((v) => v !== 'manipulation' && !v.includes('pinch-zoom'));
    }).map(([n, values]) => `${n}: ${values.join(' < ')}`);
    expect(wrong.length === 0, `a double tap may zoom: ${wrong.join('; ')}`);
});

await desktopContext.close();
await releaseChecks(engine, site, siteB);

await engine.close();
server.close();
const { passed, failed, skipped } = counts();
console.log(`${engine.name}: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed ? 1 : 0);
