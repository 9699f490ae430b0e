// Runs the Qt Test suites built for the browser through their page
// (suites.html in romachika-suites/) and reports them: one line per suite and
// "N passed, N failed", N counting test functions and data rows as Qt Test
// does (initTestCase and cleanupTestCase among them); a suite that crashed,
// hung or gave no result counts as one failure. Needs of the page only
// page.goto(url) and page.evaluate(fn, ...args).

// How long the page may take to answer one poll: a suite that blocks the
// page's thread (a test spinning in a loop) makes it stop answering.
const ANSWER_MS = 30000;
const POLL_MS = 250;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// page.evaluate, or null when the page does not answer in time.
async function ask(page, fn, ...args) {
    let timer;
    const late = new Promise((resolve) => { timer = setTimeout(() => resolve(null), ANSWER_MS); });
    try {
        return await Promise.race([page.evaluate(fn, ...args).then((v) => ({ v })), late]);
    } finally {
        clearTimeout(timer);
    }
}

// The page's results so far, without the logs of the suites that passed.
function readResults(from) {
    const r = window.romachikaSuites;
    if (!r)
        return { started: false };
    return {
        started: true, done: r.done, running: r.running, error: r.error || '',
        suites: r.suites.slice(from).map((s) => ({ ...s, log: s.ok ? [] : s.log })),
    };
}

function failureLines(log) {
    // Qt Test's failure lines and the indented lines after each (the values
    // compared, the place).
    const out = [];
    let inFailure = false;
    for (const line of log) {
        if (/^(FAIL!|XPASS|QFATAL|QCRITICAL)/.test(line))
            inFailure = true;
        else if (!/^\s/.test(line))
            inFailure = false;
        if (inFailure)
            out.push(line);
    }
    return out.length ? out : log.slice(-15);
}

// Opens url, waits for every suite (limitMs each, counted from when the page
// last showed progress), prints the lines and returns
// { passed, failed, skipped, suites, ok }.
export async function runSuites(page, url, { limitMs = 180000, print = console.log } = {}) {
    await page.goto(url);
    const suites = [];
    let passed = 0, failed = 0, skipped = 0;
    let progress = Date.now(), running = null, done = false, error = '';
    while (!done) {
        const answer = await ask(page, readResults, suites.length);
        if (answer && answer.v.started) {
            const r = answer.v;
            for (const s of r.suites) {
                suites.push(s);
                passed += s.passed;
                failed += s.ok ? 0 : Math.max(1, s.failed);
                skipped += s.skipped;
                const reason = s.reason ? ` (${s.reason})` : '';
                print(`${s.ok ? 'PASS' : 'FAIL'} ${s.name}: ${s.passed} passed, ${s.failed} failed, `
                      + `${s.skipped} skipped, ${s.seconds} s${reason}`);
                if (!s.ok) {
                    for (const line of failureLines(s.log))
                        print(`    ${line}`);
                }
                progress = Date.now();
            }
            if (r.running !== running) {
                running = r.running;
                progress = Date.now();
            }
            done = r.done;
            error = r.error;
        }
        if (done)
            break;
        if (Date.now() - progress > limitMs || !answer) {
            const why = answer ? `no result within ${Math.round(limitMs / 1000)} s`
                               : `the page stopped answering for ${ANSWER_MS / 1000} s`;
            print(`FAIL ${running || 'the suites page'}: ${why}; the suites after it did not run`);
            failed += 1;
            break;
        }
        await sleep(POLL_MS);
    }
    if (error) {
        print(`FAIL the suites page: ${error}`);
        failed += 1;
    }
    const ok = failed === 0 && suites.length > 0;
    print(`${passed} passed, ${failed} failed (${skipped} skipped; Qt Test's test functions and data rows, `
          + `in ${suites.length} suites)`);
    return { passed, failed, skipped, suites, ok };
}
