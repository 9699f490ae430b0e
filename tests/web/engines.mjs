// The browsers the page's checks and figures run in, behind one set of
// operations: Debian's chromium (the DevTools protocol) and firefox-esr
// (WebDriver BiDi), both driven by puppeteer-core, which launches the browser
// it is given and downloads none; and WebKitGTK, the engine of every iPhone
// browser, as its MiniBrowser on an Xvfb of its own, driven through
// WebKitWebDriver (classic WebDriver over HTTP, from node's fetch).
//
//   const engine = await launch('firefox', { tools });   // tools: node_modules with puppeteer-core
//   const context = await engine.newContext();          // storage, caches, service workers of its own
//   const main = await engine.mainContext();            // the profile's own, as a person's browser has it
//   const own = await engine.windowContext();           // its pages in a window of their own, shown beside
//                                                       // the other windows' (to run timed pages side by side)
//   const forced = await engine.forcedColorsContext();  // the system's forced colours (high contrast)
//   const page = await context.newPage();
//   await page.goto(url);                               // waits for the load event
//   await page.evaluate((a) => a + 1, 1);               // 2
//   await context.close();
//   await engine.close();
//
// A page has goto(url), navigate(url) (starts a navigation and returns),
// evaluate(fn, ...args) (fn runs in the page; a promise it returns is
// awaited; the value comes back as JSON brings it), title(),
// setViewport({ width, height }), screenshot({ path }) (the viewport as a
// PNG), mouse.move(x, y)/down()/up()/click(x, y), mouse.clickEach(points, gapMs)
// (a click at each [x, y] of points, the presses gapMs apart, sent to the
// browser as one sequence of input, so that the gaps are the browser's and not
// the driver's, however busy the machine) and mouse.clickTwice(x, y, gapMs),
// keyboard.press(key)/type(text) (keys: Tab, Shift+Tab, Enter, Space,
// Backspace and the digits), click(selector), minimize() and restore() (the
// page hidden, as when its window is minimized or another tab is in front,
// and shown again) and close(); where the engine has them,
// touchscreen.tap(x, y), emulatePhone(), cdp(method, params), cdpSession()
// and raw (puppeteer's page).
//
// What an engine cannot do it names in `cannot`, capability -> why, for the
// checks to say so instead of running:
//   phone           a phone's screen: a mobile viewport at the phone's pixel
//                   ratio, its user agent, and touch in place of the mouse
//   accessibility   the accessibility tree as the browser gives it to
//                   assistive technology
//   installability  the browser's own judgement of whether the page can be
//                   installed as an app
//   forcedColors    the system's forced colours (high contrast mode)
//   tabs            two pages open at once in one context
//
// Whatever ends this process, the browsers, drivers and X servers it started
// go with it.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { sleep } from './checks.mjs';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';
const WEBKIT_WEBDRIVER = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';
const MINIBROWSER = process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const NAVIGATION_MS = 60000;
const EVALUATE_MS = 120000;


// Errors of an evaluation that met a page between two documents: it is tried
// again in the next one.
const BETWEEN_DOCUMENTS = /Execution context was destroyed|Cannot find context with specified id|Cannot find default execution context|Inspected target navigated or closed|no such frame|Realm .* destroyed|navigated|detached/i;

async function retried(evaluate) {
    const end = Date.now() + EVALUATE_MS;
    for (;;) {
        try {
            return await evaluate();
        } catch (error) {
            if (!BETWEEN_DOCUMENTS.test(String(error?.message)) || Date.now() > end)
                throw error;
            await sleep(50);
        }
    }
}

function required(file, what) {
    if (!fs.existsSync(file))
        throw new Error(`${file} is missing (${what})`);
}

// Each process this one starts in a process group of its own, so that its
// helpers go with it; all of them are killed when this process ends.
const started = new Set();
function start(command, args, options) {
    const child = spawn(command, args, { detached: true, ...options });
    started.add(child);
    child.on('exit', () => started.delete(child));
    return child;
}
function kill(child) {
    try {
        process.kill(-child.pid, 'SIGKILL');
    } catch {
        // Gone.
    }
}
process.on('exit', () => started.forEach(kill));
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.once(signal, () => {
        started.forEach(kill);
        process.exit(128 + { SIGHUP: 1, SIGINT: 2, SIGTERM: 15 }[signal]);
    });
}

export async function launch(name, { tools } = {}) {
    switch (name) {
    case 'chromium': return launchChromium(tools);
    case 'firefox': return launchFirefox(tools, {});
    case 'webkit': return launchWebKit();
    default: throw new Error(`unknown engine "${name}" (${ENGINES.join(', ')})`);
    }
}

function puppeteerFrom(tools) {
    if (!tools)
        throw new Error('puppeteer-core is not installed (WEB_TOOLS is not set; scripts/web-tools installs it)');
    return createRequire(path.join(tools, 'x.js'))('puppeteer-core');
}

// ---- Chromium and Firefox, through puppeteer-core

// A puppeteer page with the operations the checks use.
function puppeteerPage(page, clickEach, extra = {}) {
    const m = page.mouse;
    return {
        raw: page,
        mouse: {
            move: (x, y) => m.move(x, y),
            down: () => m.down(),
            up: () => m.up(),
            click: (x, y) => m.click(x, y),
            clickEach,
            clickTwice: (x, y, gapMs) => clickEach([[x, y], [x, y]], gapMs),
        },
        // Space by its name, as Chromium's key table has it and WebDriver
        // BiDi's has not.
        keyboard: {
            async press(key) {
                if (key === 'Shift+Tab') {
                    await page.keyboard.down('Shift');
                    await page.keyboard.press('Tab');
                    await page.keyboard.up('Shift');
                    return;
                }
                await page.keyboard.press(key === 'Space' ? ' ' : key);
            },
            type: (text) => page.keyboard.type(text),
        },
        touchscreen: page.touchscreen,
        async goto(url) {
            await page.goto(url, { waitUntil: 'load', timeout: NAVIGATION_MS });
        },
        navigate(url) {
            page.goto(url, { waitUntil: 'load', timeout: NAVIGATION_MS }).catch(() => {});
        },
        evaluate: (fn, ...args) => retried(() => page.evaluate(fn, ...args)),
        title: () => retried(() => page.title()),
        setViewport: ({ width, height }) => page.setViewport({ width, height }),
        async screenshot({ path: file = null } = {}) {
            const png = Buffer.from(await page.screenshot({ type: 'png' }));
            if (file)
                fs.writeFileSync(file, png);
            return png;
        },
        close: () => page.close(),
        ...extra,
    };
}

// A click in the middle of the element `selector` names, scrolled into view
// first, with the engine's mouse.
async function clickSelector(page, selector) {
    const at = await page.evaluate((s) => {
        const element = document.querySelector(s);
        if (!element)
            return null;
        element.scrollIntoView({ block: 'center', inline: 'center' });
        const r = element.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    }, selector);
    if (!at)
        throw new Error(`no element ${selector} to click`);
    await page.mouse.click(at.x, at.y);
}

// A WebDriver pointer action sequence: a click at each point, the presses
// gapMs apart.
function clickActions(points, gapMs) {
    return points.flatMap(([x, y], i) => [
        ...(i ? [{ type: 'pause', duration: gapMs }] : []),
        { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
}

function withClick(page) {
    page.click = (selector) => clickSelector(page, selector);
    return page;
}

// A puppeteer browser context, its pages made with `wrap`. The profile's own
// context stays; its pages are closed with it.
function wrapContext(context, wrap, own = true) {
    const pages = [];
    return {
        async newPage() {
            const p = await context.newPage();
            pages.push(p);
            return await wrap(p);
        },
        async close() {
            if (own)
                await context.close();
            else
                await Promise.all(pages.map((p) => p.close()));
        },
    };
}

async function launchChromium(tools) {
    required(CHROMIUM, 'Debian package chromium');
    const puppeteer = puppeteerFrom(tools);
    const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'romachika-chromium-'));
    const browser = await puppeteer.launch({
        executablePath: CHROMIUM, headless: true, userDataDir, defaultViewport: { width: 1280, height: 800 },
        timeout: 60000, protocolTimeout: EVALUATE_MS,
        args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--disable-component-update',
               '--disable-background-networking', '--mute-audio', '--window-size=1280,800'],
    });
    const version = (await browser.version()).replace(/^HeadlessChrome\/|^Chrome\//, '');
    const page = (p) => {
        let session = null;
        // The DevTools protocol takes one input event at a time: each press
        // follows the one before after the gap, by this process's clock.
        const clickEach = async (points, gapMs) => {
            session ??= await p.createCDPSession();
            let previous = null, count = 0, at = Date.now();
            for (const [x, y] of points) {
                count = previous && previous[0] === x && previous[1] === y ? count + 1 : 1;
                const mouse = (type) => session.send('Input.dispatchMouseEvent', {
                    type, x, y, button: type === 'mouseMoved' ? 'none' : 'left',
                    buttons: type === 'mousePressed' ? 1 : 0, clickCount: type === 'mouseMoved' ? 0 : count });
                if (previous) {
                    at += gapMs;
                    await sleep(at - Date.now());
                }
                await mouse('mouseMoved');
                await mouse('mousePressed');
                await mouse('mouseReleased');
                previous = [x, y];
            }
        };
        return withClick(puppeteerPage(p, clickEach, {
            // A phone: its screen at its pixel ratio, a phone's layout of the
            // page (mobile), touch for the mouse, and a phone's user agent.
            emulatePhone: ({ width, height, landscape = false }) => p.emulate({
                userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) '
                    + 'Chrome/130.0 Mobile Safari/537.36',
                viewport: { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: landscape },
            }),
            // The page's window minimized (the page hidden) and shown again.
            async minimize() {
                const { windowId } = await this.cdp('Browser.getWindowForTarget');
                await this.cdp('Browser.setWindowBounds', { windowId, bounds: { windowState: 'minimized' } });
            },
            async restore() {
                const { windowId } = await this.cdp('Browser.getWindowForTarget');
                await this.cdp('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal' } });
            },
            // A DevTools protocol session of its own on the page.
            cdpSession: () => p.createCDPSession(),
            async cdp(method, params = {}) {
                session ??= await p.createCDPSession();
                return session.send(method, params);
            },
        }));
    };
    return {
        name: 'chromium',
        label: `Chromium ${version} (headless, DevTools protocol through puppeteer-core)`,
        cannot: {},
        newContext: async () => wrapContext(await browser.createBrowserContext(), page),
        // Chromium judges installability only here: a context made for a
        // page is one of its incognito contexts.
        mainContext: async () => wrapContext(browser.defaultBrowserContext(), page, false),
        // Headless, each page is a window of its own.
        windowContext: async () => wrapContext(await browser.createBrowserContext(), page),
        // The forced colours as the DevTools protocol emulates them: the
        // media feature and the colours the browser forces.
        forcedColorsContext: async () => wrapContext(await browser.createBrowserContext(), async (p) => {
            const wrapped = page(p);
            await wrapped.cdp('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
            return wrapped;
        }),
        async close() {
            await browser.close().catch(() => {});
            fs.rmSync(userDataDir, { recursive: true, force: true });
        },
    };
}

async function launchFirefox(tools, prefs) {
    required(FIREFOX, 'Debian package firefox-esr');
    const puppeteer = puppeteerFrom(tools);
    const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'romachika-firefox-'));
    const browser = await puppeteer.launch({
        browser: 'firefox', protocol: 'webDriverBiDi', executablePath: FIREFOX, headless: true, userDataDir,
        defaultViewport: { width: 1280, height: 800 }, timeout: 60000, protocolTimeout: EVALUATE_MS,
        extraPrefsFirefox: {
            // Firefox gives performance.now() and event times in whole
            // milliseconds, with jitter, unless told otherwise.
            'privacy.reduceTimerPrecision': false,
            ...prefs,
        },
    });
    const version = (await browser.version()).replace(/^firefox\//, '');
    // All the clicks in one WebDriver BiDi action sequence, pauses between.
    const clickEach = (p) => async (points, gapMs) => {
        await p.mainFrame().browsingContext.performActions([{
            type: 'pointer', id: '__puppeteer_mouse', parameters: { pointerType: 'mouse' },
            actions: clickActions(points, gapMs) }]);
    };
    // Firefox's pages are tabs of one window: a page is hidden while another
    // tab is in front, as a minimized window's page is.
    let cover = null;
    const wrap = (p) => withClick(puppeteerPage(p, clickEach(p), {
        async minimize() {
            cover ??= await p.browserContext().newPage();
            await cover.bringToFront();
        },
        restore: () => p.bringToFront(),
    }));
    // A browser of its own, closed with the context.
    const own = async (more) => {
        const other = await launchFirefox(tools, { ...prefs, ...more });
        const context = await other.mainContext();
        return { newPage: () => context.newPage(), close: () => other.close() };
    };
    return {
        name: 'firefox',
        label: `Firefox ESR ${version} (headless, WebDriver BiDi through puppeteer-core)`,
        cannot: {
            phone: 'Firefox has no phone emulation: its desktop build lays the page out in a desktop window '
                + '(no mobile viewport at a phone\'s pixel ratio, no touch screen) and WebDriver BiDi offers none',
            accessibility: 'the accessibility tree is read through the DevTools protocol '
                + '(Accessibility.getFullAXTree), which only Chromium has; WebDriver BiDi has no such command',
            installability: 'the browser\'s judgement of installability is read through the DevTools protocol '
                + '(Page.getInstallabilityErrors), which only Chromium has; Firefox on the desktop installs no web apps',
        },
        newContext: async () => wrapContext(await browser.createBrowserContext(), wrap),
        mainContext: async () => wrapContext(browser.defaultBrowserContext(), wrap, false),
        // The tabs of one window take turns to show: pages that must show
        // side by side are each in a browser of their own.
        windowContext: () => own({}),
        // Firefox forces the system's colours on every page with this
        // setting (Settings, Colours, Override: Always).
        forcedColorsContext: () => own({ 'browser.display.document_color_use': 2 }),
        async close() {
            await browser.close().catch(() => {});
            fs.rmSync(userDataDir, { recursive: true, force: true });
        },
    };
}

// ---- WebKitGTK, through WebKitWebDriver

// An Xvfb on a display it picks, and that display's name.
async function xvfb() {
    const server = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
                         { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    const display = await new Promise((resolve, reject) => {
        let said = '';
        server.stdio[3].on('data', (d) => {
            said += d;
            if (said.includes('\n'))
                resolve(`:${said.trim()}`);
        });
        server.on('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it had a display`)));
        server.on('error', (error) => reject(new Error(`Xvfb: ${error.message} (Debian package xvfb)`)));
    });
    return { display, close: () => kill(server) };
}

async function freePort() {
    const server = net.createServer();
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();
    await new Promise((resolve) => server.close(resolve));
    return port;
}

// The keys as WebDriver names them.
const WEBDRIVER_KEYS = { Tab: '\uE004', Enter: '\uE007', Backspace: '\uE003', Space: ' ' };
function webdriverKey(name) {
    if (WEBDRIVER_KEYS[name])
        return WEBDRIVER_KEYS[name];
    if (/^\d$/.test(name))
        return name;
    throw new Error(`unknown key "${name}"`);
}

// One WebDriver session: a WebKitWebDriver of its own, which starts a
// MiniBrowser with a new, empty profile, and its one window.
async function webkitSession(display) {
    const port = await freePort();
    let said = '';
    const driver = start(WEBKIT_WEBDRIVER, [`--port=${port}`], { env: { ...process.env, DISPLAY: display },
                                                                 stdio: ['ignore', 'pipe', 'pipe'] });
    driver.stdout.on('data', (d) => { said = (said + d).slice(-20000); });
    driver.stderr.on('data', (d) => { said = (said + d).slice(-20000); });
    const base = `http://127.0.0.1:${port}`;
    const call = async (method, url, body) => {
        const response = await fetch(base + url, {
            method, headers: { 'Content-Type': 'application/json' },
            body: body === undefined ? undefined : JSON.stringify(body),
            signal: AbortSignal.timeout(EVALUATE_MS + 10000),
        });
        const reply = await response.json();
        if (!response.ok) {
            throw new Error(`WebDriver ${method} ${url}: ${reply.value?.error}: ${reply.value?.message}`
                            + (/terminated/.test(reply.value?.message) ? `; the driver last said: ${said}` : ''));
        }
        return reply.value;
    };
    for (let end = Date.now() + 10000; ; await sleep(50)) {
        try {
            if ((await call('GET', '/status')).ready)
                break;
        } catch (error) {
            if (Date.now() > end) {
                kill(driver);
                throw new Error(`WebKitWebDriver did not answer within 10 s: ${error.message} ${said}`);
            }
        }
    }
    let session;
    try {
        session = await call('POST', '/session', { capabilities: { alwaysMatch: {
            pageLoadStrategy: 'normal',
            'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } } });
    } catch (error) {
        kill(driver);
        throw error;
    }
    const id = session.sessionId;
    const at = (url) => `/session/${id}${url}`;
    await call('POST', at('/timeouts'), { script: EVALUATE_MS, pageLoad: NAVIGATION_MS });

    const evaluate = (fn, ...args) => retried(async () => {
        const script = `const done = arguments[arguments.length - 1];
            Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
                .then((value) => done({ value: value === undefined ? null : value }),
                      (error) => done({ error: String(error && error.stack || error) }));`;
        const result = await call('POST', at('/execute/async'), { script, args });
        if (result === null)
            throw new Error('no result: navigated');
        if (result.error)
            throw new Error(`in the page: ${result.error}`);
        return result.value;
    });
    const pointer = (actions) => call('POST', at('/actions'), { actions: [
        { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
    const moveTo = (x, y) => ({ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) });
    const keys = (actions) => call('POST', at('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
    const page = {
        version: session.capabilities.browserVersion,
        async goto(url) {
            await call('POST', at('/url'), { url });
        },
        navigate(url) {
            return evaluate((u) => { setTimeout(() => location.assign(u), 0); }, url);
        },
        evaluate,
        title: () => call('GET', at('/title')),
        // The window sized so that its viewport has the size asked for.
        async setViewport({ width, height }) {
            for (let tries = 0; tries < 3; ++tries) {
                const inner = await evaluate(() => ({ width: innerWidth, height: innerHeight }));
                if (inner.width === width && inner.height === height)
                    return;
                const rect = await call('GET', at('/window/rect'));
                await call('POST', at('/window/rect'), { width: rect.width + width - inner.width,
                                                         height: rect.height + height - inner.height });
            }
            const inner = await evaluate(() => `${innerWidth} x ${innerHeight}`);
            throw new Error(`the viewport is ${inner}, not ${width} x ${height}`);
        },
        // What the page draws once it has drawn its latest change: WebKit
        // hands over what was last painted.
        async screenshot({ path: file = null } = {}) {
            await evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
            const png = Buffer.from(await call('GET', at('/screenshot')), 'base64');
            if (file)
                fs.writeFileSync(file, png);
            return png;
        },
        mouse: {
            move: (x, y) => pointer([moveTo(x, y)]),
            down: () => pointer([{ type: 'pointerDown', button: 0 }]),
            up: () => pointer([{ type: 'pointerUp', button: 0 }]),
            click: (x, y) => pointer([moveTo(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]),
            clickEach: (points, gapMs) => pointer(clickActions(points, gapMs)),
            clickTwice: (x, y, gapMs) => pointer(clickActions([[x, y], [x, y]], gapMs)),
        },
        keyboard: {
            press: (name) => keys(name === 'Shift+Tab'
                ? [{ type: 'keyDown', value: '\uE008' }, { type: 'keyDown', value: '\uE004' }, { type: 'keyUp', value: '\uE004' },
                   { type: 'keyUp', value: '\uE008' }]
                : [{ type: 'keyDown', value: webdriverKey(name) }, { type: 'keyUp', value: webdriverKey(name) }]),
            type: (text) => keys([...text].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }])),
        },
        minimize: () => call('POST', at('/window/minimize'), {}),
        async restore() {
            const rect = await call('GET', at('/window/rect'));
            await call('POST', at('/window/rect'), { width: rect.width, height: rect.height });
        },
        async close() {
            await call('DELETE', `/session/${id}`).catch(() => {});
            kill(driver);
        },
    };
    return withClick(page);
}

async function launchWebKit() {
    required(WEBKIT_WEBDRIVER, 'Debian package webkitgtk-webdriver');
    required(MINIBROWSER, 'Debian package libwebkit2gtk-4.1-0');
    const x = await xvfb();
    let version = null;
    const engine = {
        name: 'webkit',
        label: null,
        cannot: {
            phone: 'WebKitGTK\'s WebDriver has no device emulation: MiniBrowser is a desktop window '
                + '(no mobile viewport at a phone\'s pixel ratio, no touch screen)',
            accessibility: 'the accessibility tree is read through the DevTools protocol '
                + '(Accessibility.getFullAXTree), which only Chromium has; WebDriver has no such command',
            installability: 'the browser\'s judgement of installability is read through the DevTools protocol '
                + '(Page.getInstallabilityErrors), which only Chromium has; WebDriver has no such command',
            forcedColors: 'WebKitGTK forces no system colours (it has no high contrast mode to follow) and its '
                + 'WebDriver emulates no media features',
            tabs: 'a context here is a WebDriver session of MiniBrowser, which holds one page',
        },
        // A context is a WebDriver session of its own: a new MiniBrowser with
        // a new profile, holding one page.
        async newContext() {
            const page = await webkitSession(x.display);
            version ??= page.version;
            engine.label = `WebKitGTK ${version} (MiniBrowser on Xvfb, WebDriver)`;
            let given = false;
            return {
                async newPage() {
                    if (given)
                        throw new Error('a WebKit context holds one page');
                    given = true;
                    await page.setViewport({ width: 1280, height: 800 });
                    return page;
                },
                close: () => page.close(),
            };
        },
        mainContext: () => engine.newContext(),
        windowContext: () => engine.newContext(),
        async close() {
            x.close();
        },
    };
    // The version, from a first session.
    const probe = await engine.newContext();
    await probe.close();
    return engine;
}
