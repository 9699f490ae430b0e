// Drives Chromium through the Chrome DevTools Protocol, with nothing but
// node: the browser runs with --remote-debugging-pipe, reads commands on its
// file descriptor 3 and writes replies and events on 4, each message JSON
// ended by a NUL byte. Pages are reached through flattened sessions (the
// sessionId on each message). Only what the page's tests use is here.
//
//   const browser = await launch({ executable, userDataDir, args });
//   const page = await browser.newPage();      // or (await browser.createBrowserContext()).newPage()
//   await page.goto(url);                      // waits for the load event
//   await page.evaluate((a) => a + 1, 1);      // 2
//   await browser.close();
//
// Every command has a time limit, so that a browser that stops answering
// fails the run with the command's name instead of hanging it; the browser's
// whole process group is killed when the browser is closed and whenever this
// process ends.
import { spawn } from 'node:child_process';
import fs from 'node:fs';

const COMMAND_MS = 30000;
const EVALUATE_MS = 120000;
const NAVIGATION_MS = 60000;

// The switches a test browser needs besides the caller's: no first-run
// dialogs, no throttling of pages in the background or of their timers, no
// background traffic, colours in sRGB whatever the machine's profile.
const DEFAULT_ARGS = [
    '--headless', '--hide-scrollbars', '--mute-audio',
    '--allow-pre-commit-input',
    '--disable-background-networking',
    '--disable-background-timer-throttling',
    '--disable-backgrounding-occluded-windows',
    '--disable-breakpad',
    '--disable-client-side-phishing-detection',
    '--disable-component-extensions-with-background-pages',
    '--disable-crash-reporter',
    '--disable-default-apps',
    '--disable-dev-shm-usage',
    '--disable-extensions',
    '--disable-hang-monitor',
    '--disable-infobars',
    '--disable-ipc-flooding-protection',
    '--disable-popup-blocking',
    '--disable-prompt-on-repost',
    '--disable-renderer-backgrounding',
    '--disable-search-engine-choice-screen',
    '--disable-sync',
    '--enable-automation',
    '--force-color-profile=srgb',
    '--metrics-recording-only',
    '--no-first-run',
    '--password-store=basic',
    '--use-mock-keychain',
    '--disable-features=Translate,AcceptCHFrame,MediaRouter,OptimizationHints,ProcessPerSiteUpToMainFrameThreshold,IsolateSandboxedIframes',
];

// Errors of an evaluation that met a page between two documents: it is
// tried again in the next one.
const BETWEEN_DOCUMENTS = /Execution context was destroyed|Cannot find default execution context|Inspected target navigated or closed/;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class ProtocolError extends Error {}

// The pipe to the browser: numbered commands, their replies, and events
// handed to the session they name.
class Connection {
    #out;
    #nextId = 1;
    #pending = new Map();
    #sessions = new Map();
    #closedWith = null;
    #chunks = [];

    constructor(input, output) {
        this.#out = input;
        output.on('data', (data) => this.#receive(data));
        // A write after the browser is gone is reported through #closedWith.
        input.on('error', () => {});
    }

    #receive(data) {
        let start = 0;
        for (let end = data.indexOf(0); end !== -1; start = end + 1, end = data.indexOf(0, start)) {
            this.#chunks.push(data.subarray(start, end));
            const text = Buffer.concat(this.#chunks).toString('utf8');
            this.#chunks = [];
            this.#dispatch(JSON.parse(text));
        }
        if (start < data.length)
            this.#chunks.push(Buffer.from(data.subarray(start)));
    }

    #dispatch(message) {
        if (message.id !== undefined) {
            const call = this.#pending.get(message.id);
            if (!call)
                return;
            this.#pending.delete(message.id);
            clearTimeout(call.timer);
            if (message.error)
                call.reject(new ProtocolError(`${call.method}: ${message.error.message}`
                                              + (message.error.data ? ` (${message.error.data})` : '')));
            else
                call.resolve(message.result);
            return;
        }
        const session = this.#sessions.get(message.sessionId);
        if (session)
            session.event(message.method, message.params);
    }

    send(method, params = {}, sessionId = undefined, timeout = COMMAND_MS) {
        if (this.#closedWith)
            return Promise.reject(new Error(`${method}: ${this.#closedWith}`));
        const id = this.#nextId++;
        const message = { id, method, params };
        if (sessionId)
            message.sessionId = sessionId;
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                this.#pending.delete(id);
                reject(new Error(`${method}: no answer from the browser within ${timeout / 1000} s`));
            }, timeout);
            this.#pending.set(id, { method, resolve, reject, timer });
            this.#out.write(JSON.stringify(message) + '\0');
        });
    }

    addSession(id, session) { this.#sessions.set(id, session); }
    removeSession(id) { this.#sessions.delete(id); }

    // The browser is gone: every command waiting for it fails with why.
    closed(reason) {
        this.#closedWith = reason;
        for (const [id, call] of this.#pending) {
            clearTimeout(call.timer);
            call.reject(new Error(`${call.method}: ${reason}`));
            this.#pending.delete(id);
        }
    }
}

// The keys the tests press, by name, as a US keyboard sends them.
const KEYS = {
    Backspace: { keyCode: 8, code: 'Backspace', key: 'Backspace' },
    Tab: { keyCode: 9, code: 'Tab', key: 'Tab' },
    Enter: { keyCode: 13, code: 'Enter', key: 'Enter', text: '\r' },
    Space: { keyCode: 32, code: 'Space', key: ' ' },
};
for (let d = 0; d <= 9; ++d)
    KEYS[String(d)] = { keyCode: 48 + d, code: `Digit${d}`, key: String(d) };

function keyOf(name) {
    const key = KEYS[name];
    if (!key)
        throw new Error(`unknown key "${name}"`);
    return { text: key.key.length === 1 ? key.key : '', ...key };
}

class Keyboard {
    #page;
    constructor(page) { this.#page = page; }

    async down(name) {
        const k = keyOf(name);
        await this.#page.send('Input.dispatchKeyEvent', {
            type: k.text ? 'keyDown' : 'rawKeyDown', modifiers: 0, windowsVirtualKeyCode: k.keyCode,
            code: k.code, key: k.key, text: k.text, unmodifiedText: k.text, autoRepeat: false, location: 0,
            isKeypad: false,
        });
    }

    async up(name) {
        const k = keyOf(name);
        await this.#page.send('Input.dispatchKeyEvent', {
            type: 'keyUp', modifiers: 0, key: k.key, windowsVirtualKeyCode: k.keyCode, code: k.code, location: 0,
        });
    }

    async press(name) {
        await this.down(name);
        await this.up(name);
    }

    // Each character a key has is pressed; others are put in as text.
    async type(text) {
        for (const c of text) {
            if (KEYS[c])
                await this.press(c);
            else
                await this.#page.send('Input.insertText', { text: c });
        }
    }
}

class Mouse {
    #page;
    #x = 0;
    #y = 0;
    #pressed = false;
    constructor(page) { this.#page = page; }

    #event(type, extra = {}) {
        return this.#page.send('Input.dispatchMouseEvent', {
            type, x: this.#x, y: this.#y, modifiers: 0, buttons: this.#pressed ? 1 : 0, ...extra,
        });
    }

    async move(x, y) {
        this.#x = x;
        this.#y = y;
        await this.#event('mouseMoved', { button: this.#pressed ? 'left' : 'none' });
    }

    async down() {
        if (this.#pressed)
            throw new Error('the mouse button is already down');
        this.#pressed = true;
        await this.#event('mousePressed', { button: 'left', clickCount: 1 });
    }

    async up() {
        if (!this.#pressed)
            throw new Error('the mouse button is not down');
        this.#pressed = false;
        await this.#event('mouseReleased', { button: 'left', clickCount: 1 });
    }

    async click(x, y) {
        await this.move(x, y);
        await this.down();
        await this.up();
    }
}

class Touchscreen {
    #page;
    #nextId = 1;
    constructor(page) { this.#page = page; }

    // One finger down and up again at a point of the page.
    async tap(x, y) {
        const point = { x: Math.round(x), y: Math.round(y), radiusX: 0.5, radiusY: 0.5, force: 0.5, id: this.#nextId++ };
        await this.#page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point], modifiers: 0 });
        await this.#page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point], modifiers: 0 });
    }
}

// A tab, through a session of its own.
class Page {
    #connection;
    #targetId;
    #sessionId;
    #frameId = null;
    // Lifecycle events of the main frame seen so far, by loader (document).
    #lifecycle = new Map();
    #waiters = new Set();
    // Sessions on service workers held while the network is off.
    #workerSessions = [];

    constructor(connection, targetId, sessionId) {
        this.#connection = connection;
        this.#targetId = targetId;
        this.#sessionId = sessionId;
        this.keyboard = new Keyboard(this);
        this.mouse = new Mouse(this);
        this.touchscreen = new Touchscreen(this);
        connection.addSession(sessionId, this);
    }

    static async open(connection, browserContextId) {
        const { targetId } = await connection.send('Target.createTarget',
            { url: 'about:blank', ...(browserContextId ? { browserContextId } : {}) });
        const { sessionId } = await connection.send('Target.attachToTarget', { targetId, flatten: true });
        const page = new Page(connection, targetId, sessionId);
        const [{ frameTree }] = await Promise.all([
            page.send('Page.getFrameTree'),
            page.send('Page.enable'),
            page.send('Page.setLifecycleEventsEnabled', { enabled: true }),
            page.send('Runtime.enable'),
            page.send('Network.enable'),
        ]);
        page.#frameId = frameTree.frame.id;
        return page;
    }

    // A raw protocol command on this page's session.
    send(method, params = {}, timeout = COMMAND_MS) {
        return this.#connection.send(method, params, this.#sessionId, timeout);
    }

    event(method, params) {
        if (method === 'Page.lifecycleEvent' && params.frameId === this.#frameId) {
            if (!this.#lifecycle.has(params.loaderId))
                this.#lifecycle.set(params.loaderId, new Set());
            this.#lifecycle.get(params.loaderId).add(params.name);
            for (const waiter of this.#waiters)
                waiter();
        }
    }

    // Loads `url` and waits for its load event. A navigation the browser
    // refuses (the network off, an unknown host...) throws its error.
    async goto(url) {
        this.#lifecycle.clear();
        const result = await this.send('Page.navigate', { url, frameId: this.#frameId }, NAVIGATION_MS);
        if (result.errorText)
            throw new Error(`navigation to ${url} failed: ${result.errorText}`);
        if (!result.loaderId)
            return;
        await new Promise((resolve, reject) => {
            const look = () => {
                if (this.#lifecycle.get(result.loaderId)?.has('load')) {
                    done();
                    resolve();
                }
            };
            const timer = setTimeout(() => {
                done();
                reject(new Error(`${url} did not finish loading within ${NAVIGATION_MS / 1000} s`));
            }, NAVIGATION_MS);
            const done = () => {
                clearTimeout(timer);
                this.#waiters.delete(look);
            };
            this.#waiters.add(look);
            look();
        });
    }

    // Runs `fn` (a function, with `args` passed as JSON) or an expression in
    // the page, waits for a promise it returns, and returns the value as
    // JSON brings it back. An exception in the page throws its text.
    async evaluate(fn, ...args) {
        const expression = typeof fn === 'function'
            ? `(${fn})(${args.map((a) => (a === undefined ? 'undefined' : JSON.stringify(a))).join(', ')})`
            : String(fn);
        const end = Date.now() + EVALUATE_MS;
        for (;;) {
            let reply;
            try {
                reply = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true,
                                                              userGesture: true }, EVALUATE_MS);
            } catch (error) {
                if (error instanceof ProtocolError && BETWEEN_DOCUMENTS.test(error.message) && Date.now() < end) {
                    await sleep(50);
                    continue;
                }
                throw error;
            }
            const { result, exceptionDetails } = reply;
            if (exceptionDetails) {
                if (BETWEEN_DOCUMENTS.test(exceptionDetails.exception?.description ?? exceptionDetails.text ?? '')
                    && Date.now() < end) {
                    await sleep(50);
                    continue;
                }
                const what = exceptionDetails.exception?.description || exceptionDetails.exception?.value
                    || exceptionDetails.text;
                throw new Error(`in the page: ${what} (line ${exceptionDetails.lineNumber + 1} of `
                                + `${expression.length > 200 ? expression.slice(0, 200) + '...' : expression})`);
            }
            return result.value;
        }
    }

    // Runs `fn` in every document this page loads from now on, before the
    // document's own scripts.
    async evaluateOnNewDocument(fn) {
        await this.send('Page.addScriptToEvaluateOnNewDocument', { source: `(${fn})()` });
    }

    title() {
        return this.evaluate(() => document.title);
    }

    // A click in the middle of the element `selector` names, scrolled into
    // view first.
    async click(selector) {
        const at = await this.evaluate((s) => {
            const element = document.querySelector(s);
            if (!element)
                return null;
            element.scrollIntoView({ block: 'center', inline: 'center' });
            const r = element.getBoundingClientRect();
            return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
        }, selector);
        if (!at)
            throw new Error(`no element ${selector} to click`);
        await this.mouse.click(at.x, at.y);
    }

    // The viewport's size in CSS pixels, its pixel ratio, a phone's layout
    // (mobile) and touch events in place of the mouse's.
    async setViewport({ width, height, deviceScaleFactor = 1, isMobile = false, hasTouch = false }) {
        await Promise.all([
            this.send('Emulation.setDeviceMetricsOverride', { mobile: isMobile, width, height, deviceScaleFactor,
                screenOrientation: { angle: 0, type: 'portraitPrimary' } }),
            this.send('Emulation.setTouchEmulationEnabled', { enabled: hasTouch }),
        ]);
    }

    // A device: its user agent and viewport, for the documents loaded after.
    async emulate({ userAgent, viewport }) {
        await Promise.all([
            this.send('Network.setUserAgentOverride', { userAgent }),
            this.setViewport(viewport),
        ]);
    }

    // The network off (or on again) for this page and for the service
    // workers of its browser context. A service worker fetches on its own
    // account, beyond the page's conditions: were it left online, a worker
    // that stores nothing would pass for one that keeps the page working
    // offline. The workers stay attached while the network is off, which
    // also keeps them from being stopped and started again without it.
    async setOfflineMode(offline) {
        const conditions = { offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };
        await this.send('Network.emulateNetworkConditions', conditions);
        for (const sessionId of this.#workerSessions) {
            await this.#connection.send('Network.emulateNetworkConditions', conditions, sessionId, 5000).catch(() => {});
            await this.#connection.send('Target.detachFromTarget', { sessionId }, undefined, 5000).catch(() => {});
        }
        this.#workerSessions = [];
        if (!offline)
            return;
        const { targetInfo: own } = await this.#connection.send('Target.getTargetInfo', { targetId: this.#targetId });
        const { targetInfos } = await this.#connection.send('Target.getTargets');
        // A worker on its way out (one whose install failed) may no longer
        // answer: it is left to go.
        for (const worker of targetInfos) {
            if (worker.type !== 'service_worker' || worker.browserContextId !== own.browserContextId)
                continue;
            try {
                const { sessionId } = await this.#connection.send('Target.attachToTarget',
                                                                  { targetId: worker.targetId, flatten: true }, undefined, 5000);
                this.#workerSessions.push(sessionId);
                await this.#connection.send('Network.enable', {}, sessionId, 5000);
                await this.#connection.send('Network.emulateNetworkConditions', conditions, sessionId, 5000);
            } catch {
                // Gone.
            }
        }
    }

    // The viewport as a PNG (only `clip`, {x, y, width, height} in CSS pixels
    // of the page, where given; whole pixels, as the browser draws them);
    // written to `path` as well where given.
    async screenshot({ clip = null, path = null } = {}) {
        let region = null;
        if (clip) {
            const x = Math.round(clip.x), y = Math.round(clip.y);
            region = { x, y, width: Math.round(clip.width + clip.x - x), height: Math.round(clip.height + clip.y - y),
                       scale: 1 };
        }
        const { data } = await this.send('Page.captureScreenshot', {
            format: 'png', fromSurface: true, captureBeyondViewport: false, ...(region ? { clip: region } : {}),
        });
        const png = Buffer.from(data, 'base64');
        if (path)
            fs.writeFileSync(path, png);
        return png;
    }

    async close() {
        await this.#connection.send('Target.closeTarget', { targetId: this.#targetId });
        this.#connection.removeSession(this.#sessionId);
    }
}

// A browser context: pages with storage, caches and service workers of their
// own, thrown away with it.
class BrowserContext {
    #connection;
    #id;
    constructor(connection, id) {
        this.#connection = connection;
        this.#id = id;
    }

    newPage() {
        return Page.open(this.#connection, this.#id);
    }

    async close() {
        await this.#connection.send('Target.disposeBrowserContext', { browserContextId: this.#id });
    }
}

class Browser {
    #child;
    #connection;
    #exited;

    constructor(child, connection, exited) {
        this.#child = child;
        this.#connection = connection;
        this.#exited = exited;
    }

    newPage() {
        return Page.open(this.#connection);
    }

    async createBrowserContext() {
        const { browserContextId } = await this.#connection.send('Target.createBrowserContext');
        return new BrowserContext(this.#connection, browserContextId);
    }

    // Asks the browser to quit and waits a little for it; then, whatever
    // happened, kills what is left of its process group.
    async close() {
        let timer = null;
        try {
            await Promise.race([
                this.#connection.send('Browser.close', {}, undefined, 5000).catch(() => {}).then(() => this.#exited),
                new Promise((resolve) => { timer = setTimeout(resolve, 10000); }),
            ]);
        } finally {
            clearTimeout(timer);
            killGroup(this.#child);
        }
    }
}

function killGroup(child) {
    try {
        process.kill(-child.pid, 'SIGKILL');
    } catch {
        // Already gone.
    }
}

// Starts `executable` headless with a new profile in `userDataDir` and the
// switches in `args`, and waits until it answers.
export async function launch({ executable = '/usr/bin/chromium', userDataDir, args = [] }) {
    const child = spawn(executable, [...DEFAULT_ARGS, `--user-data-dir=${userDataDir}`, '--remote-debugging-pipe',
                                     ...args, 'about:blank'], {
        // A process group of its own, so that the browser's helpers go
        // with it.
        detached: true,
        stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
    });
    const kill = () => killGroup(child);
    process.on('exit', kill);
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
        process.once(signal, () => {
            kill();
            process.exit(128 + { SIGHUP: 1, SIGINT: 2, SIGTERM: 15 }[signal]);
        });
    }
    // What the browser last said, for when it ends unasked.
    let said = '';
    child.stderr.on('data', (data) => { said = (said + data.toString()).slice(-4000); });
    const connection = new Connection(child.stdio[3], child.stdio[4]);
    const exited = new Promise((resolve) => {
        const gone = (why) => {
            connection.closed(`the browser ended (${why})${said.trim() ? '; it last said:\n' + said.trim() : ''}`);
            resolve();
        };
        child.on('exit', (code, signal) => gone(signal ? `signal ${signal}` : `exit status ${code}`));
        child.on('error', (error) => gone(error.message));
    });
    try {
        await connection.send('Browser.getVersion');
    } catch (error) {
        kill();
        throw new Error(`${executable} did not start: ${error.message}`);
    }
    return new Browser(child, connection, exited);
}
