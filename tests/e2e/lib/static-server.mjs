// Serves the built page on a loopback port the way the desktop host does: the path itself,
// then path + ".html", then path + "/index.html", else "index.html", so reloads keep the route.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { WEB_DIST } from './paths.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

async function isFile(file) {
  try {
    return (await stat(file)).isFile();
  } catch {
    return false;
  }
}

/** The file that answers `urlPath` under `root`, by the serving order; never outside `root`. */
export async function resolveAsset(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    decoded = '/';
  }
  const base = path.resolve(root);
  const inside = (file) => file === base || file.startsWith(base + path.sep);
  const wanted = path.resolve(base, '.' + path.posix.normalize('/' + decoded));
  for (const candidate of [wanted, wanted + '.html', path.join(wanted, 'index.html')]) {
    if (inside(candidate) && (await isFile(candidate))) return candidate;
  }
  return path.join(base, 'index.html');
}

/** Serves `root` (web/dist) on 127.0.0.1:port (0 picks one). Resolves to { url, port, close() }. */
export async function serveDist({ root = WEB_DIST, port = 0 } = {}) {
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const file = await resolveAsset(root, new URL(request.url, 'http://localhost').pathname);
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-store',
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end(`not built: ${file}\n`);
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const bound = server.address().port;
  return {
    url: `http://127.0.0.1:${bound}`,
    port: bound,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
