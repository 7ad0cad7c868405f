// A small static web server on 127.0.0.1 for the browser test: serves the files of one folder
// with the cross-origin isolation headers that the calculator's shared memory needs, or, with
// {isolation: false}, without them, as a plain web host serves the page. Paths are resolved
// inside the folder; anything that leads outside it is refused.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.htm': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

export async function startServer(folder, {isolation = true} = {}) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    const headers = {'Cache-Control': 'no-cache'};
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
    try {
      const body = await readFile(file);
      headers['Content-Type'] = TYPES[extname(file)] || 'application/octet-stream';
      response.writeHead(200, headers).end(body);
    } catch {
      response.writeHead(404, headers).end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const address = `http://127.0.0.1:${server.address().port}/`;
  return {
    address,
    stop: () => new Promise((done) => {
      server.closeAllConnections();
      server.close(done);
    }),
  };
}

// Serves a folder by hand: node server.mjs [--no-isolation] FOLDER
if (import.meta.url === `file://${process.argv[1]}`) {
  const isolation = process.argv[2] !== '--no-isolation';
  const folder = process.argv[isolation ? 2 : 3] || '.';
  const {address} = await startServer(folder, {isolation});
  console.log(`serving ${folder} at ${address}${isolation ? '' : ' without the isolation headers'}`);
}
