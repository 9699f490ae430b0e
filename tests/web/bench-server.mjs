// The page's folder served on 127.0.0.1 as a static web server would serve
// it to a browser, for the benchmark's loads: each file compressed in the
// best way the request accepts (brotli -q 11, else gzip -9; WOFF2 and PNG are
// sent as they are, being compressed already), with an ETag, and to be
// revalidated at each use (Cache-Control: no-cache), so that a repeat visit
// asks the server again and gets 304 for what has not changed. The
// compressed copies are made once, at start.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import crypto from 'node:crypto';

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

// Returns { origin, requests, close }: requests lists every request answered,
// as { name, status, encoding, bytes, at } (bytes: the body sent; at: when
// the answer was sent, in ms since the epoch).
export async function serveCompressed(site) {
    const files = new Map();
    for (const name of filesOf(site)) {
        const raw = fs.readFileSync(path.join(site, name));
        const extension = path.extname(name);
        const packed = COMPRESSED_ALREADY.has(extension) ? {} : { br: brotli(raw), gzip: gzip(raw) };
        files.set(name, { raw, ...packed, type: TYPES[extension] || 'application/octet-stream',
                          etag: `"${crypto.createHash('sha256').update(raw).digest('hex').slice(0, 16)}"` });
    }
    const requests = [];
    const server = http.createServer((request, response) => {
        let name = decodeURIComponent(new URL(request.url, 'http://host').pathname).slice(1);
        if (name === '' || name.endsWith('/'))
            name += 'index.html';
        const file = files.get(name);
        if (!file) {
            requests.push({ name, status: 404, encoding: null, bytes: 0, at: Date.now() });
            response.writeHead(404, { 'Content-Type': 'text/plain' });
            response.end('not found');
            return;
        }
        const headers = { 'Content-Type': file.type, 'Cache-Control': 'no-cache', ETag: file.etag,
                          Vary: 'Accept-Encoding' };
        if (request.headers['if-none-match'] === file.etag) {
            requests.push({ name, status: 304, encoding: null, bytes: 0, at: Date.now() });
            response.writeHead(304, headers);
            response.end();
            return;
        }
        const accepted = new Set(String(request.headers['accept-encoding'] || '').split(',')
            .map((e) => e.split(';')[0].trim()));
        const encoding = ['br', 'gzip'].find((e) => file[e] && accepted.has(e)) || null;
        const body = encoding ? file[encoding] : file.raw;
        if (encoding)
            headers['Content-Encoding'] = encoding;
        headers['Content-Length'] = body.length;
        requests.push({ name, status: 200, encoding, bytes: body.length, at: Date.now() });
        response.writeHead(200, headers);
        response.end(request.method === 'HEAD' ? undefined : body);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return { origin: `http://127.0.0.1:${server.address().port}/`, requests, close: () => server.close() };
}
