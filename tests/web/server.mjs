// A static server for the page's folder on 127.0.0.1, on a free port.
//
// For the checks it answers as common static hosts do (Cache-Control:
// public, max-age=600, and an ETag, with 304 for a request that names it)
// and can misbehave on request: leave files out (404, as a server missing
// them would), break the connection for files, answer 500 or other bytes for
// them, send a file's headers and part of its body and then nothing (a
// download that stops coming), accept connections and never answer at all
// (a tunnel, a captive portal), or be gone altogether (no network: connections refused, and the
// ones open dropped), which takes the network away from every browser alike,
// its service workers included. It can serve the folder under a sub-folder
// of its own (or several: copies of the page at /x/ and /y/ of one host),
// be switched to another folder (a new release put on the
// server), and put a script first in the page's head (a browser that lacks
// something, for every engine the same way).
//
// For the benchmark's loads it serves as a static server would serve a
// browser in the field: each file compressed in the best way the request
// accepts (brotli -q 11, else gzip -9; WOFF2 and PNG as they are, being
// compressed already), to be revalidated at each use (no-cache), so that a
// repeat visit asks again and gets 304 for what has not changed.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.woff2': 'font/woff2', '.svg': 'image/svg+xml', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
    '.webmanifest': 'application/manifest+json',
};
const COMPRESSED_ALREADY = new Set(['.woff2', '.png']);

export function brotli(data) {
    return zlib.brotliCompressSync(data, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                     [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length } });
}

export function gzip(data) {
    return zlib.gzipSync(data, { level: 9 });
}

// Every file under `site`, by its name relative to it (with '/').
export function filesOf(site) {
    const names = [];
    const walk = (dir) => {
        for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
            const full = path.join(dir, entry.name);
            if (entry.isDirectory())
                walk(full);
            else if (entry.isFile())
                names.push(path.relative(site, full).split(path.sep).join('/'));
        }
    };
    walk(site);
    return names.sort();
}

// Returns a server whose fields can be changed while it runs:
//   origin, url      http://127.0.0.1:PORT/ and the page's address under it
//   site             the folder served
//   missing, broken  sets of file names (relative to the folder) to answer
//                    404 for, or to close the connection for unanswered
//   failing          file name -> 'error' (500) or 'other bytes' (200 with
//                    the file's bytes changed)
//   silent           file names never answered (nor closed)
//   stalled          file name -> the part of its body (0 to 1) sent, after
//                    its headers, before nothing more comes (nor a close)
//                    (in silent and stalled, "NAME from FILE" holds only
//                    the requests whose Referer is the file FILE:
//                    "index.html from sw.js" the service worker's request
//                    for the page, not the browser's navigation)
//   uncached         file names answered with Cache-Control: no-store
//   delays           file name -> milliseconds to wait before answering
//   tunnel           when true, no request is answered (nor closed)
//   inject           a script put first in the head of every HTML page, or null
//                    (not for a script's request, Sec-Fetch-Dest: empty,
//                    such as the service worker's)
//   served           { name, status, encoding, bytes, at } of every answer, in
//                    order (status 'reset' for a broken connection; bytes of
//                    the body sent; at: when, in ms since the epoch)
//   offline(true)    no network: connections are refused and the open ones
//                    dropped; offline(false) answers again (both async)
//   close()
// Options: prefix (the sub-folder, '/' by default, or a list of them, each
// serving the folder; url is the first's); compress (false by
// default), which also sends 'no-cache' in place of 'public, max-age=600'.
export async function serve(site, { prefix = '/', compress = false } = {}) {
    const control = {
        site, missing: new Set(), broken: new Set(), failing: new Map(), silent: new Set(), stalled: new Map(),
        uncached: new Set(), delays: new Map(),
        tunnel: false, inject: null, served: [],
    };
    const prefixes = [prefix].flat();
    const caching = compress ? 'no-cache' : 'public, max-age=600';
    const packed = new Map();
    const encodings = (file, body) => {
        const stat = fs.statSync(file);
        const key = `${file} ${stat.size} ${stat.mtimeMs}`;
        if (!packed.has(key))
            packed.set(key, { br: brotli(body), gzip: gzip(body) });
        return packed.get(key);
    };
    const sockets = new Set();
    const server = http.createServer((request, response) => {
        if (control.tunnel)
            return;
        const pathname = decodeURIComponent(new URL(request.url, 'http://host').pathname);
        const under = prefixes.find((p) => pathname.startsWith(p));
        let name = under !== undefined ? pathname.slice(under.length) : null;
        if (name === '' || name?.endsWith('/'))
            name += 'index.html';
        const referer = request.headers.referer ? new URL(request.headers.referer).pathname : '';
        const qualified = `${name} from ${referer.slice(referer.lastIndexOf('/') + 1)}`;
        if (name !== null && (control.silent.has(name) || control.silent.has(qualified))) {
            control.served.push({ name, status: 'silent', encoding: null, bytes: 0, at: Date.now() });
            return;
        }
        if (name !== null && control.broken.has(name)) {
            control.served.push({ name, status: 'reset', encoding: null, bytes: 0, at: Date.now() });
            request.socket.destroy();
            return;
        }
        const root = path.resolve(control.site);
        const file = name === null ? '' : path.join(root, name);
        const answer = (status, headers, body = null, encoding = null) => {
            const bytes = body ? body.length : 0;
            control.served.push({ name, status, encoding, bytes, at: Date.now() });
            response.writeHead(status, body ? { ...headers, 'Content-Length': bytes } : headers);
            response.end(request.method === 'HEAD' ? undefined : body ?? undefined);
        };
        if (name === null || control.missing.has(name) || !file.startsWith(root + path.sep) || !fs.existsSync(file)
            || !fs.statSync(file).isFile()) {
            answer(404, { 'Content-Type': 'text/plain' }, Buffer.from('not found'));
            return;
        }
        const failure = control.failing.get(name);
        if (failure === 'error') {
            answer(500, { 'Content-Type': 'text/plain' }, Buffer.from('internal server error'));
            return;
        }
        const extension = path.extname(file);
        let body = fs.readFileSync(file);
        let changed = false;
        if (failure === 'other bytes') {
            body = Buffer.from(body);
            body[body.length >> 1] ^= 0xff;
            changed = true;
        }
        if (control.inject !== null && extension === '.html' && request.headers['sec-fetch-dest'] !== 'empty') {
            body = Buffer.from(body.toString('utf8').replace('<head>', `<head>\n<script>${control.inject}</script>`));
            changed = true;
        }
        const tag = `"${crypto.createHash('sha1').update(body).digest('hex')}"`;
        const headers = { 'Content-Type': TYPES[extension] || 'application/octet-stream',
                          'Cache-Control': control.uncached.has(name) ? 'no-store' : caching, ETag: tag };
        let encoding = null;
        if (compress && !COMPRESSED_ALREADY.has(extension)) {
            headers.Vary = 'Accept-Encoding';
            const accepted = new Set(String(request.headers['accept-encoding'] || '').split(',')
                .map((e) => e.split(';')[0].trim()));
            encoding = ['br', 'gzip'].find((e) => accepted.has(e)) || null;
            if (encoding) {
                body = changed ? (encoding === 'br' ? brotli(body) : gzip(body)) : encodings(file, body)[encoding];
                headers['Content-Encoding'] = encoding;
            }
        }
        const stall = control.stalled.get(name) ?? control.stalled.get(qualified);
        const send = () => {
            if (stall === undefined || request.method === 'HEAD')
                return request.headers['if-none-match'] === tag ? answer(304, headers)
                                                                : answer(200, headers, body, encoding);
            const part = Math.floor(body.length * stall);
            control.served.push({ name, status: 'stalled', encoding, bytes: part, at: Date.now() });
            response.writeHead(200, { ...headers, 'Content-Length': body.length });
            response.flushHeaders();
            if (part)
                response.write(body.subarray(0, part));
        };
        const delay = control.delays.get(name);
        if (delay)
            setTimeout(send, delay);
        else
            send();
    });
    server.on('connection', (socket) => {
        sockets.add(socket);
        socket.on('close', () => sockets.delete(socket));
    });
    const listen = (port) => new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            server.off('error', reject);
            resolve();
        });
    });
    await listen(0);
    const { port } = server.address();
    const origin = `http://127.0.0.1:${port}/`;
    let listening = true;
    const drop = () => {
        for (const socket of sockets)
            socket.destroy();
    };
    return Object.assign(control, {
        origin,
        url: origin + prefixes[0].slice(1),
        async offline(off) {
            if (off && listening) {
                listening = false;
                const closed = new Promise((resolve) => server.close(resolve));
                drop();
                await closed;
            } else if (!off && !listening) {
                await listen(port);
                listening = true;
            }
        },
        close() {
            drop();
            server.close();
        },
    });
}
