// The advance's timing in Debian's WebKitGTK: its MiniBrowser driven through
// WebKitWebDriver (classic WebDriver over HTTP, from node's fetch), on an Xvfb
// of its own. The pointer's presses are WebDriver actions, which WebKit
// turns into real mouse events in the page.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

import { measureAdvance } from './bench-frames.mjs';

const DRIVER = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';
const MINIBROWSER = process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function start(command, args, options) {
    const child = spawn(command, args, { detached: true, ...options });
    const kill = () => { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ } };
    process.on('exit', kill);
    return { child, kill };
}

// An Xvfb on a display it picks, and that display's name.
async function xvfb() {
    const server = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                         { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    const display = await new Promise((resolve, reject) => {
        let said = '';
        server.child.stdio[3].on('data', (d) => {
            said += d;
            if (said.includes('\n'))
                resolve(`:${said.trim()}`);
        });
        server.child.on('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it had a display`)));
        server.child.on('error', (error) => reject(new Error(`Xvfb: ${error.message} (Debian package xvfb)`)));
    });
    return { display, kill: server.kill };
}

async function freePort() {
    const server = net.createServer();
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();
    await new Promise((resolve) => server.close(resolve));
    return port;
}

export async function advance(origin) {
    for (const [file, what] of [[DRIVER, 'Debian package webkitgtk-webdriver'],
                                [MINIBROWSER, 'Debian package libwebkit2gtk-4.1-0']]) {
        if (!fs.existsSync(file))
            throw new Error(`${file} is missing (${what})`);
    }
    const x = await xvfb();
    const port = await freePort();
    let said = '';
    const driver = start(DRIVER, [`--port=${port}`], { env: { ...process.env, DISPLAY: x.display },
                                                       stdio: ['ignore', 'pipe', 'pipe'] });
    driver.child.stdout.on('data', (d) => { said = (said + d).slice(-2000); });
    driver.child.stderr.on('data', (d) => { said = (said + d).slice(-2000); });
    const base = `http://127.0.0.1:${port}`;
    const call = async (method, url, body) => {
        const response = await fetch(base + url, { method, headers: { 'Content-Type': 'application/json' },
                                                   body: body === undefined ? undefined : JSON.stringify(body) });
        const reply = await response.json();
        if (!response.ok)
            throw new Error(`WebDriver ${method} ${url}: ${reply.value?.error}: ${reply.value?.message}`);
        return reply.value;
    };
    try {
        for (let end = Date.now() + 10000; ; await sleep(50)) {
            try {
                if ((await call('GET', '/status')).ready)
                    break;
            } catch (error) {
                if (Date.now() > end)
                    throw new Error(`WebKitWebDriver did not answer within 10 s: ${error.message} ${said}`);
            }
        }
        const session = await call('POST', '/session', { capabilities: { alwaysMatch: {
            'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } } });
        const id = session.sessionId;
        const version = session.capabilities.browserVersion;
        try {
            const evaluate = async (fn, ...args) => {
                const script = `const done = arguments[arguments.length - 1];
                    Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
                        .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
                const result = await call('POST', `/session/${id}/execute/async`, { script, args });
                if (result.error)
                    throw new Error(`in the page: ${result.error}`);
                return result.value;
            };
            const until = async (what, fn) => {
                for (let end = Date.now() + 60000; !(await evaluate(fn)); await sleep(20)) {
                    if (Date.now() > end)
                        throw new Error(`timed out waiting for ${what}`);
                }
            };
            await call('POST', `/session/${id}/timeouts`, { script: 60000 });
            await call('POST', `/session/${id}/window/rect`, { width: 1280, height: 900 });
            await call('POST', `/session/${id}/url`, { url: origin });
            await until('the window', () => document.body.dataset.state === 'running');
            const pointer = (actions) => call('POST', `/session/${id}/actions`, { actions: [
                { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
            const move = (x, y) => pointer([{ type: 'pointerMove', duration: 0, origin: 'viewport',
                                              x: Math.round(x), y: Math.round(y) }]);
            const press = () => pointer([{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
            const start = await evaluate(() => {
                const r = document.querySelector('#Form1 [data-name="Command1"]').getBoundingClientRect();
                return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
            });
            await move(start.x, start.y);
            await press();
            await until('the drill to start', () => document.querySelector('#Form1 [data-name="Text1"]').value !== '');
            const summary = await measureAdvance({ evaluate, move, press });
            return { label: `WebKitGTK (${version}, MiniBrowser on Xvfb, WebDriver actions)`, summary };
        } finally {
            await call('DELETE', `/session/${id}`).catch(() => {});
        }
    } finally {
        driver.kill();
        x.kill();
    }
}
