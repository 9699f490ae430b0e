// Runs the Qt Test suites built for the browser (romachika-suites/), one
// after another, each as a WebAssembly module of its own started through
// Qt's loader with Qt Test's plain-text log on its standard output.
//
// The results are in window.romachikaSuites and in the page's text:
//   { done, running, suites: [{ name, passed, failed, skipped, blacklisted,
//     status, reason, ok, seconds, log }], passed, failed, skipped }
// passed/failed/skipped are Qt Test's own counts from its "Totals:" line:
// test functions, a data-driven function counting once per row, and
// initTestCase/cleanupTestCase among them. status is what QTest::qExec
// returned (the number of failures); a suite that crashes, gives no totals
// or runs past its time limit fails with a reason. A suite that blocks the
// page's thread for good cannot be stopped from here: the driver
// (suites.mjs) sees the page stop answering.
'use strict';

(() => {
    const params = new URLSearchParams(location.search);
    const limitMs = 1000 * Number(params.get('limit') || 120);
    const results = { done: false, running: null, suites: [], passed: 0, failed: 0, skipped: 0 };
    window.romachikaSuites = results;

    const summary = document.getElementById('summary');
    const lines = document.getElementById('results');
    const screens = document.getElementById('screens');

    function loadScript(file) {
        return new Promise((resolve, reject) => {
            const script = document.createElement('script');
            script.src = file;
            script.onload = resolve;
            script.onerror = () => reject(new Error(`${file} could not be loaded`));
            document.head.append(script);
        });
    }

    const TOTALS = /^Totals: (\d+) passed, (\d+) failed, (\d+) skipped, (\d+) blacklisted/;

    // Reads a suite's log into its counts; without a totals line (a crash),
    // counts the functions that reported so far.
    function count(log) {
        for (const line of log) {
            const m = TOTALS.exec(line);
            if (m)
                return { totals: true, passed: +m[1], failed: +m[2], skipped: +m[3], blacklisted: +m[4] };
        }
        const starting = (word) => log.filter((line) => line.startsWith(word)).length;
        return { totals: false, passed: starting('PASS   :'), failed: starting('FAIL!  :'),
                 skipped: starting('SKIP   :'), blacklisted: 0 };
    }

    function runSuite(name) {
        const started = performance.now();
        const log = [];
        const screen = document.createElement('div');
        screens.append(screen);
        return new Promise((resolve) => {
            let settled = false;
            let timer = 0;
            function finish(status, reason) {
                if (settled)
                    return;
                settled = true;
                clearTimeout(timer);
                const counts = count(log);
                if (!reason && !counts.totals)
                    reason = 'no totals line in the log';
                if (!reason && status !== counts.failed)
                    reason = `exit status ${status} with ${counts.failed} failed`;
                const ok = !reason && status === 0 && counts.failed === 0;
                resolve({ name, passed: counts.passed, failed: counts.failed, skipped: counts.skipped,
                          blacklisted: counts.blacklisted, status: status ?? null, reason: reason || '', ok,
                          seconds: Math.round((performance.now() - started) / 100) / 10, log });
            }
            timer = setTimeout(() => finish(undefined, `no result within ${limitMs / 1000} s`), limitMs);
            loadScript(`${name}.js`).then(() => {
                const entry = window[`${name}_entry`];
                if (typeof entry !== 'function')
                    throw new Error(`${name}.js defines no ${name}_entry`);
                return qtLoad({
                    arguments: ['-o', '-,txt'],
                    print: (line) => log.push(line),
                    printErr: (line) => log.push(line),
                    // QTest::qExec calls this with its result as it returns.
                    notifyTestFinished: (status) => finish(status),
                    qt: {
                        entryFunction: entry,
                        containerElements: [screen],
                        onExit: (exit) => finish(exit.code, exit.crashed ? `crashed: ${exit.text || 'aborted'}` : ''),
                    },
                });
            }).then(() => {
                // main() has returned, or handed over to the browser.
                finish(undefined, 'main() returned without the result of QTest::qExec');
            }, (error) => finish(undefined, `crashed: ${error && error.message || error}`));
        }).finally(() => screen.remove());
    }

    function show(result) {
        const line = document.createElement('div');
        const reason = result.reason ? ` (${result.reason})` : '';
        line.textContent = `${result.ok ? 'PASS' : 'FAIL'} ${result.name}: ${result.passed} passed, `
            + `${result.failed} failed, ${result.skipped} skipped, ${result.seconds} s${reason}`;
        if (!result.ok) {
            line.className = 'fail';
            line.textContent += '\n' + result.log.join('\n');
        }
        lines.append(line);
    }

    async function run() {
        try {
            const names = params.has('suites')
                ? params.get('suites').split(',').filter(Boolean)
                : await (await fetch('suites.json')).json();
            await loadScript('qtloader.js');
            for (const name of names) {
                results.running = name;
                summary.textContent = `running ${name}…`;
                const result = await runSuite(name);
                results.suites.push(result);
                results.passed += result.passed;
                // A suite that failed without a failing test function counts
                // as one failure.
                results.failed += result.ok ? 0 : Math.max(1, result.failed);
                results.skipped += result.skipped;
                show(result);
            }
        } catch (error) {
            results.error = String(error && error.message || error);
            results.failed += 1;
        }
        results.running = null;
        results.done = true;
        summary.textContent = `${results.passed} passed, ${results.failed} failed, ${results.skipped} skipped`
            + ` in ${results.suites.length} suites` + (results.error ? ` (${results.error})` : '');
    }

    run();
})();
