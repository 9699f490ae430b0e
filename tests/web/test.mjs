// make test-web: the page's checks (run.mjs) in Chromium, Firefox ESR and
// WebKitGTK, one node process per engine, side by side: each engine's checks
// wait on the page far more than they compute, and the timing checks only
// hold the page to "never early", which a busy machine cannot break. Each
// engine's lines are printed together once it is done, then the counts per
// engine and in all.
//   node test.mjs SITE [SITE_B]
// WEB_ENGINES=chromium,webkit runs only those engines; WEB_CHECKS=REGEX only
// the checks whose names match.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { ENGINES } from './engines.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const engines = process.env.WEB_ENGINES ? process.env.WEB_ENGINES.split(',').map((e) => e.trim()) : ENGINES;
for (const e of engines) {
    if (!ENGINES.includes(e)) {
        console.error(`test-web: unknown engine "${e}" in WEB_ENGINES (${ENGINES.join(', ')})`);
        process.exit(2);
    }
}

const started = Date.now();
const children = new Set();
process.on('exit', () => children.forEach((c) => c.kill('SIGTERM')));

function run(engine) {
    return new Promise((resolve) => {
        const child = spawn(process.execPath, [path.join(here, 'run.mjs'), engine, ...process.argv.slice(2)],
                            { stdio: ['ignore', 'pipe', 'pipe'] });
        children.add(child);
        let said = '';
        child.stdout.on('data', (d) => { said += d; });
        child.stderr.on('data', (d) => { said += d; });
        child.on('close', (code, signal) => {
            children.delete(child);
            const seconds = ((Date.now() - started) / 1000).toFixed(0);
            const counted = said.match(new RegExp(`^${engine}: (\\d+) passed, (\\d+) failed, (\\d+) skipped$`, 'm'));
            process.stdout.write(`\n== ${engine} (done after ${seconds} s)\n${said}`);
            if (!counted || code !== (Number(counted[2]) ? 1 : 0)) {
                console.log(`test-web: ${engine} ended with ${signal ?? `exit status ${code}`}`
                            + `${counted ? '' : ' before its counts'}`);
                resolve({ engine, passed: counted ? Number(counted[1]) : 0, failed: (counted ? Number(counted[2]) : 0) + 1,
                          skipped: counted ? Number(counted[3]) : 0 });
                return;
            }
            resolve({ engine, passed: Number(counted[1]), failed: Number(counted[2]), skipped: Number(counted[3]) });
        });
    });
}

const results = await Promise.all(engines.map(run));
console.log(`\n== test-web: ${((Date.now() - started) / 1000).toFixed(0)} s`);
const total = { passed: 0, failed: 0, skipped: 0 };
for (const r of results) {
    console.log(`${r.engine}: ${r.passed} passed, ${r.failed} failed, ${r.skipped} skipped`);
    for (const k of Object.keys(total))
        total[k] += r[k];
}
console.log(`all: ${total.passed} passed, ${total.failed} failed, ${total.skipped} skipped`);
process.exit(total.failed ? 1 : 0);
