// The advance's timing in Debian's Firefox ESR, headless, driven over
// WebDriver BiDi by puppeteer-core (from bench/web; it launches the browser
// it is given and downloads none). The pointer's presses are BiDi input
// actions, which Firefox turns into real mouse events in the page.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

import { measureAdvance } from './bench-frames.mjs';

const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';

export async function advance(origin, tools) {
    if (!tools)
        throw new Error('puppeteer-core is not installed (BENCH_TOOLS is not set; scripts/bench-web installs it)');
    if (!fs.existsSync(FIREFOX))
        throw new Error(`${FIREFOX} is missing (Debian package firefox-esr)`);
    const puppeteer = createRequire(path.join(tools, 'x.js'))('puppeteer-core');
    const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'romachika-bench-firefox-'));
    const browser = await puppeteer.launch({
        browser: 'firefox', protocol: 'webDriverBiDi', executablePath: FIREFOX, headless: true, userDataDir,
        defaultViewport: { width: 1280, height: 800 }, timeout: 60000,
        // Firefox gives performance.now() and event times in whole
        // milliseconds unless told otherwise; frames are 16.7 ms apart.
        extraPrefsFirefox: { 'privacy.reduceTimerPrecision': false },
    });
    try {
        const label = `Firefox ESR (${(await browser.version()).replace(/^firefox\//, '')}, headless, WebDriver BiDi`
            + ' input actions)';
        const page = await browser.newPage();
        await page.goto(origin);
        await page.waitForFunction(() => document.body.dataset.state === 'running', { timeout: 60000 });
        await page.click('#Form1 [data-name="Command1"]');
        await page.waitForFunction(() => document.querySelector('#Form1 [data-name="Text1"]').value !== '');
        const summary = await measureAdvance({
            evaluate: (fn, ...args) => page.evaluate(fn, ...args),
            move: (x, y) => page.mouse.move(x, y),
            async press() {
                await page.mouse.down();
                await page.mouse.up();
            },
        });
        return { label, summary };
    } finally {
        await browser.close();
        fs.rmSync(userDataDir, { recursive: true, force: true });
    }
}
