// What the page's checks share: running named checks in one engine and
// counting them, the expectations, waiting for a condition, and reading the
// page's state.
import fs from 'node:fs';
import path from 'node:path';

let passed = 0, failed = 0, skipped = 0;
let engine = null;
// WEB_CHECKS=REGEX runs only the checks whose names match (the others count
// as neither passed, failed nor skipped).
const only = process.env.WEB_CHECKS ? new RegExp(process.env.WEB_CHECKS) : null;

// The engine the checks run in (engines.mjs): its name heads each line, and
// what it cannot do skips the checks that need it.
export function inEngine(e) {
    engine = e;
}

// Runs `body` as the check `name`, unless the engine lacks one of `needs`
// (capabilities as engines.mjs names them), which prints why and counts the
// check as skipped.
export async function check(name, body, { needs = [] } = {}) {
    if (only && !only.test(name))
        return;
    const lacking = needs.find((n) => engine.cannot[n]);
    if (lacking) {
        ++skipped;
        console.log(`SKIP ${engine.name}: ${name}: ${engine.cannot[lacking]}`);
        return;
    }
    const started = Date.now();
    try {
        await body();
        ++passed;
        console.log(`PASS ${engine.name}: ${name} (${Date.now() - started} ms)`);
    } catch (error) {
        ++failed;
        console.log(`FAIL ${engine.name}: ${name}: ${error && error.stack || error}`);
    }
}

// Whether the check `name` runs (WEB_CHECKS), for checks whose work begins
// before they are judged.
export function selected(name) {
    return !only || only.test(name);
}

// The counts so far: { passed, failed, skipped }.
export function counts() {
    return { passed, failed, skipped };
}

export function expect(condition, message) {
    if (!condition)
        throw new Error(message);
}

export function expectSame(got, wanted, what) {
    expect(JSON.stringify(got) === JSON.stringify(wanted),
           `${what}:\n    got      ${JSON.stringify(got)}\n    expected ${JSON.stringify(wanted)}`);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The paragraphs of the page's message box, where it says why it cannot run
// or that the program has ended.
export const messageLines = (page) => page.evaluate(() =>
    [...document.querySelectorAll('#message p')].map((p) => p.textContent));

export async function until(what, probe, timeout = 30000, interval = 50) {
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

// The folder of a built page's release, as its index.html names it:
// "r/RELEASE/".
export function releasePath(site) {
    const release = fs.readFileSync(path.join(site, 'index.html'), 'utf8').match(/data-release="([0-9a-f]+)"/);
    if (!release)
        throw new Error(`${site}/index.html names no release`);
    return `r/${release[1]}/`;
}

// What the page is doing: 'running' (its window shows), 'message' (it says
// why it cannot run), 'ended', or undefined while it loads.
export const state = (page) => page.evaluate(() => document.body?.dataset.state);
