#!/usr/bin/env node
// serve.js -- serves a built site on 127.0.0.1 (./play --web; the tests),
// as any static web server would: the files, their types, nothing else.
// Only this machine can reach it.
//
//   node tools/web/serve.js SITE [PORT]     (PORT 0: any free port)
'use strict';
const http = require('http'), fs = require('fs'), path = require('path');

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream' };

function start(site, port) {
  const root = path.resolve(site);
  const server = http.createServer((req, res) => {
    let url;
    try { url = decodeURIComponent(new URL(req.url, 'http://x').pathname); } catch (e) { url = null; }
    // Only plain names inside the site: no climbing out, no hidden files.
    const file = url && path.join(root, url.endsWith('/') ? url + 'index.html' : url);
    let st = null;
    if (file && file.startsWith(root + path.sep) && !/\/\./.test(url)) {
      try { st = fs.statSync(file); } catch (e) { st = null; }
    }
    if (!st || !st.isFile() || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                         'Content-Length': st.size, 'Cache-Control': 'no-cache' });
    if (req.method === 'HEAD') res.end();
    else fs.createReadStream(file).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.on('error', fail);
    server.listen(port, '127.0.0.1', () => ok({ server, port: server.address().port }));
  });
}
module.exports = { start };

if (require.main === module) {
  const [site, port] = process.argv.slice(2);
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
    console.error('usage: serve.js SITE [PORT]  (SITE holds index.html)');
    process.exit(2);
  }
  start(site, port === undefined ? 8080 : +port).then(s => {
    console.log(`Fizzpop is served on http://127.0.0.1:${s.port}/  (Ctrl+C stops)`);
  }, e => { console.error(`serve.js: ${e.message}`); process.exit(1); });
}
