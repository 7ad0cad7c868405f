// A small static web server on 127.0.0.1 for the web app (the README's) and the browser test:
// serves the files of one folder with the cross-origin isolation headers that the calculator's
// shared memory needs, or, with {isolation: false}, without them, as a plain web host serves the
// page. Paths are resolved inside the folder; anything that leads outside it is refused.
//
// A file whose name holds the hash of its content (velloran.0123456789ab.wasm, as tools/web.sh
// names them) may be kept by the browser for a year; every other file is checked each time
// against its validators (ETag, Last-Modified), which a 304 answers when it is unchanged. Where
// the browser accepts it, the .br or .gz form lying beside a file is sent in its place.
//
//   node server.mjs [--no-isolation] [--port N] FOLDER
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {createHash} from 'node:crypto';
import {extname, join, normalize, resolve, sep} from 'node:path';

// The browser keeps the calculator's state per address: a fixed port keeps it over restarts.
export const DEFAULT_PORT = 8150;

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.htm': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.bin': 'application/octet-stream',
};

const HASHED = /\.[0-9a-f]{12}\.[a-z]+$/;
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The encodings an Accept-Encoding header allows (q=0 refuses one).
function accepted(header = '') {
  const allowed = new Set();
  for (const part of header.split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) allowed.add(name);
  }
  return allowed;
}

async function readIfThere(path) {
  try {
    return await readFile(path);
  } catch {
    return null;
  }
}

// With countBytes the server notes each request ("GET /index.html 200") and the bytes it sent,
// headers and bodies as they went out on the connections.
export async function startServer(folder, {isolation = true, port = 0, countBytes = false} = {}) {
  const root = resolve(folder);
  const requests = [];
  const sockets = new Set();
  let closedBytes = 0;
  const server = createServer(async (request, response) => {
    if (countBytes) {
      response.on('finish', () => requests.push(
          `${request.method} ${request.url} ${response.statusCode}`));
    }
    const headers = {};
    if (isolation) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400, headers).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403, headers).end();
      return;
    }
    let info;
    try {
      info = await stat(file);
      if (!info.isFile()) throw new Error('not a file');
    } catch {
      response.writeHead(404, headers).end();
      return;
    }
    headers['Content-Type'] = TYPES[extname(file)] || 'application/octet-stream';
    headers['Cache-Control'] = HASHED.test(file) ? 'public, max-age=31536000, immutable'
                                                 : 'no-cache';
    headers['Vary'] = 'Accept-Encoding';
    const allowed = accepted(request.headers['accept-encoding']);
    let body = null;
    for (const [encoding, suffix] of ENCODINGS) {
      if (!allowed.has(encoding)) continue;
      body = await readIfThere(file + suffix);
      if (body) {
        headers['Content-Encoding'] = encoding;
        break;
      }
    }
    body = body || await readIfThere(file);
    if (!body) {
      response.writeHead(404, headers).end();
      return;
    }
    const tag = `"${createHash('sha256').update(body).digest('base64url').slice(0, 22)}"`;
    headers['ETag'] = tag;
    headers['Last-Modified'] = info.mtime.toUTCString();
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers).end(request.method === 'HEAD' ? undefined : body);
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', done);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => {
      closedBytes += socket.bytesWritten;
      sockets.delete(socket);
    });
  });
  const address = `http://127.0.0.1:${server.address().port}/`;
  return {
    address,
    requests: () => [...requests],
    bytesSent: () => [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, closedBytes),
    stop: () => new Promise((done) => {
      server.closeAllConnections();
      server.close(done);
    }),
  };
}

// Serves a folder by hand.
if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  let isolation = true, port = DEFAULT_PORT, folder = null;
  for (let k = 0; k < args.length; ++k) {
    if (args[k] === '--no-isolation') {
      isolation = false;
    } else if (args[k] === '--port') {
      const value = args[++k];
      port = /^\d+$/.test(value || '') ? Number(value) : NaN;
      if (!(port >= 1 && port <= 65535)) {
        console.error(`server.mjs: --port takes a port number from 1 to 65535, not ${value}`);
        process.exit(2);
      }
    } else if (folder === null && !args[k].startsWith('--')) {
      folder = args[k];
    } else {
      console.error(`server.mjs: unknown argument ${args[k]}\n` +
                    'usage: node server.mjs [--no-isolation] [--port N] FOLDER');
      process.exit(2);
    }
  }
  try {
    const {address} = await startServer(folder || '.', {isolation, port});
    console.log(`serving ${folder || '.'} at ${address}` +
                `${isolation ? '' : ' without the isolation headers'}`);
  } catch (error) {
    console.error(`server.mjs: cannot serve on port ${port}: ${error.message}`);
    process.exit(1);
  }
}
