// A static server for the page's folder on 127.0.0.1, on a free port. It can
// leave files out (answering 404, as a server missing them would), break the
// connection for files (as a network that fails would), and notes every file
// it served.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.woff2': 'font/woff2', '.svg': 'image/svg+xml', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
    '.webmanifest': 'application/manifest+json',
};

// Returns { origin, missing, broken, served, close }: missing and broken are
// sets of file names (relative to the folder) to answer 404 for, or to close
// the connection for without an answer; served, the names served.
export async function serve(site) {
    const missing = new Set();
    const broken = new Set();
    const served = new Set();
    const server = http.createServer((request, response) => {
        let name = decodeURIComponent(new URL(request.url, 'http://host').pathname).slice(1);
        if (name === '' || name.endsWith('/'))
            name += 'index.html';
        if (broken.has(name)) {
            request.socket.destroy();
            return;
        }
        const file = path.join(site, name);
        if (missing.has(name) || !file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404, { 'Content-Type': 'text/plain' });
            response.end('not found');
            return;
        }
        served.add(name);
        // Revalidated each time, so that a file left out is missed at once.
        response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                                  'Cache-Control': 'no-cache' });
        fs.createReadStream(file).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return { origin: `http://127.0.0.1:${server.address().port}/`, missing, broken, served, close: () => server.close() };
}
