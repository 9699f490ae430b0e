// A static server for the page's folder on 127.0.0.1, on a free port, that
// answers as common static hosts do (Cache-Control: public, max-age=600,
// and an ETag, with 304 for a request that names it) and can misbehave on
// request: leave files out (404, as a server missing them would), break the
// connection for files, answer 500 or other bytes for them, or accept
// connections and never answer at all (a tunnel, a captive portal). It can
// serve the folder under a sub-folder of its own, and be switched to
// another folder (a new release put on the server).
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.woff2': 'font/woff2', '.svg': 'image/svg+xml', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
    '.webmanifest': 'application/manifest+json',
};

// Returns a server whose fields can be changed while it runs:
//   origin, url      http://127.0.0.1:PORT/ and the page's address under it
//   site             the folder served
//   missing, broken  sets of file names (relative to the folder) to answer
//                    404 for, or to close the connection for unanswered
//   failing          file name -> 'error' (500) or 'other bytes' (200 with
//                    the file's bytes changed)
//   silent           file names never answered (nor closed)
//   delays           file name -> milliseconds to wait before answering
//   tunnel           when true, no request is answered (nor closed)
//   served           [{ name, status }] of every answer, in order (status
//                    'reset' for a broken connection)
//   close()
export async function serve(site, { prefix = '/' } = {}) {
    const control = {
        site, missing: new Set(), broken: new Set(), failing: new Map(), silent: new Set(), delays: new Map(),
        tunnel: false, served: [],
    };
    const held = new Set();
    const server = http.createServer((request, response) => {
        if (control.tunnel) {
            held.add(request.socket);
            return;
        }
        const pathname = decodeURIComponent(new URL(request.url, 'http://host').pathname);
        let name = pathname.startsWith(prefix) ? pathname.slice(prefix.length) : null;
        if (name === '' || name?.endsWith('/'))
            name += 'index.html';
        if (name !== null && control.silent.has(name)) {
            held.add(request.socket);
            return;
        }
        if (name !== null && control.broken.has(name)) {
            control.served.push({ name, status: 'reset' });
            request.socket.destroy();
            return;
        }
        const root = path.resolve(control.site);
        const file = name === null ? '' : path.join(root, name);
        const answer = (status, headers, body) => {
            control.served.push({ name, status });
            response.writeHead(status, headers);
            response.end(body);
        };
        if (name === null || control.missing.has(name) || !file.startsWith(root + path.sep) || !fs.existsSync(file)
            || !fs.statSync(file).isFile()) {
            answer(404, { 'Content-Type': 'text/plain' }, 'not found');
            return;
        }
        const failure = control.failing.get(name);
        if (failure === 'error') {
            answer(500, { 'Content-Type': 'text/plain' }, 'internal server error');
            return;
        }
        let body = fs.readFileSync(file);
        if (failure === 'other bytes') {
            body = Buffer.from(body);
            body[body.length >> 1] ^= 0xff;
        }
        const tag = `"${crypto.createHash('sha1').update(body).digest('hex')}"`;
        const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                          'Cache-Control': 'public, max-age=600', ETag: tag };
        const send = () => (request.headers['if-none-match'] === tag ? answer(304, headers) : answer(200, headers, body));
        const delay = control.delays.get(name);
        if (delay)
            setTimeout(send, delay);
        else
            send();
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const origin = `http://127.0.0.1:${server.address().port}/`;
    return Object.assign(control, {
        origin,
        url: origin + prefix.slice(1),
        close() {
            for (const socket of held)
                socket.destroy();
            server.close();
        },
        // Answers again; what the tunnel held stays unanswered.
        reopen() {
            control.tunnel = false;
        },
    });
}
